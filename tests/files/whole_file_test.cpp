// Files written whole or not at all, on a real filesystem that has no room left: the old
// file stays, the failure says why, and no scratch file is left taking space.
#include "files/whole_file.h"
#include "support/full_filesystem.h"

#include <QDir>
#include <QSaveFile>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

const QByteArray kOldText = "the old file, whole\r\n";

class WholeFileOnFullDisk : public ::testing::Test {
protected:
    FullFilesystem disk;
    QString path = disk.file(QStringLiteral("kept.txt"));

    void SetUp() override
    {
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        ASSERT_EQ(old.write(kOldText), kOldText.size());
        old.close();
        ASSERT_TRUE(disk.fill());
    }

    QByteArray contents() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    QStringList namesLeft() const
    {
        return QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// Under Qt's write buffer (the silent case) and past it (the write itself fails).
const qsizetype kSizes[] = {1, 124, 16 * 1024 - 1, 64 * 1024};

TEST_F(WholeFileOnFullDisk, ReplaceKeepsTheOldFileAndSaysWhy)
{
    for (const qsizetype size : kSizes) {
        SCOPED_TRACE(size);
        QString error;
        EXPECT_FALSE(files::replaceFileWith(path, QByteArray(size, 'n'), &error));
        EXPECT_EQ(error, "No space left on device");
        EXPECT_EQ(contents(), kOldText);
        EXPECT_EQ(namesLeft(), QStringList({".filler", "kept.txt"}));
    }
}

TEST_F(WholeFileOnFullDisk, CommitOfAFileWrittenPieceByPieceKeepsTheOldFile)
{
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 10; ++i)
        file.write("a line of a small file\n");
    QString error;
    EXPECT_FALSE(files::commitWhole(file, &error));
    EXPECT_EQ(error, "No space left on device");
    EXPECT_EQ(contents(), kOldText);
    EXPECT_EQ(namesLeft(), QStringList({".filler", "kept.txt"}));
}

TEST(WholeFile, ReplacesAndCreatesWhereThereIsRoom)
{
    FullFilesystem disk;  // not filled; a plain temporary folder where none can be mounted
    const QString path = disk.file(QStringLiteral("new.txt"));
    for (const QByteArray& text : {QByteArray("first\n"), QByteArray(100000, 's'), QByteArray()}) {
        QString error;
        ASSERT_TRUE(files::replaceFileWith(path, text, &error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), text);
    }
    EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"new.txt"}));
}

TEST(WholeFile, PartsAreWrittenAndComparedInTurn)
{
    FullFilesystem disk;
    const QString path = disk.file(QStringLiteral("parts.txt"));
    const QByteArray body(70000, 'b');
    ASSERT_TRUE(files::replaceFileWith(path, {QByteArrayView("head;"), body, QByteArrayView(), QByteArrayView("\r\n")}));
    EXPECT_TRUE(files::fileHolds(path, {QByteArrayView("head;") , body, QByteArrayView("\r\n")}));
    EXPECT_TRUE(files::fileHolds(path, {QByteArray("head;" + body + "\r\n")}));
    EXPECT_FALSE(files::fileHolds(path, {QByteArrayView("head;"), body}));  // one part short
    EXPECT_FALSE(files::fileHolds(path, {QByteArrayView("head:"), body, QByteArrayView("\r\n")}));  // a byte off
    EXPECT_FALSE(files::fileHolds(disk.file(QStringLiteral("missing.txt")), {QByteArrayView()}));
    ASSERT_TRUE(files::replaceFileWith(path, QByteArrayView()));
    EXPECT_TRUE(files::fileHolds(path, {QByteArrayView()}));
}

TEST(WholeFile, AFolderThatCannotBeWrittenSaysWhy)
{
    QString error;
    EXPECT_FALSE(files::replaceFileWith(QStringLiteral("/proc/no-such-folder/x"), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace vistrelo::test
