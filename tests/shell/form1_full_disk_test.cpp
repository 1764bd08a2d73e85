// The main window's files on a working folder whose filesystem has no room left: a write
// that cannot complete leaves the old file whole and says why.
#include "catalogue/favourite_marks.h"
#include "form1_fixture.h"
#include "support/full_filesystem.h"
#include "support/scoped_settings.h"

#include <QTest>

namespace vistrelo::test {
namespace {

namespace cat = vistrelo::catalogue;

// Exactly a page long: a line added to it needs a block the full filesystem does not have.
const QByteArray kMarks = [] {
    const QByteArray marks = "+\thttp://127.0.0.1:9/0\tC0\n-\thttp://127.0.0.1:9/2\tC2\n";
    QByteArray comment = "# Vistrelo favourites ";
    comment += QByteArray(4096 - marks.size() - comment.size() - 1, '.') + '\n';
    return comment + marks;
}();

class FullDiskWindow : public Form1Fixture {
protected:
    ScopedSettings settings;
    FullFilesystem disk{folder.path()};

    void SetUp() override
    {
        if (!disk.mounted())
            GTEST_SKIP() << disk.skipReason().toStdString();
        writeCatalogue(numberedCatalogue(3));
        QFile marks(QStringLiteral("favourites.txt"));
        ASSERT_TRUE(marks.open(QIODevice::WriteOnly));
        ASSERT_EQ(marks.write(kMarks), kMarks.size());
    }

    static QByteArray bytesOf(const QString& name)
    {
        QFile file(name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(FullDiskWindow, MarkingAFavouriteKeepsTheOldMarksAndSaysWhy)
{
    ASSERT_EQ(kMarks.size(), 4096);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    loadAndList();
    ASSERT_TRUE(disk.fill());

    // A channel the file names (a line added) and one it does not (the file written whole).
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        messages.shown.clear();
        emit form->lumoButtons_H1[static_cast<std::size_t>(button)]->Click();
        QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(bytesOf(QStringLiteral("favourites.txt")), kMarks);
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, "Unable to save your favourites. No space left on device");
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
    }
}

TEST_F(FullDiskWindow, ClosingKeepsTheSavedListAndSaysWhy)
{
    form->Form_Load();
    loadAndList();
    const QByteArray saved = catalogueBytes();
    ASSERT_TRUE(disk.fill());

    form->close();
    EXPECT_EQ(catalogueBytes(), saved);
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].text, "Unable to update your favorites. No space left on device");
    EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
}

}  // namespace
}  // namespace vistrelo::test
