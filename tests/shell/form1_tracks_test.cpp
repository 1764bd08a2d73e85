// The picture's keys and menu in the main window: letters typed on the picture choose
// tracks, letters typed in the channel column search.
#include "form1_fixture.h"
#include "playback/player.h"
#include "shell/search_panel.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>

namespace vistrelo::test {
namespace {

// Shows and activates the window before loading, so that key clicks sent to the window handle land
// in an active window; then lists a numbered catalogue of 20 entries.
class Form1PictureKeys : public Form1Fixture {
protected:
    void SetUp() override
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        writeCatalogue(numberedCatalogue(20));
        loadAndList();
    }

    // Sends the key to the window's handle rather than to a widget, so it travels as a real press
    // would and reaches whichever widget holds the focus, or the window itself when none does.
    void typeOnWindow(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->windowHandle(), k, modifiers);
    }
};

TEST_F(Form1PictureKeys, LettersOnThePictureChooseTracksAndInTheColumnSearch)
{
    Player* picture = form->ShockwaveFlash1;
    QTest::mouseClick(picture, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), picture);
    // With the focus on the picture, the letter changes the audio track, and the picture's note
    // reports it, instead of opening the search.
    typeOnWindow(Qt::Key_A);
    EXPECT_EQ(picture->note(), "Audio: none");
    EXPECT_FALSE(form->search().active());

    // Where no control holds the focus, as in full screen.
    form->setFocus();
    typeOnWindow(Qt::Key_S);
    EXPECT_EQ(picture->note(), "Subtitles: none");

    // A channel button holds the focus, so Shift+S opens the search with the letter typed in,
    // compared upper-cased. The picture's note keeps the text from the earlier S.
    form->lumoButtons_H1[0]->setFocus();
    typeOnWindow(Qt::Key_S, Qt::ShiftModifier);
    EXPECT_TRUE(form->search().active());
    EXPECT_EQ(form->search().field()->text().toUpper(), "S");
    EXPECT_EQ(picture->note(), "Subtitles: none");
}

TEST_F(Form1PictureKeys, ARightClickOnThePictureOpensItsMenu)
{
    Player* picture = form->ShockwaveFlash1;
    // Sent straight to the picture with the local and global positions of its centre, so the menu
    // opens there without a real mouse.
    QContextMenuEvent click(QContextMenuEvent::Mouse, picture->rect().center(), picture->mapToGlobal(picture->rect().center()));
    QApplication::sendEvent(picture, &click);
    auto* menu = picture->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    // Waits until the menu is visible rather than assuming that sending the event showed it at
    // once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }));
    QStringList entries;
    for (const QAction* action : menu->actions())
        entries << action->text();
    // The empty entry is the separator, whose action has no text.
    EXPECT_EQ(entries, QStringList({"Audio", "Subtitles", "Aspect ratio", "Deinterlace", "", "Take a picture",
                                    "Stream information\u2026"}));
    menu->close();
}

}  // namespace
}  // namespace vistrelo::test
