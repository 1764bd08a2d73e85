// The real program with a TV provider, its password in a real Secret Service
// (gnome-keyring-daemon on a private session bus, unlocked with a test password): added
// from the command line, read at start, the list filled from the provider, a click plays
// the first channel and its picture moves. No file the program wrote and nothing it printed
// holds the password.
#include "desktop/private_bus.h"
#include "support/message_recorder.h"
#include "support/program_files.h"
#include "support/standin_provider.h"
#include "support/stream_server.h"
#include "support/wait.h"
#include "support/x_close.h"
#include "x_picture.h"

#include <QDBusConnectionInterface>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

// The provider's credentials; '&' and '+' are changed by URL encoding, which is why the scan in
// the test also looks for encoded forms.
const QString kProviderUser = QStringLiteral("viewer");
const QString kProviderPassword = QStringLiteral("s3cr&t+Pass!");

// A Secret Service of the test's own, unlocked: the keyrings live in a folder of their own,
// apart from the files the program writes.
class SecretService {
public:
    // On no bus or a daemon that does not start, it returns with ready still false, which SetUp
    // turns into a failed assertion.
    SecretService()
    {
        if (!bus.running())
            return;
        // The XDG base directory rules want the runtime folder owned by the user and closed to
        // others, hence owner-only read, write and search.
        QDir(home.path()).mkpath(QStringLiteral("run"));
        QFile::setPermissions(home.filePath(QStringLiteral("run")), QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                                       | QFileDevice::ExeOwner);
        // HOME, data and runtime folders all point into the temporary home, and the daemon talks
        // only on the private bus, so no keyring of the user running the tests is touched.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        daemon.setProcessEnvironment(env);
        daemon.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // With --unlock the daemon reads the keyring password from standard input, so it is
        // written and the channel closed right after the start.
        daemon.start(QStringLiteral("gnome-keyring-daemon"),
                     {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
        if (!daemon.waitForStarted(10000))
            return;
        daemon.write("keyring-test-password");
        daemon.closeWriteChannel();
        // Ready once a separate client sees org.freedesktop.secrets registered on the bus, within
        // 20 s.
        QDBusConnection probe = bus.connection(QStringLiteral("secret-service-probe"));
        ready = QTest::qWaitFor(
            [&] { return probe.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.secrets")).value(); },
            20000);
    }
    // Terminates the daemon, then kills it after 5 s; the members are destroyed afterwards in
    // reverse order, so the bus and the home folder outlive the daemon.
    ~SecretService()
    {
        if (daemon.state() != QProcess::NotRunning) {
            daemon.terminate();
            if (!daemon.waitForFinished(5000)) {
                daemon.kill();
                daemon.waitForFinished(5000);
            }
        }
    }
    SecretService(const SecretService&) = delete;
    SecretService& operator=(const SecretService&) = delete;

    // Declared first, so it exists before the constructor reads its address and is destroyed last.
    PrivateBus bus;
    QTemporaryDir home;
    QProcess daemon;
    bool ready = false;
};

class ProviderProgram : public ::testing::Test {
protected:
    ScopedWorkingFolder work;
    SecretService secrets;
    StandInProvider provider{kProviderUser, kProviderPassword};
    QProcess program;
    QByteArray output;

    void SetUp() override
    {
        ASSERT_TRUE(secrets.ready) << "no Secret Service";
        const QString clip = work.file("clip.ts");
        ASSERT_TRUE(makeClip(clip, QStringLiteral("320x240"), 30));
        // The clip then lives only in the provider's memory, not among the files the scan reads.
        provider.clip = readFile(clip);
        ASSERT_TRUE(QFile::remove(clip));
        provider.guide = "<?xml version=\"1.0\"?><tv><channel id=\"channel1.example\"><display-name>Channel 1"
                         "</display-name></channel></tv>";
        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), work.file("progress_bar.gif")));
        ASSERT_TRUE(writeFile(work.file("uninit.dll"), "Old`http://127.0.0.1:9/old``\r\n"));
        // Both list-service roots are refusedRoot(), leaving the provider as the source of the
        // channels the test waits for.
        ASSERT_TRUE(writeFile(work.file("config/Vistrelo/Vistrelo.conf"),
                              "[ListService]\nPrimary=" + HttpTestServer::refusedRoot() + "/\nSecondary="
                                  + HttpTestServer::refusedRoot() + "\n"));
    }

    void TearDown() override { endProgram(program); }

    // Config, cache and data all go under the working folder, so the password scan reads
    // everything the program stores there; the bus is the one holding the Secret Service.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), work.file("config"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), work.file("cache"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), work.file("data"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), secrets.bus.address());
        return env;
    }

    // Hides the free run() inside this fixture, which is why the click below names
    // vistrelo::test::run. Returns standard output and error together, or an empty string unless
    // the tool exited normally with code 0; the input is written and closed so a prompt reading it
    // sees its end.
    QString run(const QString& tool, const QStringList& arguments, const QByteArray& input = {})
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.setWorkingDirectory(work.path());
        p.start(tool, arguments);
        p.write(input);
        p.closeWriteChannel();
        p.waitForFinished(60000);
        const QByteArray all = p.readAllStandardOutput() + p.readAllStandardError();
        // What the program printed; secret-tool's answer is the test's own.
        if (tool == QStringLiteral(VISTRELO_BINARY))
            output += all;
        return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 ? QString::fromUtf8(all) : QString();
    }
};

TEST_F(ProviderProgram, AddedFromTheCommandLineItsChannelPlaysAndThePasswordIsWrittenNowhere)
{
    // The password goes in on standard input, ended by a newline, not on the command line.
    const QString added = run(QStringLiteral(VISTRELO_BINARY),
                              {"--add-provider", provider.address(), kProviderUser}, kProviderPassword.toUtf8() + "\n");
    ASSERT_TRUE(added.contains("the password is in the desktop's secret store")) << added.toStdString();
    // In the real Secret Service, under the program's name.
    EXPECT_EQ(run(QStringLiteral("secret-tool"),
                  {"lookup", "server", "Vistrelo", "user", "provider viewer@" + provider.address()}),
              kProviderPassword);

    program.setProcessEnvironment(environment());
    program.setWorkingDirectory(work.path());
    // Merged channels and a readyRead handler keep everything printed while it runs; what is left
    // is read after it finishes.
    program.setProcessChannelMode(QProcess::MergedChannels);
    QObject::connect(&program, &QProcess::readyRead, [&] { output += program.readAll(); });
    program.start(QStringLiteral(VISTRELO_BINARY));
    ASSERT_TRUE(program.waitForStarted(10000));

    // Records name streams in a provider: form; the scan below checks that no such record holds
    // the password.
    ASSERT_TRUE(QTest::qWaitFor([&] { return readFile(work.file("uninit.dll")).contains("provider:live/1004.ts"); },
                                30000))
        << "the provider's channels never became the list";
    const unsigned long window = findMainWindow();
    ASSERT_NE(window, 0u);
    const QString id = QString::number(window);
    const QByteArray stream = "/live/viewer/s3cr&t+Pass!/1000.ts";
    ASSERT_TRUE(QTest::qWaitFor([&] {
        vistrelo::test::run(QStringLiteral("xdotool"), {"mousemove", "--window", id, "662", "52", "click", "1"});
        return QTest::qWaitFor([&] { return !provider.server().requestsFor(stream).isEmpty(); }, 1500);
    }, 30000)) << "clicking the first channel never reached its stream";
    EXPECT_TRUE(pictureKeepsMoving(window)) << "the picture did not change three times in a row after the click";
    // The provider's guide through the guide's own fetch.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !provider.server().requestsFor("/xmltv.php").isEmpty(); }, 30000));

    ASSERT_TRUE(requestClose(window));
    ASSERT_TRUE(program.waitForFinished(30000));
    output += program.readAll();
    EXPECT_EQ(program.exitCode(), 0);

    // Nowhere in the clear: every file under the working folder (settings, catalogue, cache,
    // data), nor the program's output, holds the password as typed or as encoded.
    const QList<QByteArray> forms = {kProviderPassword.toUtf8(), QUrl::toPercentEncoding(kProviderPassword),
                                     "s3cr%26t%2BPass"};
    int files = 0;
    QDirIterator it(work.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        ++files;
        const QByteArray bytes = readFile(path);
        for (const QByteArray& form : forms)
            EXPECT_FALSE(bytes.contains(form)) << path.toStdString();
    }
    // At least three files were read, so the scan cannot pass on an empty folder.
    EXPECT_GE(files, 3);
    EXPECT_TRUE(readFile(work.file("uninit.dll")).contains("provider:live/1000.ts"));
    for (const QByteArray& form : forms)
        EXPECT_FALSE(output.contains(form)) << output.toStdString();

    // Removed: the settings forget it and the Secret Service no longer holds it.
    ASSERT_FALSE(run(QStringLiteral(VISTRELO_BINARY), {"--remove-provider"}).isEmpty());
    EXPECT_FALSE(readFile(work.file("config/Vistrelo/Vistrelo.conf")).contains("[Provider]"));
    // Empty means secret-tool found nothing, or failed.
    EXPECT_TRUE(run(QStringLiteral("secret-tool"),
                    {"lookup", "server", "Vistrelo", "user", "provider viewer@" + provider.address()})
                    .isEmpty());
}

}  // namespace
}  // namespace vistrelo::test
