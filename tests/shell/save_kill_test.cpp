// The program killed with SIGKILL while it writes the catalogue back: the file is always
// the whole previous catalogue or the whole new one, never part of one, never missing.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

    // Reads the saver's lines until one starts with `prefix`.
    QProcess saver;
    QList<QByteArray> lines;
    const auto readUntil = [&](const QByteArray& prefix) {
        const QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired()) {
            while (saver.canReadLine()) {
                lines << saver.readLine().trimmed();
                if (lines.last().startsWith(prefix))
                    return true;
            }
            if (saver.state() == QProcess::NotRunning)
                return false;
            saver.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
        return false;
    };
    const auto startSaver = [&] {
        lines.clear();
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.setReadChannel(QProcess::StandardOutput);
        saver.start(QStringLiteral(CATALOGUE_SAVER), {dir.filePath("a"), dir.filePath("b"), dir.filePath("out")});
        return saver.waitForStarted(10000) && readUntil("ready");
    };
    const auto killSaver = [&] {
        ::kill(static_cast<pid_t>(saver.processId()), SIGKILL);
        const bool killed = saver.waitForFinished(10000) && saver.exitStatus() == QProcess::CrashExit;
        for (const QByteArray& line : saver.readAllStandardOutput().split('\n'))
            lines << line.trimmed();
        lines.removeAll(QByteArray());
        return killed;
    };

    // Has the saver run save `n` to its end, or just begun it.
    const auto save = [&](int n, bool toEnd) {
        saver.write("g");
        return readUntil((toEnd ? "end " : "begin ") + QByteArray::number(n) + (toEnd ? " " : ""));
    };
    const auto micros = [](const QByteArray& endLine) { return endLine.split(' ').value(2).chopped(2).toLongLong(); };

    // A few whole saves first, to learn how long one takes on this machine and build.
    ASSERT_TRUE(startSaver());
    qint64 saveMicros = 0;
    for (int n = 0; n < 3; ++n) {
        ASSERT_TRUE(save(n, true));
        saveMicros = micros(lines.last());
    }
    ASSERT_TRUE(killSaver());
    ASSERT_EQ(readFile(target), a);

    constexpr int kRuns = 40;
    int unchanged = 0, replaced = 0, midSave = 0;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_TRUE(writeFile(target, old));
        ASSERT_TRUE(startSaver());
        // Killed inside the first, second or third save, at moments spread over it.
        const int k = run % 3;
        for (int n = 0; n < k; ++n) {
            ASSERT_TRUE(save(n, true));
            saveMicros = (3 * saveMicros + micros(lines.last())) / 4;
        }
        const QByteArray before = readFile(target);
        const QByteArray after = k % 2 == 0 ? a : b;
        ASSERT_TRUE(save(k, false));
        std::this_thread::sleep_for(std::chrono::microseconds(saveMicros * ((run * 37) % 100) / 100));
        ASSERT_TRUE(killSaver()) << "the saver ended on its own";
        if (lines.last().startsWith("begin "))
            ++midSave;

        const QByteArray now = readFile(target);
        if (now == before)
            ++unchanged;
        else if (now == after)
            ++replaced;
        else
            ADD_FAILURE() << "run " << run << ": the catalogue is neither the one before the save nor the one saved, "
                          << now.size() << " bytes";
    }

    const QStringList left = QDir(dir.filePath("out")).entryList(QDir::Files | QDir::Hidden | QDir::System);
    std::printf("[ figures  ] a save takes about %lld us; %d kills, %d before the save's end: file as before %d,"
                " as saved %d; files left: %s\n",
                static_cast<long long>(saveMicros), kRuns, midSave, unchanged, replaced, qPrintable(left.join(u' ')));
    // Kills landed inside saves, before and after the new file took the old one's place.
    EXPECT_GT(midSave, kRuns / 4);
    EXPECT_GT(unchanged, 0);
    EXPECT_GT(replaced, 0);
    // A killed save leaves no half-written file behind in the folder.
    EXPECT_EQ(left, QStringList({"uninit.dll"}));
}

}  // namespace
}  // namespace vistrelo::test
