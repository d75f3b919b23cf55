#pragma once

#include <QStringList>

#include <atomic>
#include <mutex>

struct libvlc_instance_t;

// How the engine is made.
struct EngineOptions
{
    // A native window (X11) is there for the panel player to draw into. Without one libVLC must
    // not pick a video output of its own (it would open a window or crash on a terminal).
    bool nativeWindow = false;
    QStringList extraArguments; // appended to every instance's arguments
};

// The checking engine: the libVLC instance that lives as long as the program. The player that
// draws into the panel 检测播放板 is made from it; further players of a parallel run come from a
// second, quiet instance (no window, no sound), made when first needed.
class StreamProbe
{
public:
    StreamProbe() = default;
    ~StreamProbe();
    StreamProbe(const StreamProbe &) = delete;
    StreamProbe &operator=(const StreamProbe &) = delete;

    // Creates the instance; false when libVLC cannot be started (the program runs on without it).
    bool InitEngine(const EngineOptions &options);
    // Releases the instances. Call only while no probe holds a player.
    void ReleaseEngine();

    bool hasEngine() const { return m_instance.load() != nullptr; }
    bool rendersToWindow() const { return m_nativeWindow; }

    // The instance of the player that draws into the panel (and plays its sound until valid).
    libvlc_instance_t *panelInstance() const { return m_instance.load(); }
    // The instance of every other player: no window on the user's screen, no sound. The panel
    // instance itself when that one has no window either; null without an engine.
    libvlc_instance_t *quietInstance();

    // The panel's native window id, 0 for none; set on the UI thread before a run starts.
    void setPanelWindow(quint64 windowId) { m_panelWindow.store(windowId); }
    quint64 panelWindow() const { return m_panelWindow.load(); }

private:
    static libvlc_instance_t *newInstance(const QStringList &arguments);

    std::atomic<libvlc_instance_t *> m_instance{nullptr};
    std::mutex m_quietMutex; // guards creating the quiet instance; no listener ever takes it
    libvlc_instance_t *m_quiet = nullptr;
    bool m_quietFailed = false;
    bool m_nativeWindow = false;
    QStringList m_extraArguments;
    std::atomic<quint64> m_panelWindow{0};
};
