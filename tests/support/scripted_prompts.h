/*
 * Stands in for the user in tests. Each UserPrompts call records its text, then takes the next
 * prepared answer from its own queue. An empty queue gives the refusing value: false, no text or
 * an empty file name. Tests fill the queues before a command runs and read the recorded lists
 * afterwards, and each call consumes one answer in call order.
 */
#pragma once

#include "base/user_prompts.h"

#include <optional>

#include <QQueue>
#include <QStringList>

// Answers the program's questions from prepared queues and records what it showed.
class ScriptedPrompts : public UserPrompts
{
public:
    QStringList shownMessages;   // information() texts, in order
    QStringList askedQuestions;  // confirm(), askText() and file-dialog prompts, in order
    QQueue<bool> confirmAnswers; // empty queue answers Cancel
    QQueue<std::optional<QString>> textAnswers;
    QQueue<QString> openFileAnswers;
    QQueue<QString> saveFileAnswers;

    void information(const QString &text, const QString &) override { shownMessages << text; }
    bool confirm(const QString &text, const QString &) override
    {
        askedQuestions << text;
        return confirmAnswers.isEmpty() ? false : confirmAnswers.dequeue();
    }
    std::optional<QString> askText(const QString &prompt, const QString &, const QString &) override
    {
        askedQuestions << prompt;
        return textAnswers.isEmpty() ? std::nullopt : textAnswers.dequeue();
    }
    QString askOpenFileName(const QString &title, const QString &filter, const QString &) override
    {
        // File prompts are recorded as title and filter joined by a bar, so one string lets a test
        // check both.
        askedQuestions << title + u'|' + filter;
        return openFileAnswers.isEmpty() ? QString() : openFileAnswers.dequeue();
    }
    QString askSaveFileName(const QString &title, const QString &filter, const QString &) override
    {
        askedQuestions << title + u'|' + filter;
        return saveFileAnswers.isEmpty() ? QString() : saveFileAnswers.dequeue();
    }
};
