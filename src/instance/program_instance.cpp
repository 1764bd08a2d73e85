#include "instance/program_instance.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vistrelo::instance {
namespace {

// A later start reaches the program within this, or the connection is dropped.
constexpr int kRequestWaitMs = 5000;
// Between tries to reach a program that holds the place but does not listen yet (it is
// still starting).
constexpr int kRetryMs = 50;
// Room for what QLocalServer adds to the path while it makes the socket owner-only (a
// temporary folder beside it).
constexpr qsizetype kPathHeadroom = 16;

const QByteArray kShow = "show";
const QByteArray kOpen = "open ";
const QByteArray kOk = "ok\n";
const QByteArray kRefused = "refused\n";

// The other end of a local socket runs as this user. The socket's folder already keeps
// others out; this holds even where it would not.
bool peerIsThisUser(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (descriptor < 0
        || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
}

bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

}  // namespace

std::optional<QString> privateRuntimeFolder()
{
    const QByteArray folder = qgetenv("XDG_RUNTIME_DIR");
    if (!folder.startsWith('/'))
        return std::nullopt;
    struct stat status {};
    if (::lstat(folder.constData(), &status) != 0)
        return std::nullopt;
    if (!S_ISDIR(status.st_mode) || status.st_uid != ::geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        return std::nullopt;
    return QFile::decodeName(folder);
}

std::optional<QString> socketPath(const QString& folder, const QString& display)
{
    QString name = QStringLiteral("vistrelo");
    if (!display.isEmpty()) {
        name += u'-';
        for (const QChar c : display) {
            const char16_t u = c.unicode();
            const bool plain = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
                               || u == u'.' || u == u'-' || u == u'_';
            name += plain ? c : QChar(u'_');
        }
    }
    QString path = folder;
    if (!path.endsWith(u'/'))
        path += u'/';
    path += name + QStringLiteral(".socket");
    constexpr qsizetype room = qsizetype(sizeof(sockaddr_un::sun_path)) - 1 - kPathHeadroom;
    if (QFile::encodeName(path).size() > room)
        return std::nullopt;
    return path;
}

QByteArray requestFor(const QString& playlist)
{
    return (playlist.isEmpty() ? kShow : kOpen + playlist.toUtf8()) + '\n';
}

std::optional<Request> parseRequest(QByteArrayView line)
{
    if (line == kShow)
        return Request{};
    if (!line.startsWith(kOpen))
        return std::nullopt;
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString playlist = utf8.decode(line.sliced(kOpen.size()));
    if (utf8.hasError() || playlist.isEmpty())
        return std::nullopt;
    for (const QChar c : playlist) {
        if (isControl(c.unicode()))
            return std::nullopt;
    }
    if (!playlist.startsWith(u'/') && !isWebAddress(playlist))
        return std::nullopt;
    return Request{playlist};
}

ProgramInstance::ProgramInstance(const QString& socketPath, QObject* parent)
    : QObject(parent), path_(socketPath), lock_(std::make_unique<QLockFile>(socketPath + QStringLiteral(".lock")))
{
    // A lock left by a program that ended without letting go is taken over once its process
    // is gone, however recent.
    lock_->setStaleLockTime(0);
}

ProgramInstance::~ProgramInstance()
{
    release();
}

std::unique_ptr<ProgramInstance> ProgramInstance::forSession()
{
    const std::optional<QString> folder = privateRuntimeFolder();
    if (!folder)
        return nullptr;
    QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("WAYLAND_DISPLAY");
    const std::optional<QString> path = socketPath(*folder, display);
    return path ? std::make_unique<ProgramInstance>(*path) : nullptr;
}

bool ProgramInstance::takePlace()
{
    if (placeHeld_ || lock_->tryLock(0)) {
        placeHeld_ = true;
        return true;
    }
    // Only a lock held by a live program makes this a later start; a place that cannot be
    // used at all leaves the program on its own.
    return lock_->error() != QLockFile::LockFailedError;
}

Handover ProgramInstance::handOver(const QString& playlist, int timeoutMs)
{
    const QByteArray request = requestFor(playlist);
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(path_);
        if (!socket.waitForConnected(int(deadline.remainingTime()))) {
            // Not listening yet: it is still starting.
            QThread::msleep(kRetryMs);
            continue;
        }
        if (!peerIsThisUser(socket.socketDescriptor()))
            return Handover::NoAnswer;
        socket.write(request);
        QByteArray answer;
        while (!answer.contains('\n') && answer.size() <= kRefused.size()) {
            if (socket.bytesToWrite() > 0 && !socket.waitForBytesWritten(int(deadline.remainingTime())))
                return Handover::NoAnswer;
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(int(deadline.remainingTime())))
                return Handover::NoAnswer;
            answer += socket.read(kRefused.size() + 1 - answer.size());
        }
        if (answer == kOk)
            return Handover::Taken;
        return answer == kRefused ? Handover::Refused : Handover::NoAnswer;
    }
    return Handover::NoAnswer;
}

bool ProgramInstance::listen()
{
    if (!placeHeld_)
        return false;
    if (server_)
        return true;
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket left behind by a program that ended without removing it: the place is ours.
    QLocalServer::removeServer(path_);
    if (!server->listen(path_)) {
        qWarning("Vistrelo: later starts cannot reach this program: %s", qUtf8Printable(server->errorString()));
        return false;
    }
    connect(server.get(), &QLocalServer::newConnection, this, &ProgramInstance::accept);
    server_ = std::move(server);
    return true;
}

void ProgramInstance::release()
{
    if (server_) {
        server_->close();
        server_.reset();
    }
    if (placeHeld_) {
        QLocalServer::removeServer(path_);
        lock_->unlock();
        placeHeld_ = false;
    }
}

void ProgramInstance::accept()
{
    while (server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsThisUser(socket->socketDescriptor())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // A peer that says nothing, or too much, is dropped.
        auto* wait = new QTimer(socket);
        wait->setSingleShot(true);
        connect(wait, &QTimer::timeout, socket, [socket] {
            socket->abort();
            socket->deleteLater();
        });
        wait->start(kRequestWaitMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer = QByteArray(), answered = false]() mutable {
            if (answered)
                return;
            buffer += socket->read(kMaxRequestBytes - buffer.size());
            const qsizetype end = buffer.indexOf('\n');
            if (end < 0 && buffer.size() < kMaxRequestBytes)
                return;
            const std::optional<Request> request = end < 0 ? std::nullopt : parseRequest(buffer.first(end));
            answered = true;
            socket->write(request ? kOk : kRefused);
            socket->disconnectFromServer();
            if (socket->state() == QLocalSocket::UnconnectedState)
                socket->deleteLater();
            if (request) {
                // After the answer: the window may keep the thread a while (a message box).
                QMetaObject::invokeMethod(
                    this, [this, playlist = request->playlist] { emit requested(playlist); }, Qt::QueuedConnection);
            }
        });
    }
}

}  // namespace vistrelo::instance
