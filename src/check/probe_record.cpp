#include "check/probe_record.h"

#include "base/settings.h"
#include "check/check_rules.h"
#include "base/check_state.h"
#include "check/media_options.h"
#include "check/pumped_wait.h"
#include "store/check_status.h"

#include <vlc/vlc.h>

#include <chrono>

qint64 probeTickMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

ProbeRecord::ProbeRecord(ProbeRow row, const Settings &settings, CheckState &state, ProbeReporter &reporter)
    : m_row(std::move(row))
    , m_settings(settings)
    , m_state(state)
    , m_reporter(reporter)
{
}

ProbeRecord::~ProbeRecord()
{
    ReleasePlayer();
}

void ProbeRecord::start(libvlc_instance_t *instance, quint64 windowId, bool muted)
{
    const MediaRequest request = MediaRequestFor(m_row.url, m_row.options);
    libvlc_media_t *media =
        instance ? libvlc_media_new_location(instance, request.location.toUtf8().constData()) : nullptr;
    if (media) {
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
    if (m_outcomeRecorded.load() != 0) {
        // The probe has its outcome (perhaps a time-out): the listener retires, nothing more.
        detachListener();
        return;
    }
    libvlc_media_player_t *player = m_player.load();
    const int stateNow = int(libvlc_media_player_get_state(player));
    const CheckRules::EventJudgement judgement = CheckRules::judgeEvent(event, stateNow, m_playerState.load());
    m_playerState.store(judgement.playerState);
    if (judgement.valid) {
        libvlc_audio_set_mute(player, 1);
        libvlc_audio_set_volume(player, 0);
        const qint64 delay = probeTickMs() - m_probeStart.load();
        RecordOutcome(CheckStatus::validText(m_settings.showDelay.load() != 0, delay),
                      std::uint32_t(m_settings.validColour.load()));
    }
    if (judgement.failed) {
        RecordOutcome(CheckStatus::kFailed, std::uint32_t(m_settings.failedColour.load()));
        detachListener();
    }
}

bool ProbeRecord::RecordOutcome(const QString &text, std::uint32_t colour)
{
    int open = 0;
    if (!m_outcomeRecorded.compare_exchange_strong(open, 1))
        return false;
    m_outcomeText = text;
    m_outcomeColour = colour;
    m_reporter.showRowStatus(m_row, text, colour);
    m_outcomeReady.store(true, std::memory_order_release);
    return true;
}

bool ProbeRecord::abandon()
{
    int open = 0;
    if (!m_outcomeRecorded.compare_exchange_strong(open, 1))
        return false;
    m_outcomeReady.store(true, std::memory_order_release);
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
        PumpedWait(100);
    }
    return CheckStatus::withPictureSize(m_outcomeText, int(width), int(height));
}

void ProbeRecord::detachListener()
{
    if (!m_attached.exchange(false))
        return;
    for (size_t i = 0; i < m_listeners.size(); ++i) {
        if (m_listenerOn[i])
            libvlc_event_detach(m_eventManager, libvlc_event_type_t(m_listeners[i].event), &ProbeRecord::OnPlayerEvent,
                                &m_listeners[i]);
    }
}

void ProbeRecord::ReleasePlayer()
{
    libvlc_media_player_t *player = m_player.load();
    if (!player)
        return;
    detachListener();
    libvlc_media_player_release(player);
    m_player.store(nullptr);
    m_state.playersAlive.fetch_sub(1);
}
