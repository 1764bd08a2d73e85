// The meeting place of the program and its later starts: what a request may name, which
// runtime folder counts as private, and the handover over a real local socket.
#include "instance/program_instance.h"
#include "support/scoped_environment.h"
#include "support/wait.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <future>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace vistrelo::instance {
namespace {

// One request line and the playlist the parser must return for it; an empty string stands for
// plain "show", and nullopt means the line is refused.
struct RequestCase {
    const char* what;
    QByteArray line;
    std::optional<QString> playlist;  // nothing: refused
};

// Accepted lines decode their UTF-8 and keep the address exactly, scheme case included; anything
// with a control or separator character, invalid UTF-8, another verb, capitals or extra words is
// refused.
const RequestCase kRequests[] = {
    {"show", "show", QString()},
    {"a path", "open /home/me/tv.m3u", QStringLiteral("/home/me/tv.m3u")},
    {"a path with commas, blanks and accents", "open /home/\xC3\xBC ser/TV, HD.m3u8",
     QStringLiteral("/home/\u00FC ser/TV, HD.m3u8")},
    {"an https address", "open https://example.net/list.m3u?user=a&x=1", QStringLiteral("https://example.net/list.m3u?user=a&x=1")},
    {"an http address with a port", "open HTTP://127.0.0.1:8080/l", QStringLiteral("HTTP://127.0.0.1:8080/l")},
    {"a relative path", "open tv.m3u", std::nullopt},
    {"a file URL", "open file:///etc/passwd", std::nullopt},
    {"another scheme", "open ftp://example.net/tv.m3u", std::nullopt},
    {"a script address", "open javascript:alert(1)", std::nullopt},
    {"an address without a host", "open http:///tv.m3u", std::nullopt},
    {"nothing to open", "open ", std::nullopt},
    {"a tab", "open /home/me/a\tb.m3u", std::nullopt},
    {"a carriage return", "open /home/me/tv.m3u\r", std::nullopt},
    {"an escape sequence", "open /tmp/\x1B[31mred", std::nullopt},
    {"a C1 control", "open /tmp/\xC2\x9B" "31m", std::nullopt},
    {"a line separator", "open /tmp/a\xE2\x80\xA8" "b", std::nullopt},
    {"bytes that are not UTF-8", "open /tmp/\xFF\xFE.m3u", std::nullopt},
    {"a NUL", QByteArray("open /tmp/a\0b", 13), std::nullopt},
    {"another word", "run /bin/sh", std::nullopt},
    {"a word in capitals", "OPEN /tmp/tv.m3u", std::nullopt},
    {"show with more", "show me", std::nullopt},
};

TEST(InstanceRequest, OnlyAnAbsolutePathOrAWebAddressIsOpened)
{
    // ASSERT_EQ ends the test at the first case whose outcome differs, so `*c.playlist` is only
    // read when an accepted line was expected to be accepted.
    for (const RequestCase& c : kRequests) {
        SCOPED_TRACE(c.what);
        const std::optional<Request> request = parseRequest(c.line);
        ASSERT_EQ(request.has_value(), c.playlist.has_value());
        if (request) {
            EXPECT_EQ(request->playlist, *c.playlist);
        }
    }
}

TEST(InstanceRequest, WhatALaterStartSendsReadsBackAsItsPlaylist)
{
    for (const QString& playlist : {QString(), QStringLiteral("/home/\u00FC ser/TV, HD.m3u8"),
                                    QStringLiteral("https://example.net/a%20b.m3u")}) {
        // Covers show (empty), a path with blanks, commas and a non-ASCII letter, and an address
        // with percent escapes.
        const QByteArray sent = requestFor(playlist);
        ASSERT_TRUE(sent.endsWith('\n'));
        // The sent form carries a trailing newline, but the parser takes the line without it, so
        // it is chopped off before parsing.
        const std::optional<Request> request = parseRequest(sent.chopped(1));
        ASSERT_TRUE(request);
        EXPECT_EQ(request->playlist, playlist);
    }
}

// $XDG_RUNTIME_DIR set for the life of the object, and put back after.
class RuntimeFolderVariable : public vistrelo::test::ScopedEnvironmentVariable {
public:
    // Holds the variable name fixed so each case only supplies the value.
    explicit RuntimeFolderVariable(const QByteArray& value) : ScopedEnvironmentVariable("XDG_RUNTIME_DIR", value) {}
};

// Only a folder with exactly mode 0700 counts; a single extra bit for group or others, even
// execute-only or write-only, disqualifies it.
TEST(InstanceRuntimeFolder, OnlyTheUsersOwnClosedFolderCounts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    const struct {
        const char* what;
        QString name;
        mode_t mode;
        bool counts;
    } cases[] = {
        {"owner only", QStringLiteral("private"), 0700, true},
        {"open to all", QStringLiteral("open"), 0755, false},
        {"the group may enter", QStringLiteral("group"), 0710, false},
        {"others may write", QStringLiteral("others"), 0703, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray path = QFile::encodeName(base + u'/' + c.name);
        // mkdir's mode is reduced by the umask, so chmod then sets the exact bits under test.
        ASSERT_EQ(::mkdir(path.constData(), 0700), 0);
        ASSERT_EQ(::chmod(path.constData(), c.mode), 0);
        // Scoped to one loop pass: the variable returns to its earlier value before the next
        // folder is tried.
        RuntimeFolderVariable variable(path);
        EXPECT_EQ(privateRuntimeFolder().has_value(), c.counts);
    }

    const QByteArray privateFolder = QFile::encodeName(base + QStringLiteral("/private"));
    // A symbolic link to the private folder is refused even though its target counts, as are a
    // plain file, a relative value, an empty value and a missing path.
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/private"), base + QStringLiteral("/link")));
    ASSERT_TRUE(QFile(base + QStringLiteral("/file")).open(QIODevice::WriteOnly));
    for (const QByteArray& value : {QFile::encodeName(base + QStringLiteral("/link")),
                                    QFile::encodeName(base + QStringLiteral("/file")), QByteArray("relative"),
                                    QByteArray(), QFile::encodeName(base + QStringLiteral("/missing"))}) {
        SCOPED_TRACE(value.toStdString());
        RuntimeFolderVariable variable(value);
        EXPECT_FALSE(privateRuntimeFolder());
    }
    RuntimeFolderVariable variable(privateFolder);
    // The accepted folder comes back as the decoded path, unchanged.
    EXPECT_EQ(privateRuntimeFolder(), QFile::decodeName(privateFolder));
}

TEST(InstanceSocketPath, NamedAfterTheDisplayWithinTheFolder)
{
    // ':' becomes '_' in the file name, and a trailing slash on the folder gives no doubled
    // separator.
    EXPECT_EQ(socketPath(QStringLiteral("/run/user/1000"), QStringLiteral(":0")), "/run/user/1000/vistrelo-_0.socket");
    EXPECT_EQ(socketPath(QStringLiteral("/run/user/1000/"), QStringLiteral("wayland-0")),
              "/run/user/1000/vistrelo-wayland-0.socket");
    // An empty display name drops the dash as well.
    EXPECT_EQ(socketPath(QStringLiteral("/run/user/1000"), QString()), "/run/user/1000/vistrelo.socket");
    // A display name never leads out of the folder.
    EXPECT_EQ(socketPath(QStringLiteral("/run/user/1000"), QStringLiteral("../../tmp/x")),
              "/run/user/1000/vistrelo-.._.._tmp_x.socket");
    // Longer than a local socket's address holds.
    EXPECT_FALSE(socketPath(u'/' + QString(100, u'f'), QStringLiteral(":0")));
}

// Each test gets its own temporary folder; the socket file is only named here, and the instance
// under test creates it.
class InstanceSocket : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path;

    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("vistrelo-_9.socket"));
    }

    // A later start in a thread of its own, as its blocking calls need the first's event loop.
    std::future<Handover> laterStart(const QString& playlist, int timeoutMs = 20000) const
    {
        // Captures copies so the thread never touches the fixture. If the later start wins the
        // place, no first instance holds it, and there is nothing to hand over to.
        return std::async(std::launch::async, [socket = path, playlist, timeoutMs] {
            ProgramInstance later(socket);
            if (later.takePlace())
                return Handover::NoAnswer;
            return later.handOver(playlist, timeoutMs);
        });
    }

    static Handover outcome(std::future<Handover>& pending)
    {
        // A zero wait_for only checks readiness, so waitUntil keeps control for up to 30 seconds.
        EXPECT_TRUE(vistrelo::test::waitUntil(
            [&] { return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000));
        return pending.get();
    }
};

TEST_F(InstanceSocket, ALaterStartHandsOverAndTheFirstIsTold)
{
    ProgramInstance first(path);
    ASSERT_TRUE(first.takePlace());
    // The spy is made before any later start, so no request can come in unseen.
    QSignalSpy requested(&first, &ProgramInstance::requested);
    // Asked before the first listens: the later start waits for it.
    std::future<Handover> early = laterStart(QStringLiteral("/home/me/tv.m3u"));
    ASSERT_TRUE(first.listen());
    EXPECT_EQ(outcome(early), Handover::Taken);
    WAIT_ASSERT_EQ(requested.size(), 1);
    EXPECT_EQ(requested.at(0).at(0).toString(), "/home/me/tv.m3u");

    std::future<Handover> show = laterStart(QString());
    EXPECT_EQ(outcome(show), Handover::Taken);
    WAIT_ASSERT_EQ(requested.size(), 2);
    EXPECT_EQ(requested.at(1).at(0).toString(), QString());

    std::future<Handover> relative = laterStart(QStringLiteral("tv.m3u"));
    EXPECT_EQ(outcome(relative), Handover::Refused);
    // Gives a stray request signal the chance to arrive before the count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(requested.size(), 2);

    // The socket is the user's alone.
    const QFile::Permissions everyone = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                        | QFile::WriteOther | QFile::ExeOther;
    // Masks off every group and other bit; only owner bits may remain.
    EXPECT_EQ(QFile::permissions(path) & everyone, QFile::Permissions());
}

TEST_F(InstanceSocket, APeerThatSendsTooMuchOrNothingIsDropped)
{
    ProgramInstance first(path);
    ASSERT_TRUE(first.takePlace());
    ASSERT_TRUE(first.listen());
    QSignalSpy requested(&first, &ProgramInstance::requested);

    QLocalSocket flood;
    flood.connectToServer(path);
    ASSERT_TRUE(flood.waitForConnected(5000));
    // "open /" plus kMaxRequestBytes bytes with no newline is longer than any accepted request.
    const QByteArray endless = "open /" + QByteArray(kMaxRequestBytes, 'a');
    flood.write(endless);
    QByteArray answer;
    // Collects the reply until a full line arrives or the server closes the connection.
    WAIT_ASSERT_TRUE((answer += flood.readAll()).endsWith('\n') || flood.state() == QLocalSocket::UnconnectedState);
    EXPECT_EQ(answer, "refused\n");
    WAIT_ASSERT_EQ(flood.state(), QLocalSocket::UnconnectedState);

    // One that connects and says nothing goes after a few seconds.
    QLocalSocket silent;
    silent.connectToServer(path);
    ASSERT_TRUE(silent.waitForConnected(5000));
    // The idle peer must be cut off within 20 seconds without raising any request.
    WAIT_ASSERT_TRUE_WITHIN(silent.state() == QLocalSocket::UnconnectedState, 20000);
    EXPECT_EQ(requested.size(), 0);

    // And the first still takes a proper request.
    std::future<Handover> later = laterStart(QStringLiteral("https://example.net/tv.m3u"));
    EXPECT_EQ(outcome(later), Handover::Taken);
    WAIT_ASSERT_EQ(requested.size(), 1);
}

TEST_F(InstanceSocket, APlaceLeftByAProgramThatIsGoneIsTakenOver)
{
    // A lock and a socket left behind by a process that ended without letting go of them
    // (killed, or ended at once on closing).
    QProcess gone;
    // A process that is started and then killed leaves behind a process id that is no longer
    // running.
    gone.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(gone.waitForStarted(10000));
    const qint64 pid = gone.processId();
    gone.kill();
    ASSERT_TRUE(gone.waitForFinished(10000));
    // QLockFile's lines: process id, application name, and host name, left empty here.
    const QByteArray lock = QByteArray::number(pid) + "\nvistrelo\n\n";
    QFile lockFile(path + QStringLiteral(".lock"));
    ASSERT_TRUE(lockFile.open(QIODevice::WriteOnly));
    ASSERT_EQ(lockFile.write(lock), lock.size());
    lockFile.close();
    {
        // Listens under another name and then moves its socket file onto `path`, leaving a socket
        // file there with no lock held for it.
        ProgramInstance crashed(path + QStringLiteral(".other"));
        ASSERT_TRUE(crashed.takePlace());
        ASSERT_TRUE(crashed.listen());
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".other"), path));
    }
    // The socket file outlives the instance that made it, so the next start meets a leftover file.
    ASSERT_TRUE(QFile::exists(path));

    ProgramInstance first(path);
    ASSERT_TRUE(first.takePlace());
    ASSERT_TRUE(first.listen());
    std::future<Handover> later = laterStart(QString());
    EXPECT_EQ(outcome(later), Handover::Taken);

    // Let go on the way out: the next start is the first again.
    first.release();
    EXPECT_FALSE(QFile::exists(path));
    ProgramInstance next(path);
    EXPECT_TRUE(next.takePlace());
}

TEST_F(InstanceSocket, ALaterStartGivesUpOnAProgramThatDoesNotListen)
{
    ProgramInstance first(path);
    ASSERT_TRUE(first.takePlace());
    // The first holds the place but never listens, so after 500 ms the later start reports
    // NoAnswer.
    std::future<Handover> later = laterStart(QString(), 500);
    EXPECT_EQ(outcome(later), Handover::NoAnswer);
}

}  // namespace
}  // namespace vistrelo::instance
