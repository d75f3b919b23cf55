#pragma once

#include "web/http_request.h"
#include "web/update_answer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Calls a routine after a pause, on the thread that owns the check. The real clock is a timer;
// tests fire the calls themselves.
class RetryClock
{
public:
    virtual ~RetryClock() = default;
    virtual void callAfter(std::chrono::milliseconds pause, std::function<void()> call) = 0;
};

// The start-up question to the update service. Each attempt sends one request on a thread of its
// own; the answer is read on the owner's thread, which alone writes UpdateInfo and emits the
// outcome. Without an understood answer it asks again after a pause that starts at 30 s and
// doubles up to an hour. An empty service address makes no request at all.
class UpdateCheck : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kFirstDelay{5'000};
    static constexpr std::chrono::milliseconds kFirstRetryPause{30'000};
    static constexpr std::chrono::milliseconds kLongestRetryPause{3'600'000};

    struct Config
    {
        QString serviceUrl;
        QString productName;
        HttpLimits limits;
    };

    // clock: null for the real timer.
    explicit UpdateCheck(Config config, RetryClock *clock = nullptr, QObject *parent = nullptr);
    ~UpdateCheck() override; // ends a running request and waits for its thread

    // Schedules the first attempt after kFirstDelay; does nothing for an empty address or when
    // already started.
    void start();
    const UpdateInfo &info() const { return m_info; }
    int attempts() const { return m_attempts; }

    // "mingcheng=" and the encoded product name.
    static QByteArray requestBody(const QString &productName);

signals:
    void newerVersion(const QString &hint, const QString &link);
    void answerMalformed(); // a block without nine fields; no further attempt
    void quitRequested();   // the service asks the program to end
    void attemptHandled();  // after each answer, understood or not

private:
    void attempt();
    void handleBody(const QString &body);
    void retryLater();

    Config m_config;
    std::unique_ptr<RetryClock> m_ownClock;
    RetryClock *m_clock = nullptr;
    UpdateInfo m_info;
    std::thread m_worker;
    std::atomic<bool> m_abort{false};
    std::chrono::milliseconds m_nextPause = kFirstRetryPause;
    int m_attempts = 0;
    bool m_started = false;
};
