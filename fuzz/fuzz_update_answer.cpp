// The update service's answer on any bytes: the body decodes to valid UTF-16, the block's text
// comes from the answer itself, an understood answer's fields are nine-field pieces of it, and
// the update label never opens anything but an http or https address with a host.
#include "base/middle_text.h"
#include "fuzz_check.h"
#include "web/http_request.h"
#include "web/update_answer.h"

#include <QUrl>

namespace {

const QByteArray kUtf8Headers = QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\n\r\n");

void checkMiddle(const QString &text, const QString &left, const QString &right)
{
    const QString middle = MiddleText(text, left, right);
    FUZZ_CHECK(middle.isEmpty() || text.contains(middle));
}

void checkAddress(const QString &link)
{
    const QString address = UpdateRules::updatePageAddress(link);
    if (address.isEmpty())
        return;
    FUZZ_CHECK(address.startsWith(u"http://") || address.startsWith(u"https://", Qt::CaseInsensitive));
    const QUrl url(address, QUrl::StrictMode);
    FUZZ_CHECK(url.isValid() && !url.host().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The first byte picks the headers: with or without a UTF-8 charset.
    if (size == 0)
        return 0;
    const QByteArray body = FuzzInput::bytes(data + 1, size - 1).toByteArray();
    const QString text = decodeAnswerBody(body, (data[0] & 1) ? kUtf8Headers : QByteArray());
    FUZZ_CHECK(QStringView(text).isValidUtf16());

    const UpdateAnswer answer = UpdateRules::parseAnswer(text);
    if (answer.kind == UpdateAnswer::Kind::Understood) {
        const QString sep = QStringLiteral(",,");
        FUZZ_CHECK(
            text.contains(sep + answer.version + sep + answer.link + sep + answer.hint + sep + answer.extra + sep));
        for (const QString *field : {&answer.version, &answer.link, &answer.hint, &answer.extra})
            FUZZ_CHECK(!field->contains(sep) && !field->contains(u"}}"));
    } else {
        FUZZ_CHECK(answer.version.isEmpty() && answer.link.isEmpty() && answer.hint.isEmpty()
                   && answer.extra.isEmpty());
    }
    checkMiddle(text, QStringLiteral("{{"), QStringLiteral("}}"));
    checkAddress(answer.link);

    // Delimiters from the answer itself: its first two lines, the rest as the text.
    const QStringList parts = text.split(u'\n');
    if (parts.size() >= 3)
        checkMiddle(parts.mid(2).join(u'\n'), parts[0], parts[1]);
    checkAddress(text);
    return 0;
}
