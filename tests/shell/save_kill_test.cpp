// The program killed with SIGKILL while it writes the catalogue back: the file is always
// the whole previous catalogue or the whole new one, never part of one, never missing.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>

namespace vistrelo::test {
namespace {

// 2001 records (the whole table) of four fields with long names: about 4 MiB, as saved.
QByteArray bigCatalogue(char tag)
{
    QByteArrayList records;
    for (int i = 0; i < 2001; ++i)
        records << QByteArray(2000, tag) + QByteArray::number(i) + ";Land`http://127.0.0.1:9/" + tag
                       + QByteArray::number(i) + "``" + (i % 3 == 0 ? "1" : "");
    return records.join('}') + "\r\n";
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(SaveKilled, CatalogueIsAlwaysTheWholeOldOrNewOne)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QDir dir(work.path());
    for (const char* sub : {"a", "b", "out"})
        ASSERT_TRUE(dir.mkdir(sub));
    const QByteArray a = bigCatalogue('A');
    const QByteArray b = bigCatalogue('B');
    const QByteArray old = "Old`http://127.0.0.1:9/old``\r\n";
    ASSERT_TRUE(writeFile(dir.filePath("a/uninit.dll"), a));
    ASSERT_TRUE(writeFile(dir.filePath("b/uninit.dll"), b));
    const QString target = dir.filePath("out/uninit.dll");
    ASSERT_TRUE(writeFile(target, old));

    constexpr int kRuns = 40;
    int sawOld = 0, sawA = 0, sawB = 0, killedInSave = 0;
    qint64 saveMicros = 0, saves = 0;
    for (int run = 0; run < kRuns; ++run) {
        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QStringLiteral(CATALOGUE_SAVER),
                    {dir.filePath("a"), dir.filePath("b"), dir.filePath("out")});
        ASSERT_TRUE(saver.waitForStarted(10000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return saver.canReadLine() || saver.state() == QProcess::NotRunning; },
                                    30000));
        ASSERT_EQ(saver.readLine(), "ready\n");

        // Kills at moments spread over the first few saves (each some tens of ms).
        const auto delay = std::chrono::microseconds((run * 7919) % 250000);
        std::this_thread::sleep_for(delay);
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        ASSERT_TRUE(saver.waitForFinished(10000));
        ASSERT_EQ(saver.exitStatus(), QProcess::CrashExit) << "the saver ended on its own";

        const QList<QByteArray> lines = saver.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("end ")) {
                saveMicros += line.split(' ').value(2).chopped(2).toLongLong();
                ++saves;
            }
        }
        for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
            if (it->isEmpty())
                continue;
            if (it->startsWith("begin "))
                ++killedInSave;
            break;
        }

        const QByteArray now = readFile(target);
        if (now == old)
            ++sawOld;
        else if (now == a)
            ++sawA;
        else if (now == b)
            ++sawB;
        else
            ADD_FAILURE() << "run " << run << ": the catalogue is neither the old nor a new one whole ("
                          << now.size() << " bytes)";
    }

    const QStringList left = QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    std::printf("[ figures  ] %d kills: %d during a save; file old %d, A %d, B %d; %lld saves of %lld us on average;"
                " files left: %s\n",
                kRuns, killedInSave, sawOld, sawA, sawB, saves, saves ? saveMicros / saves : 0,
                qPrintable(left.join(u' ')));
    // The test means something only if kills landed inside saves.
    EXPECT_GT(killedInSave, kRuns / 4);
    EXPECT_GT(sawA + sawB, 0);
    // A killed save leaves no half-written file behind in the folder.
    EXPECT_EQ(left, QStringList({"uninit.dll"}));
}

}  // namespace
}  // namespace vistrelo::test
