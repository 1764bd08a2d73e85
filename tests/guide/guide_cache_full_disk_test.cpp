// The guide cache's record of a fetch, written on a filesystem with no room left: the
// record written before stays whole.
#include "guide/guide_download.h"
#include "support/full_filesystem.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

TEST(GuideCacheOnFullDisk, KeepsTheMetadataWrittenBefore)
{
    FullFilesystem disk;
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    guide::CacheEntry entry = guide::cacheEntryFor(disk.path(), QUrl(QStringLiteral("http://127.0.0.1:9/g.xml")));
    entry.etag = "\"first\"";
    entry.checkedAt = QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC);
    ASSERT_TRUE(entry.saveMeta());
    ASSERT_TRUE(disk.fill());

    entry.etag = "\"second\"";
    entry.checkedAt = entry.checkedAt.addSecs(3600);
    EXPECT_FALSE(entry.saveMeta());
    const guide::CacheEntry read = guide::cacheEntryFor(disk.path(), QUrl(QStringLiteral("http://127.0.0.1:9/g.xml")));
    EXPECT_EQ(read.etag, "\"first\"");
    EXPECT_EQ(read.checkedAt, QDateTime(QDate(2026, 12, 1), QTime(10, 0), Qt::UTC));
}

}  // namespace
}  // namespace vistrelo::test
