/*
 * Reads the update service's text answer into a kind and four fields. It also compares the
 * reported version as a number against the program's own, and builds the address the update label
 * opens.
 */
#include "web/update_answer.h"

#include "base/middle_text.h"

#include <QStringList>
#include <QUrl>

namespace UpdateRules {

UpdateAnswer parseAnswer(const QString &body)
{
    UpdateAnswer answer;
    const QString block = MiddleText(body, QStringLiteral("{{"), QStringLiteral("}}"));
    if (block.isEmpty())
        return answer;
    // The third field decides Quit before anything else is read. The fourth to seventh fields are
    // kept, and the others are not read. A block such as "a,,b" splits into two fields and so
    // gives BadFieldCount.
    const QStringList fields = block.split(QStringLiteral(",,"));
    if (fields.size() != kFieldCount) {
        answer.kind = UpdateAnswer::Kind::BadFieldCount;
        return answer;
    }
    if (fields[2] == QLatin1String("1")) {
        answer.kind = UpdateAnswer::Kind::Quit;
        return answer;
    }
    answer.kind = UpdateAnswer::Kind::Understood;
    answer.version = fields[3];
    answer.link = fields[4];
    answer.hint = fields[5];
    answer.extra = fields[6];
    return answer;
}

bool isNewerVersion(const QString &version)
{
    bool ok = false;
    float number = version.toFloat(&ok);
    if (!ok)
        number = 0.0f;
    // Examples: "2.0" gives true; "1.4" gives false, since equal is not newer; "abc" reads as 0
    // and gives false.
    return number > kOwnVersion.toFloat();
}

void store(UpdateInfo &info, const UpdateAnswer &answer)
{
    info.version = answer.version;
    info.hint = answer.hint;
    info.link = answer.link;
    // An empty extra field keeps the value from an earlier answer.
    if (!answer.extra.isEmpty())
        info.extra = answer.extra;
}

QString updatePageAddress(const QString &link)
{
    static const QLatin1String kHttp("http://");
    QString address = link.trimmed();
    if (!address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive)) {
        while (address.startsWith(kHttp, Qt::CaseInsensitive))
            address.remove(0, kHttp.size());
        address.prepend(kHttp);
    }
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return address;
}

} // namespace UpdateRules
