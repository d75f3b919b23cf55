#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <vector>

// A search or filter criterion of the form "field op value", joined by AND or OR (left to
// right): op is =, <>, <, >, <=, >= or LIKE (with * or % as wildcard); value is 'text', #date#
// or a number. Used by the record set's Find and Filter.
class RecordCriteria
{
public:
    static std::optional<RecordCriteria> parse(const QString &text);

    // fieldValue gives the value of a named field of the row being tested (invalid when none).
    bool matches(const std::function<QVariant(const QString &)> &fieldValue) const;

private:
    struct Term
    {
        QString field;
        QString op;
        QVariant value;
        bool joinWithOr = false; // how this term joins the result so far
    };
    std::vector<Term> m_terms;
};
