#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <csignal>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A file or folder made read-only for every user, root included: a read-only bind mount over
// it. Without the right to mount, permission bits do for a user other than root.
class ReadOnlyPlace
{
public:
    explicit ReadOnlyPlace(const QString &path)
        : m_path(QFile::encodeName(path))
    {
        if (::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0) {
            m_mounted = true;
            m_readOnly = ::mount(nullptr, m_path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
            return;
        }
        struct stat info = {};
        if (::geteuid() != 0 && ::stat(m_path.constData(), &info) == 0) {
            m_mode = info.st_mode;
            m_readOnly = ::chmod(m_path.constData(), info.st_mode & ~mode_t(0222)) == 0;
        }
    }
    ~ReadOnlyPlace()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        else if (m_readOnly)
            ::chmod(m_path.constData(), m_mode);
    }
    ReadOnlyPlace(const ReadOnlyPlace &) = delete;
    ReadOnlyPlace &operator=(const ReadOnlyPlace &) = delete;

    bool readOnly() const { return m_readOnly; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_readOnly = false;
    mode_t m_mode = 0;
};

// A small file system of its own (tmpfs) that can be filled to the last byte.
class SmallDisk
{
public:
    explicit SmallDisk(const QString &path, int kilobytes)
        : m_path(QFile::encodeName(path))
    {
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", m_path.constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }

    // Writes a filler file until the disk is full, or until only leaveKilobytes are free.
    bool fill(int leaveKilobytes = 0)
    {
        const QByteArray filler = m_path + "/filler";
        const int fd = ::open(filler.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0)
            return false;
        const QByteArray block(4096, '\0');
        struct statvfs info = {};
        while (::fstatvfs(fd, &info) == 0 && qint64(info.f_bavail) * qint64(info.f_frsize) > leaveKilobytes * 1024LL) {
            if (::write(fd, block.constData(), size_t(block.size())) <= 0)
                break;
        }
        ::close(fd);
        return true;
    }
    bool empty() { return QFile::remove(QFile::decodeName(m_path + "/filler")); }

private:
    QByteArray m_path;
    bool m_mounted = false;
};

// Files may grow to a given size only while this lives: a write past it fails part of the way
// through. SIGXFSZ is ignored meanwhile, so the write fails instead of the process ending, unless
// the caller keeps the signal as it is.
class FileSizeLimit
{
public:
    enum class Signal { Ignored, AsItIs };
    explicit FileSizeLimit(rlim_t bytes, Signal signal = Signal::Ignored)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        if (signal == Signal::Ignored) {
            m_previous = std::signal(SIGXFSZ, SIG_IGN);
            m_signalChanged = true;
        }
        rlimit limit = m_saved;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_saved);
        if (m_signalChanged)
            std::signal(SIGXFSZ, m_previous);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_saved{};
    void (*m_previous)(int) = nullptr;
    bool m_signalChanged = false;
};
