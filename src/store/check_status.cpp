/*
 * Builds and reads the texts of the check column, and picks a row colour from them. Valid texts
 * have extra parts after the marker, so they are recognised by containment rather than by
 * equality.
 */
#include "store/check_status.h"

#include "base/settings.h"

namespace CheckStatus {

QString validText(bool showDelay, qint64 delayMs)
{
    if (!showDelay)
        return kValid;
    // Example: validText(true, 1234) gives "有效 1234MS", and validText(false, 1234) gives just
    // "有效".
    return kValid + u' ' + QString::number(delayMs) + QStringLiteral("MS");
}

QString withPictureSize(const QString &validText, int width, int height)
{
    return validText + QStringLiteral(" 宽:") + QString::number(width) + QStringLiteral(" 高:")
           + QString::number(height);
}

bool isValid(const QString &status)
{
    // A partial match is enough, so "有效 1234MS 宽:640 高:360" still counts as valid.
    return status.contains(kValid, Qt::CaseInsensitive);
}

std::uint32_t rowColour(const QString &status, const Settings &settings)
{
    // Later tests override earlier ones, so a text holding 有效 is always valid-coloured.
    std::uint32_t colour = std::uint32_t(settings.defaultColour.load());
    // Failed and timed-out texts must match exactly; any other text that does not contain 有效 keeps
    // the default colour.
    if (status == kFailed)
        colour = std::uint32_t(settings.failedColour.load());
    if (status == kTimedOut)
        colour = std::uint32_t(settings.timeoutColour.load());
    if (isValid(status))
        colour = std::uint32_t(settings.validColour.load());
    return colour;
}

} // namespace CheckStatus
