/*
 * Checks where the program settles its working folder. Started from an installed prefix's bin,
 * enterWorkingFolder enters the user's data folder under XDG_DATA_HOME, fills it from the prefix's
 * share folder and returns its path; started from a build tree it stays put and creates nothing.
 * The fixture points XDG_DATA_HOME into the scratch folder and restores the old value after each
 * test.
 */
#include "shell/data_folder.h"
#include "support/message_recorder.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

// Parent folders are made first; the ASSERT inside returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as "<missing>", so the comparison fails with a readable value.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class WorkingFolder : public ::testing::Test {
protected:
    ScopedWorkingFolder folder;
    QByteArray previousDataHome = qgetenv("XDG_DATA_HOME");

    void SetUp() override { qputenv("XDG_DATA_HOME", folder.file("home/data").toUtf8()); }
    void TearDown() override { qputenv("XDG_DATA_HOME", previousDataHome); }
};

TEST_F(WorkingFolder, InstalledProgramWorksInTheUsersDataFolder)
{
    const QString prefix = folder.file("prefix");
    writeFile(prefix + "/share/vistrelo/progress_bar.gif", "GIF89a-v1");
    QDir().mkpath(prefix + "/bin");
    const QString data = folder.file("home/data/vistrelo");

    EXPECT_EQ(enterWorkingFolder(prefix + "/bin"), data);
    EXPECT_EQ(QDir::currentPath(), QDir(data).canonicalPath());
    EXPECT_EQ(readFile(data + "/progress_bar.gif"), "GIF89a-v1");

    // The user's list stays; a newer animation from a later install replaces the old one.
    writeFile(data + "/uninit.dll", "A`u``\r\n");
    writeFile(prefix + "/share/vistrelo/progress_bar.gif", "GIF89a-v2");
    // Moving back out of the data folder makes the second call start from the same place as a
    // fresh start.
    QDir::setCurrent(folder.path());
    EXPECT_EQ(enterWorkingFolder(prefix + "/bin"), data);
    EXPECT_EQ(readFile(data + "/progress_bar.gif"), "GIF89a-v2");
    EXPECT_EQ(readFile(data + "/uninit.dll"), "A`u``\r\n");
}

TEST_F(WorkingFolder, ProgramInABuildTreeStaysWhereItWasStarted)
{
    const QString before = QDir::currentPath();
    EXPECT_EQ(enterWorkingFolder(folder.file("build/src/app")), before);
    EXPECT_EQ(QDir::currentPath(), before);
    EXPECT_FALSE(QDir(folder.file("home/data/vistrelo")).exists());
}

}  // namespace
}  // namespace vistrelo::test
