#include "check/stream_probe.h"

#include <vlc/vlc.h>

#include <vector>

namespace {

// libVLC's own log would flood stderr; the probe judges by events, not by log lines.
void discardLog(void *, int, const libvlc_log_t *, const char *, va_list)
{
}

// The codecs inside libVLC log on their own unless told to be quiet (the hardware decoder is
// turned off per media: the decoder does not read it from the instance). Probes draw into an X11
// window or none: a Wayland display that cannot exist keeps libVLC's Wayland window modules
// from complaining on stderr about a missing XDG_RUNTIME_DIR. A probe keeps no screen awake:
// libVLC would ask the session bus for that from every video window, and where no bus runs its
// way of starting one can block the player for good, and every other player behind it.
const QStringList kQuiet{QStringLiteral("--quiet"), QStringLiteral("--wl-display=/dev/null/no-wayland"),
                         QStringLiteral("--no-disable-screensaver")};
// Even with the dummy video output libVLC opens a window of its own on the X display for every
// video it decodes: an X display that cannot exist keeps quiet players off the user's screen.
const QStringList kNoWindowArguments{QStringLiteral("--vout=dummy"), QStringLiteral("--aout=dummy"),
                                     QStringLiteral("--x11-display=/dev/null/no-x11")};

} // namespace

StreamProbe::~StreamProbe()
{
    ReleaseEngine();
}

libvlc_instance_t *StreamProbe::newInstance(const QStringList &arguments)
{
    std::vector<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.push_back(argument.toUtf8());
    std::vector<const char *> argv;
    for (const QByteArray &b : bytes)
        argv.push_back(b.constData());
    libvlc_instance_t *instance = libvlc_new(int(argv.size()), argv.empty() ? nullptr : argv.data());
    if (instance)
        libvlc_log_set(instance, discardLog, nullptr);
    return instance;
}

bool StreamProbe::InitEngine(const EngineOptions &options)
{
    ReleaseEngine();
    m_nativeWindow = options.nativeWindow;
    m_extraArguments = options.extraArguments;
    QStringList arguments = m_nativeWindow ? kQuiet : kQuiet + kNoWindowArguments;
    arguments += m_extraArguments;
    m_instance.store(newInstance(arguments));
    return hasEngine();
}

void StreamProbe::ReleaseEngine()
{
    {
        std::lock_guard lock(m_quietMutex);
        if (m_quiet)
            libvlc_release(m_quiet);
        m_quiet = nullptr;
        m_quietFailed = false;
    }
    if (libvlc_instance_t *instance = m_instance.exchange(nullptr))
        libvlc_release(instance);
}

libvlc_instance_t *StreamProbe::quietInstance()
{
    libvlc_instance_t *panel = m_instance.load();
    if (!panel || !m_nativeWindow)
        return panel;
    std::lock_guard lock(m_quietMutex);
    if (!m_quiet && !m_quietFailed) {
        m_quiet = newInstance(kQuiet + kNoWindowArguments + m_extraArguments);
        m_quietFailed = m_quiet == nullptr;
    }
    // Without a quiet instance the extra players would open windows: they take none then.
    return m_quiet;
}
