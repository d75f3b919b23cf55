/*
 * Turns the build-time macro texts into QStrings, trimming blanks around the four addresses but
 * not around the product name.
 */
#include "web/web_addresses.h"

namespace WebAddresses {

QString updateService()
{
    return QString::fromUtf8(SHUXIA_UPDATE_URL).trimmed();
}

QString productName()
{
    return QString::fromUtf8(SHUXIA_PRODUCT_NAME);
}

QString adPage()
{
    return QString::fromUtf8(SHUXIA_AD_PAGE_URL).trimmed();
}

QString liveTvPage()
{
    return QString::fromUtf8(SHUXIA_LIVE_TV_PAGE_URL).trimmed();
}

QString djPage()
{
    return QString::fromUtf8(SHUXIA_DJ_PAGE_URL).trimmed();
}

} // namespace WebAddresses
