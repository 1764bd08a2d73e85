// The list answer stored on a filesystem with no room left: the saved list stays whole and
// the update counts as failed.
#include "support/full_filesystem.h"
#include "update/list_download.h"

#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

TEST(ListAnswerOnFullDisk, KeepsTheSavedListWhole)
{
    FullFilesystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString path = disk.file(QStringLiteral("uninit.dll"));
    const QByteArray saved = "Saved;Land`http://127.0.0.1:9/s``\r\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(saved), saved.size());
    }
    ASSERT_TRUE(disk.fill());

    EXPECT_FALSE(update::writeListAnswer(path, "New;Land`http://127.0.0.1:9/n``"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), saved);
    // The list the file already holds needs no room: it is stored.
    EXPECT_TRUE(update::writeListAnswer(path, saved.chopped(2)));
}

}  // namespace
}  // namespace vistrelo::test
