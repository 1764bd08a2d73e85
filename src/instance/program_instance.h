#pragma once

#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

class QLocalServer;
class QLockFile;

namespace vistrelo::instance {

// One program per user and display: a later start hands its playlist to the program running
// and ends. They meet at a local socket in the user's private runtime folder.
//
// The request, one line a later start sends:
//   "open <playlist>\n"   the playlist as its setting holds it: an absolute path, or an http
//                         or https address
//   "show\n"              no playlist: the window is brought forward
// and the answer, one line: "ok\n", or "refused\n" for a request that is none of these.
// Nothing a request holds is run or read as a file here; a playlist goes the way of one
// opened from the window.

// The longest request, its line end included: a path or a web address is far shorter.
inline constexpr qsizetype kMaxRequestBytes = 16 * 1024;

// $XDG_RUNTIME_DIR when it is a folder of this user's own that no one else may enter;
// nothing otherwise (unset, relative, a link, another owner, open to others), and then no
// program hands over or listens.
std::optional<QString> privateRuntimeFolder();

// The socket's path in `folder` for the program on `display` ($DISPLAY or
// $WAYLAND_DISPLAY; other characters than letters, digits, ".", "-" and "_" become "_").
// Nothing when the path would be longer than a local socket's address holds.
std::optional<QString> socketPath(const QString& folder, const QString& display);

QByteArray requestFor(const QString& playlist);

// What a request asks for: the playlist, empty for "show".
struct Request {
    QString playlist;
};

// The request `line` (without its line end) makes; nothing for anything else: another
// word, bytes that are not UTF-8, control characters, a playlist that is neither an
// absolute path nor an http or https address with a host.
std::optional<Request> parseRequest(QByteArrayView line);

enum class Handover {
    Taken,     // the program running took the request: this one ends
    Refused,   // it answered that the request is none
    NoAnswer,  // a program holds the place but did not answer in time
};

class ProgramInstance : public QObject {
    Q_OBJECT

public:
    // Meeting at the socket `socketPath`, its lock file beside it.
    explicit ProgramInstance(const QString& socketPath, QObject* parent = nullptr);
    ~ProgramInstance() override;

    // The meeting place of this user's programs on this process's display; nothing when
    // there is no private runtime folder.
    static std::unique_ptr<ProgramInstance> forSession();

    // Whether this process is the first: it takes the place (a lock file beside the socket)
    // unless another running program holds it. Also true when the place cannot be used at
    // all: the program then runs on its own, as if alone.
    bool takePlace();
    // A later start: hands `playlist` (empty for none) to the program running, waiting up to
    // `timeoutMs` for it to listen and answer.
    Handover handOver(const QString& playlist, int timeoutMs);
    // The first: listens from now on. False when no socket could be made.
    bool listen();
    // Gives up the place and removes the socket, as the program ends.
    void release();

signals:
    // A later start asked for `playlist` to be opened; empty: only for the window.
    void requested(const QString& playlist);

private:
    void accept();

    QString path_;
    std::unique_ptr<QLockFile> lock_;
    bool placeHeld_ = false;
    std::unique_ptr<QLocalServer> server_;
};

}  // namespace vistrelo::instance
