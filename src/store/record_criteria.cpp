/*
 * Parses a criterion text into terms and tests rows against them. parse consumes the text one term
 * at a time with an anchored regular expression and turns each quoted, #-delimited or numeric
 * value into a QVariant. matches asks the caller for each term's field value and folds the results
 * strictly left to right, with no precedence of AND over OR.
 */
#include "store/record_criteria.h"

#include <QRegularExpression>

namespace {

// The wildcard pattern becomes an anchored, case-insensitive regular expression: "ab*" becomes
// "ab.*", which matches "ABC" but not "xabc".
bool likeMatches(const QString &text, const QString &pattern)
{
    QString rx;
    for (const QChar c : pattern) {
        if (c == u'*' || c == u'%')
            rx += QStringLiteral(".*");
        else if (c == u'_' || c == u'?')
            rx += u'.';
        else
            rx += QRegularExpression::escape(QString(c));
    }
    return QRegularExpression(QRegularExpression::anchoredPattern(rx), QRegularExpression::CaseInsensitiveOption)
        .match(text)
        .hasMatch();
}

int compareValues(const QVariant &left, const QVariant &right)
{
    // Values compare as numbers only when both sides convert; otherwise they compare as
    // case-insensitive text. So "10" against "9" gives 1, and "abc" against "ABC" gives 0.
    bool leftIsNumber = false, rightIsNumber = false;
    const double a = left.toDouble(&leftIsNumber);
    const double b = right.toDouble(&rightIsNumber);
    if (leftIsNumber && rightIsNumber)
        return a < b ? -1 : (a > b ? 1 : 0);
    return QString::compare(left.toString(), right.toString(), Qt::CaseInsensitive);
}

} // namespace

std::optional<RecordCriteria> RecordCriteria::parse(const QString &text)
{
    static const QRegularExpression term(
        QStringLiteral(
            R"(^\s*\[?([^\s=<>\]]+)\]?\s*(<=|>=|<>|=|<|>|\blike\b)\s*('(?:[^']|'')*'|#[^#]*#|[-+]?[0-9.]+)\s*(?:\b(and|or)\b)?)"),
        QRegularExpression::CaseInsensitiveOption);
    RecordCriteria criteria;
    QString rest = text;
    bool nextJoinsWithOr = false;
    while (!rest.trimmed().isEmpty()) {
        const QRegularExpressionMatch m = term.match(rest);
        if (!m.hasMatch())
            return std::nullopt;
        QString raw = m.captured(3);
        QVariant value;
        if (raw.startsWith(u'\''))
            value = raw.mid(1, raw.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
        else if (raw.startsWith(u'#'))
            value = raw.mid(1, raw.size() - 2);
        else
            value = raw.toDouble();
        // Each term records how it joins the terms before it; the first term's flag is always
        // false and is ignored.
        criteria.m_terms.push_back({m.captured(1), m.captured(2).toUpper(), value, nextJoinsWithOr});
        nextJoinsWithOr = m.captured(4).compare(QStringLiteral("or"), Qt::CaseInsensitive) == 0;
        const bool joined = !m.captured(4).isEmpty();
        rest = rest.mid(m.capturedEnd(0));
        // A trailing AND or OR with nothing after it, or two terms with no join between them,
        // rejects the whole text.
        if (joined && rest.trimmed().isEmpty())
            return std::nullopt;
        if (!joined && !rest.trimmed().isEmpty())
            return std::nullopt;
    }
    if (criteria.m_terms.empty())
        return std::nullopt;
    return criteria;
}

bool RecordCriteria::matches(const std::function<QVariant(const QString &)> &fieldValue) const
{
    bool result = false;
    for (size_t i = 0; i < m_terms.size(); ++i) {
        const Term &t = m_terms[i];
        const QVariant actual = fieldValue(t.field);
        bool hit = false;
        if (t.op == u"LIKE") {
            hit = likeMatches(actual.toString(), t.value.toString());
        } else {
            const int c = compareValues(actual, t.value);
            hit = (t.op == u"=" && c == 0) || (t.op == u"<>" && c != 0) || (t.op == u"<" && c < 0)
                  || (t.op == u">" && c > 0) || (t.op == u"<=" && c <= 0) || (t.op == u">=" && c >= 0);
        }
        // "a=1 or b=2 and c=3" is evaluated as ((a=1 or b=2) and c=3).
        result = i == 0 ? hit : (t.joinWithOr ? (result || hit) : (result && hit));
    }
    return result;
}
