#include "check/probe_record.h"

#include "base/check_state.h"
#include "base/settings.h"
#include "check/check_rules.h"
#include "check/media_options.h"
#include "check/probe_wake.h"
#include "check/pumped_wait.h"
#include "store/check_status.h"

#include <vlc/vlc.h>

#include <chrono>

// The rules name libVLC's event and state numbers without its header: they must stay libVLC's.
static_assert(PlayerEvent::kEncounteredError == libvlc_MediaPlayerEncounteredError);
static_assert(PlayerEvent::kStopped == libvlc_MediaPlayerStopped);
static_assert(PlayerEvent::kEndReached == libvlc_MediaPlayerEndReached);
static_assert(PlayerEvent::kBuffering == libvlc_MediaPlayerBuffering);
static_assert(PlayerEvent::kPausableChanged == libvlc_MediaPlayerPausableChanged);
static_assert(PlayerEvent::kPlaying == libvlc_MediaPlayerPlaying);
static_assert(PlayerEvent::kTimeChanged == libvlc_MediaPlayerTimeChanged);
static_assert(PlayerState::kPlaying == libvlc_Playing);
static_assert(PlayerState::kStopped == libvlc_Stopped);
static_assert(PlayerState::kEnded == libvlc_Ended);
static_assert(PlayerState::kError == libvlc_Error);

qint64 probeTickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ProbeRecord::ProbeRecord(ProbeRow row, const Settings &settings, CheckState &state, ProbeReporter &reporter,
                         ProbeWake *wake)
    : m_row(std::move(row))
    , m_settings(settings)
    , m_state(state)
    , m_reporter(reporter)
    , m_wake(wake)
{
}

ProbeRecord::~ProbeRecord()
{
    ReleasePlayer();
}

void ProbeRecord::start(libvlc_instance_t *instance, quint64 windowId, bool muted)
{
    m_startedAt = probeTickMs();
    const MediaRequest request = MediaRequestFor(m_row.url, m_row.options);
    libvlc_media_t *media =
        instance ? libvlc_media_new_location(instance, request.location.toUtf8().constData()) : nullptr;
    if (media) {
        // The decoder reads this per media, not from the instance: no hardware decoder is tried
        // (on machines without one its libraries complain on stderr).
        libvlc_media_add_option(media, ":avcodec-hw=none");
        // The source's own headers: some servers answer only a given User-Agent or Referer.
        for (const QString &option : request.options)
            libvlc_media_add_option(media, option.toUtf8().constData());
    }
    libvlc_media_player_t *player = media ? libvlc_media_player_new_from_media(media) : nullptr;
    if (!player) {
        // Without an engine, media or player there is nothing to play: the source fails.
        if (media)
            libvlc_media_release(media);
        RecordOutcome(CheckStatus::kFailed, std::uint32_t(m_settings.failedColour.load()));
        return;
    }
    m_state.playersAlive.fetch_add(1);
    m_player.store(player);
    m_eventManager = libvlc_media_player_event_manager(player);
    m_attached.store(true);
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        m_listeners[i] = Listener{this, PlayerEvent::kAttachOrder[i]};
        m_listenerOn[i] = libvlc_event_attach(m_eventManager, libvlc_event_type_t(m_listeners[i].event),
                                              &ProbeRecord::OnPlayerEvent, &m_listeners[i])
                          == 0;
    }
    libvlc_media_release(media); // the player keeps its own reference
    if (muted)
        libvlc_audio_set_mute(player, 1);
    if (windowId != 0)
        libvlc_media_player_set_xwindow(player, std::uint32_t(windowId));
    // Taken before play: an event of a fast stream may arrive before play() returns.
    m_probeStart.store(probeTickMs());
    libvlc_media_player_play(player);
}

void ProbeRecord::OnPlayerEvent(const libvlc_event_t *, void *userData)
{
    const auto *listener = static_cast<const Listener *>(userData);
    listener->probe->handleEvent(listener->event);
}

void ProbeRecord::handleEvent(int event)
{
    // Runs on libVLC's event thread: it judges and claims, nothing more. The owner detaches
    // the listener and releases the player, so this never races a release.
    if (m_outcomeRecorded.load() != 0)
        return;
    libvlc_media_player_t *player = m_player.load();
    const int stateNow = int(libvlc_media_player_get_state(player));
    const CheckRules::EventJudgement judgement = CheckRules::judgeEvent(event, stateNow, m_playerState.load());
    m_playerState.store(judgement.playerState);
    if (judgement.valid) {
        const qint64 delay = probeTickMs() - m_probeStart.load();
        RecordOutcome(CheckStatus::validText(m_settings.showDelay.load() != 0, delay),
                      std::uint32_t(m_settings.validColour.load()));
    }
    if (judgement.failed)
        RecordOutcome(CheckStatus::kFailed, std::uint32_t(m_settings.failedColour.load()));
}

bool ProbeRecord::RecordOutcome(const QString &text, std::uint32_t colour)
{
    int open = 0;
    if (!m_outcomeRecorded.compare_exchange_strong(open, 1))
        return false;
    m_decidedAt = probeTickMs();
    m_outcomeText = text;
    m_outcomeColour = colour;
    m_reporter.showRowStatus(m_row, text, colour);
    m_outcomeReady.store(true, std::memory_order_release);
    if (m_wake)
        m_wake->notify();
    return true;
}

bool ProbeRecord::abandon()
{
    int open = 0;
    if (!m_outcomeRecorded.compare_exchange_strong(open, 1))
        return false;
    m_outcomeReady.store(true, std::memory_order_release);
    if (m_wake)
        m_wake->notify();
    return true;
}

QString ProbeRecord::outcomeText() const
{
    return m_outcomeText;
}

std::uint32_t ProbeRecord::outcomeColour() const
{
    return m_outcomeColour;
}

QString ProbeRecord::MeasurePictureSize()
{
    libvlc_media_player_t *player = m_player.load();
    unsigned width = 0;
    unsigned height = 0;
    if (player)
        libvlc_video_get_size(player, 0, &width, &height);
    const qint64 start = probeTickMs();
    while (player && width < 1) {
        if (m_state.stopRequested.load() == 1)
            break;
        if (width > 0 || height > 0)
            break;
        libvlc_video_get_size(player, 0, &width, &height);
        if (probeTickMs() - start > m_settings.sizeWaitMs.load())
            break;
        pause(100);
    }
    return CheckStatus::withPictureSize(m_outcomeText, int(width), int(height));
}

void ProbeRecord::pause(int ms)
{
    // libVLC tells nothing when the size becomes known: it is asked again after each pause.
    // With an owner waiting on the wake, a stop request cuts the pause short.
    if (!m_wake) {
        PumpedWait(ms);
        return;
    }
    m_wake->waitFor(std::chrono::milliseconds(ms), [this] { return m_state.stopRequested.load() == 1; });
}

void ProbeRecord::silence()
{
    if (libvlc_media_player_t *player = m_player.load()) {
        libvlc_audio_set_mute(player, 1);
        libvlc_audio_set_volume(player, 0);
    }
}

void ProbeRecord::retireListener()
{
    if (!m_attached.exchange(false))
        return;
    // libVLC's detach waits for a delivery in progress on the same event manager: once all are
    // detached, no callback of this probe runs or will run.
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listenerOn[i])
            libvlc_event_detach(m_eventManager, libvlc_event_type_t(m_listeners[i].event), &ProbeRecord::OnPlayerEvent,
                                &m_listeners[i]);
        m_listenerOn[i] = false;
    }
}

void ProbeRecord::ReleasePlayer()
{
    libvlc_media_player_t *player = m_player.load();
    if (!player)
        return;
    retireListener();
    libvlc_media_player_release(player);
    m_player.store(nullptr);
    m_state.playersAlive.fetch_sub(1);
}
