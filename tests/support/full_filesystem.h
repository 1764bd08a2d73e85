#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace vistrelo::test {

// A real filesystem with no room left: a small tmpfs mounted over a folder while this lives,
// filled by `fill()`. Mounting needs root (CI runs as root); elsewhere `mounted()` is false
// and `skipReason()` says why, for GTEST_SKIP.
class FullFilesystem {
public:
    // Over `folder` (made when missing), or over a fresh temporary folder when none is given.
    // A folder that is the working folder stays it: the working folder is entered again on
    // the new filesystem, and again on the old one once it is gone.
    explicit FullFilesystem(const QString& folder = {})
    {
        path_ = folder.isEmpty() ? scratch_.path() : QDir(folder).absolutePath();
        QDir().mkpath(path_);
        reenter_ = QDir::currentPath() == path_;
        if (::geteuid() != 0) {
            reason_ = QStringLiteral("a full filesystem needs a tmpfs mounted, which needs root; running as uid %1")
                          .arg(::geteuid());
            return;
        }
        if (::mount("tmpfs", QFile::encodeName(path_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                    "size=256k,mode=0700") != 0) {
            reason_ = QStringLiteral("cannot mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        mounted_ = true;
        if (reenter_)
            QDir::setCurrent(path_);
    }
    ~FullFilesystem()
    {
        if (!mounted_)
            return;
        ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
        if (reenter_)
            QDir::setCurrent(path_);
    }
    FullFilesystem(const FullFilesystem&) = delete;
    FullFilesystem& operator=(const FullFilesystem&) = delete;

    bool mounted() const { return mounted_; }
    const QString& skipReason() const { return reason_; }
    QString path() const { return path_; }
    QString file(const QString& name) const { return path_ + u'/' + name; }

    // Takes every free block, so that the next one any write asks for is refused
    // ("No space left on device"). True when the filesystem is full.
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(file(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        // Page by page, then byte by byte into the last part of a page.
        static const char block[4096] = {};
        bool full = false;
        for (const std::size_t size : {sizeof block, std::size_t(1)}) {
            for (;;) {
                const ssize_t written = ::write(fd, block, size);
                if (written < 0) {
                    full = errno == ENOSPC;
                    break;
                }
            }
        }
        ::close(fd);
        return full;
    }

private:
    QTemporaryDir scratch_;
    QString path_;
    QString reason_;
    bool mounted_ = false;
    bool reenter_ = false;
};

}  // namespace vistrelo::test
