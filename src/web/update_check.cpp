/*
 * Asks the update service once at start-up, and asks again while nothing came back. start()
 * schedules attempt() on the clock. attempt() sends a POST on a worker thread, which posts the
 * answer back to handleBody() on the owner's thread. handleBody() either emits an outcome or calls
 * retryLater(), which schedules the next attempt(). The destructor raises the abort flag that the
 * request's limits point to, then waits for the thread.
 */
#include "web/update_check.h"

#include "web/url_encode.h"

#include <QPointer>
#include <QTimer>

namespace {

class TimerClock : public RetryClock
{
public:
    explicit TimerClock(QObject *context)
        : m_context(context)
    {
    }
    void callAfter(std::chrono::milliseconds pause, std::function<void()> call) override
    {
        // With the owner as context, a pending call is dropped once the owner is destroyed.
        QTimer::singleShot(pause, m_context, std::move(call));
    }

private:
    QObject *m_context;
};

} // namespace

UpdateCheck::UpdateCheck(Config config, RetryClock *clock, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    if (!clock) {
        m_ownClock = std::make_unique<TimerClock>(this);
        clock = m_ownClock.get();
    }
    m_clock = clock;
    // The limits each worker copies carry this pointer, so the destructor's flag reaches a request
    // still in flight.
    m_config.limits.abort = &m_abort;
}

UpdateCheck::~UpdateCheck()
{
    m_abort = true;
    if (m_worker.joinable())
        m_worker.join();
}

QByteArray UpdateCheck::requestBody(const QString &productName)
{
    return QByteArrayLiteral("mingcheng=") + UrlEncode(productName).toLatin1();
}

void UpdateCheck::start()
{
    if (m_started || m_config.serviceUrl.trimmed().isEmpty())
        return;
    m_started = true;
    QPointer<UpdateCheck> self(this);
    m_clock->callAfter(kFirstDelay, [self] {
        if (self)
            self->attempt();
    });
}

void UpdateCheck::attempt()
{
    // The previous request's thread has handed over its answer already; only its end is left.
    if (m_worker.joinable())
        m_worker.join();
    ++m_attempts;
    // The thread takes its own copies of the address, body and limits. The object itself is
    // touched only by the queued call, which runs on the owner's thread.
    m_worker = std::thread(
        [this, url = m_config.serviceUrl, body = requestBody(m_config.productName), limits = m_config.limits] {
            const QString answer = HttpRequest(url, QStringLiteral("POST"), body, limits);
            QMetaObject::invokeMethod(
                this, [this, answer] { handleBody(answer); }, Qt::QueuedConnection);
        });
}

void UpdateCheck::handleBody(const QString &body)
{
    const UpdateAnswer answer = UpdateRules::parseAnswer(body);
    switch (answer.kind) {
    case UpdateAnswer::Kind::NoBlock:
        // A missing block retries only while no answer was ever understood. A malformed, quit or
        // understood answer schedules no further attempt.
        if (m_info.version.isEmpty())
            retryLater();
        break;
    case UpdateAnswer::Kind::BadFieldCount:
        emit answerMalformed();
        break;
    case UpdateAnswer::Kind::Quit:
        emit quitRequested();
        break;
    case UpdateAnswer::Kind::Understood:
        UpdateRules::store(m_info, answer);
        if (UpdateRules::isNewerVersion(answer.version))
            emit newerVersion(answer.hint, answer.link);
        break;
    }
    emit attemptHandled();
}

void UpdateCheck::retryLater()
{
    const std::chrono::milliseconds pause = m_nextPause;
    // The pauses run 30, 60, 120, 240, 480, 960 and 1920 s, then stay at 3600 s, since the next
    // doubling to 3840 s would pass the cap.
    m_nextPause = std::min(m_nextPause * 2, kLongestRetryPause);
    QPointer<UpdateCheck> self(this);
    m_clock->callAfter(pause, [self] {
        if (self)
            self->attempt();
    });
}
