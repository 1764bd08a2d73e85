// Favourites made visible: Ctrl+D says what it did over the picture, and each channel
// button that shows a favourite carries a small star at its right edge.
#include "form1_fixture.h"
#include "playback/player.h"
#include "support/scoped_settings.h"
#include "support/wait.h"

#include <QTest>

namespace vistrelo::test {
namespace {

class FavouriteStar : public Form1Fixture {
protected:
    ScopedSettings settings;

    void SetUp() override
    {
        writeCatalogue(numberedCatalogue(20));
        form->Form_Load();
        form->Timer7->stop();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        form->activateWindow();
        loadAndList();
    }

    // The buttons whose star shows, by the channel name they show.
    QStringList starred() const
    {
        QStringList names;
        for (auto* button : form->lumoButtons_H1) {
            for (const QLabel* star : button->findChildren<QLabel*>()) {
                if (star->isVisible())
                    names << button->Caption();
            }
        }
        return names;
    }

    void ctrlD() { QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier); }
};

TEST_F(FavouriteStar, CtrlDSaysWhatItDidAndTheButtonCarriesAStar)
{
    emit form->lumoButtons_H1[2]->Click();
    ASSERT_TRUE(form->channels().playing().valid());
    EXPECT_EQ(starred(), QStringList());

    ctrlD();
    EXPECT_EQ(form->ShockwaveFlash1->note(), "Added to favourites");
    EXPECT_EQ(starred(), QStringList{"C2"});
    // At the right edge, inside the button, clear of the caption's start.
    const lumoButtons_H* button = form->lumoButtons_H1[2];
    const QLabel* star = button->findChild<QLabel*>();
    ASSERT_NE(star, nullptr);
    EXPECT_TRUE(button->rect().contains(star->geometry()));
    EXPECT_GT(star->geometry().left(), button->width() * 3 / 4);
    EXPECT_LT(button->width() - 1 - star->geometry().right(), 10);

    // The star goes with the channel, not the button: paging on, another channel shows there.
    form->VScroll1->setValue(7);
    EXPECT_EQ(starred(), QStringList());
    form->VScroll1->setValue(0);
    EXPECT_EQ(starred(), QStringList{"C2"});

    // Another channel marked: its button gets a star too.
    emit form->lumoButtons_H1[5]->Click();
    ctrlD();
    EXPECT_EQ(starred(), QStringList({"C2", "C5"}));

    ctrlD();
    EXPECT_EQ(form->ShockwaveFlash1->note(), "Removed from favourites");
    EXPECT_EQ(starred(), QStringList{"C2"});
}

}  // namespace
}  // namespace vistrelo::test
