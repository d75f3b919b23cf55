#pragma once

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>

class ProbeWake;
struct CheckState;
struct Settings;
struct libvlc_event_manager_t;
struct libvlc_event_t;
struct libvlc_instance_t;
struct libvlc_media_player_t;

// The source a probe plays: its grid row number when the run started (1 for the first data row),
// and the record it belongs to, which every outcome is written to.
struct ProbeRow
{
    int gridRow = 0;
    qint64 id = 0;
    QString name;
    QString url;
    QString options = {}; // the source's option lines; the headers among them go to the engine
};

// Where a probe shows the texts of its row (the grid cell, through the UI thread). Called from
// the run's threads and from libVLC's event threads.
class ProbeReporter
{
public:
    virtual ~ProbeReporter() = default;
    virtual void showRowStatus(const ProbeRow &row, const QString &text, std::uint32_t colour) = 0;
};

// One started probe: its player, its listener and its one outcome. The outcome is claimed once,
// by whichever comes first of the valid event, a failure event and the owner's time-out.
//
// libVLC's event threads only judge an event, claim the outcome and wake the owner. Everything
// else that touches the player (muting, detaching the listener, releasing) is done by the owner,
// the thread that started the probe; detaching waits for a callback still in progress, so the
// player is released only when none of its callbacks can be running.
class ProbeRecord
{
public:
    // wake: told of every claimed outcome; null when nobody waits for one.
    ProbeRecord(ProbeRow row, const Settings &settings, CheckState &state, ProbeReporter &reporter,
                ProbeWake *wake = nullptr);
    ~ProbeRecord();
    ProbeRecord(const ProbeRecord &) = delete;
    ProbeRecord &operator=(const ProbeRecord &) = delete;

    const ProbeRow &row() const { return m_row; }

    // Creates the player for the URL, attaches the listener and starts playing. muted: the
    // player is silent from the start. windowId: the X11 window to draw into, 0 for none.
    // Records "失效" when no instance, media or player is there.
    void start(libvlc_instance_t *instance, quint64 windowId, bool muted);
    // probeTickMs() when start() began.
    qint64 startedAtMs() const { return m_startedAt; }

    // The listener of the seven player events; user data names the probe and the event.
    static void OnPlayerEvent(const libvlc_event_t *event, void *userData);

    // Claims the outcome; false when the probe already had one. The text goes to the row.
    bool RecordOutcome(const QString &text, std::uint32_t colour);
    // Claims the outcome for nothing (the run stops): false when an outcome came first.
    bool abandon();

    bool hasOutcome() const { return m_outcomeRecorded.load() != 0; }
    // The claimed outcome is complete: its text and colour can be read.
    bool outcomeReady() const { return m_outcomeReady.load(std::memory_order_acquire); }
    QString outcomeText() const;         // after outcomeReady(); empty when abandoned
    std::uint32_t outcomeColour() const; // after outcomeReady()
    // probeTickMs() when the outcome was claimed; after outcomeReady().
    qint64 decidedAtMs() const { return m_decidedAt; }

    bool hasPlayer() const { return m_player.load() != nullptr; }
    bool listenerAttached() const { return m_attached.load(); }

    // Owner only, after a valid outcome: the stream goes on playing without sound.
    void silence();
    // Owner only: the listener leaves (once; later calls do nothing). Events still being
    // delivered are waited for.
    void retireListener();

    // Waits up to 长宽等待 for the picture size and returns the outcome text with " 宽:w 高:h".
    QString MeasurePictureSize();

    // Owner only: retires the listener and releases the player.
    void ReleasePlayer();

private:
    struct Listener
    {
        ProbeRecord *probe = nullptr;
        int event = 0;
    };

    void handleEvent(int event);
    void pause(int ms);

    const ProbeRow m_row;
    const Settings &m_settings;
    CheckState &m_state;
    ProbeReporter &m_reporter;
    ProbeWake *m_wake;

    std::atomic<libvlc_media_player_t *> m_player{nullptr};
    libvlc_event_manager_t *m_eventManager = nullptr;
    std::array<Listener, 7> m_listeners;
    std::array<bool, 7> m_listenerOn{}; // attached with success: only those may be detached
    std::atomic<bool> m_attached{false};

    std::atomic<int> m_outcomeRecorded{0};
    std::atomic<bool> m_outcomeReady{false};
    std::atomic<int> m_playerState{0};
    std::atomic<qint64> m_probeStart{0};
    qint64 m_startedAt = 0;
    QString m_outcomeText; // written by the claimer before m_outcomeReady
    std::uint32_t m_outcomeColour = 0;
    qint64 m_decidedAt = 0;
};

// Milliseconds of a steady clock, for probe start times and time-outs.
qint64 probeTickMs();
