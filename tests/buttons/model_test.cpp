/*
 * Unit tests for the button's property model with no real X input: defaults, signal order, range
 * checks, access keys, refused assignments and their design-time messages, option groups, custom
 * shapes, cursors, fonts, hover-colour locks and drawing delays. UserMode decides the mode: true
 * is run time, where refusals stay silent, and false is design time, where a message is recorded.
 * Messages are caught by the fixture's recorder, and the probe reads internal state such as flags,
 * sizes and redraw counts.
 */
#include "button_fixture.h"
#include "buttons/option_group.h"
#include "support/twips.h"

#include <QMetaMethod>
#include <QSignalSpy>
#include <QTest>
#include <functional>

namespace vistrelo::test {
namespace {

using Model = ButtonFixture;

TEST_F(Model, NewButtonHasTheDocumentedDefaults)
{
    EXPECT_EQ(button->ButtonStyle(), ButtonStyle::Classic);
    EXPECT_EQ(button->Mode(), ButtonMode::Command);
    EXPECT_EQ(button->CaptionAlign(), 2);
    EXPECT_EQ(button->ButtonShape(), ButtonShape::Rectangle);
    EXPECT_TRUE(button->ShowFocusRect());
    EXPECT_FALSE(button->Value());
    EXPECT_EQ(button->PictureSize(), 0);
    EXPECT_EQ(button->ForeColor(), buttons::kSystemButtonText);
    EXPECT_EQ(button->BackColor(), buttons::kSystemButtonFace);
    EXPECT_EQ(button->GradientColor(), buttons::kSystemButtonFace);
    EXPECT_EQ(button->HoverForeColor(), buttons::kSystemButtonText);
    EXPECT_EQ(button->HoverBackColor(), buttons::kSystemButtonFace);
    EXPECT_EQ(button->HoverColorLocks(), 0);
    EXPECT_TRUE(button->UserMode());
    EXPECT_TRUE(button->Enabled());
}

// Only methods from methodOffset onwards are walked, which leaves out QWidget's inherited signals,
// and signals not in the list, such as PropertyChanged, are filtered out; comparing the whole list
// checks both that each is present and their declaration order.
TEST_F(Model, EventsAreDeclaredInTheirOrder)
{
    const QStringList expected = {"MouseDown", "MouseUp",       "MouseMove", "KeyDown", "KeyPress",
                                  "KeyUp",     "MouseOnButton", "Click",     "DoubleClick"};
    QStringList declared;
    const QMetaObject& meta = lumoButtons_H::staticMetaObject;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i) {
        const QMetaMethod m = meta.method(i);
        if (m.methodType() == QMetaMethod::Signal && expected.contains(QString::fromLatin1(m.name())))
            declared << QString::fromLatin1(m.name());
    }
    EXPECT_EQ(declared, expected);
}

TEST_F(Model, OutOfRangeEnumerationsAreIgnored)
{
    // Each probe assigns a value one step past the valid range, or below it for Mode, and reads
    // the property back; the property should still hold its default.
    const std::pair<const char*, std::function<int()>> probes[] = {
        {"ButtonStyle", [&] { button->setButtonStyle(ButtonStyle(8)); return int(button->ButtonStyle()); }},
        {"Mode", [&] { button->setMode(ButtonMode(-1)); return int(button->Mode()); }},
        {"CaptionAlign", [&] { button->setCaptionAlign(3); return button->CaptionAlign(); }},
        {"CaptionStyle", [&] { button->setCaptionStyle(buttons::CaptionEffect(3)); return int(button->CaptionStyle()); }},
        {"CustomClick", [&] { button->setCustomClick(ClickMove(9)); return int(button->CustomClick()); }},
        {"ButtonShape", [&] { button->setButtonShape(ButtonShape(9)); return int(button->ButtonShape()); }},
        {"PictureAlign", [&] { button->setPictureAlign(buttons::PicturePlace(6)); return int(button->PictureAlign()); }},
        {"PictureSize", [&] { button->setPictureSize(5); return button->PictureSize(); }},
        {"GradientMode", [&] { button->setGradientMode(5); return button->GradientMode(); }},
    };
    // These values follow the order of the probes above, so both lists must change together.
    const int defaults[] = {0, 0, 2, 0, 0, 0, 0, 0, 0};
    int i = 0;
    for (const auto& [name, run] : probes)
        EXPECT_EQ(run(), defaults[i++]) << name;
    EXPECT_EQ(probe().imgSize(), 16) << "the getter settles an unset size at 16";
    button->setHoverColorLocks(7);
    EXPECT_EQ(button->HoverColorLocks(), 7) << "the only property without a range check";
    // No message is expected because a new button is in user mode, where a rejected value is
    // dropped silently.
    EXPECT_TRUE(messages.shown.isEmpty());
}

// PictureSize is an index; index 3 is stored as 40 pixels, and the out-of-range index 5 leaves the
// pixel size at 40.
TEST_F(Model, PictureSizeStoresPixels)
{
    button->setPictureSize(3);
    EXPECT_EQ(probe().imgSize(), 40);
    EXPECT_EQ(button->PictureSize(), 3);
    button->setPictureSize(5);
    EXPECT_EQ(probe().imgSize(), 40);
}

TEST_F(Model, AccessKeyIsTheCharacterAfterTheLastMarker)
{
    struct Step {
        const char* caption;
        const char* key;
    };
    // Applied in order: a caption without a marker keeps the previous key.
    const Step steps[] = {
        {"&Play", "P"},         {"Stop", "P"},       {"Play&", ""},      {"&Go", "G"},
        {"Tom && Jerry", "G"},  {"Save && E&xit", "x"}, {"&First &Second", "S"},
    };
    for (const Step& s : steps) {
        button->setCaption(QString::fromUtf8(s.caption));
        EXPECT_EQ(button->AccessKeys(), QString::fromUtf8(s.key)) << s.caption;
    }
}

TEST_F(Model, AccessKeyClicksTheButton)
{
    container->show();
    container->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(container.get()));
    button->setCaption(QStringLiteral("&Play"));
    QSignalSpy clicks(button, &lumoButtons_H::Click);
    // The key goes to the container, not the button, so the access key is found at window level.
    QTest::keyClick(container.get(), Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(probe().lastButton(), 1);
}

// A refused assignment: `prepare` sets the scene, `assign` tries the change, `unchanged`
// tells whether the property kept its value.
struct Refusal {
    const char* name;
    std::function<void(lumoButtons_H&)> prepare;
    std::function<void(lumoButtons_H&)> assign;
    std::function<bool(const lumoButtons_H&)> unchanged;
    QString message;
};

// Five refusals; each is run at design time and at run time. Icons do not count as bitmaps for
// custom shapes, a shaped button keeps PictureSize 4, and a picture above the caption keeps the
// caption centred (2).
const Refusal kRefusals[] = {
    {"ValueOnCommandButton", [](lumoButtons_H&) {}, [](lumoButtons_H& b) { b.setValue(true); },
     [](const lumoButtons_H& b) { return !b.Value(); },
     QStringLiteral("This property is not applicable for command button modes.")},
    {"CustomShapeWithoutPicture", [](lumoButtons_H&) {}, [](lumoButtons_H& b) { b.setButtonShape(ButtonShape::PictureOutlined); },
     [](const lumoButtons_H& b) { return b.ButtonShape() == ButtonShape::Rectangle; },
     QStringLiteral("The Picture Property must be assigned first and must be a bitmap or JPEG.")},
    {"CustomShapeWithIcon", [](lumoButtons_H& b) { b.setPicture(iconPicture()); },
     [](lumoButtons_H& b) { b.setButtonShape(ButtonShape::PictureShaded); }, [](const lumoButtons_H& b) { return b.ButtonShape() == ButtonShape::Rectangle; },
     QStringLiteral("The Picture Property must be assigned first and must be a bitmap or JPEG.")},
    {"PictureSizeOnShapedButton",
     [](lumoButtons_H& b) {
         b.setPicture(framedBitmap(QSize(20, 20), QRect(5, 5, 10, 10)));
         b.setButtonShape(ButtonShape::PictureOutlined);
     },
     [](lumoButtons_H& b) { b.setPictureSize(2); }, [](const lumoButtons_H& b) { return b.PictureSize() == 4; },
     QStringLiteral("The picture size cannot be changed for Shaped buttons")},
    {"CaptionAlignWithStackedPicture",
     [](lumoButtons_H& b) {
         b.setPicture(framedBitmap(QSize(16, 16), QRect(4, 4, 8, 8)));
         b.setPictureAlign(buttons::PicturePlace::AboveCaption);
     },
     [](lumoButtons_H& b) { b.setCaptionAlign(0); }, [](const lumoButtons_H& b) { return b.CaptionAlign() == 2; },
     QStringLiteral("When button images are aligned top/bottom center, \nbutton captions can only be center aligned")},
};

// The tuple's bool is true for design time and is turned into UserMode false below.
class RefusedAssignment : public ButtonFixture, public ::testing::WithParamInterface<std::tuple<Refusal, bool>> {};

TEST_P(RefusedAssignment, KeepsThePropertyAndTellsOnlyADesigner)
{
    const auto& [refusal, designTime] = GetParam();
    refusal.prepare(*button);
    button->setUserMode(!designTime);
    // Clearing the recorder after prepare makes sure that only the message from the assignment is
    // counted.
    messages.shown.clear();
    refusal.assign(*button);
    EXPECT_TRUE(refusal.unchanged(*button));
    if (designTime) {
        ASSERT_EQ(messages.shown.size(), 1);
        EXPECT_EQ(messages.shown[0].text, refusal.message);
        EXPECT_EQ(messages.shown[0].icon, MessageIcon::Information);
        EXPECT_EQ(messages.shown[0].title, "Vistrelo");
    } else {
        EXPECT_TRUE(messages.shown.isEmpty());
    }
}

// Combine builds every refusal with both bool values, giving ten tests whose names end in
// AtDesignTime or AtRunTime.
INSTANTIATE_TEST_SUITE_P(Refusals, RefusedAssignment,
                         ::testing::Combine(::testing::ValuesIn(kRefusals), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "AtDesignTime" : "AtRunTime");
                         });

// The value is kept even on a rectangle; at design time only an informational hint is shown.
TEST_F(Model, CustomClickOnARectangleIsStoredWithADesignTimeHint)
{
    button->setUserMode(false);
    button->setCustomClick(ClickMove::DownRight);
    EXPECT_EQ(button->CustomClick(), ClickMove::DownRight);
    EXPECT_EQ(shownTexts(),
              QStringList{"This property has no effect unless the Button Shape is a custom shape."});
}

// Only true is refused on a command button; false is stored, raises one PropertyChanged and shows
// nothing.
TEST_F(Model, ValueFalseOnACommandButtonIsStored)
{
    QSignalSpy notes(button, &lumoButtons_H::PropertyChanged);
    button->setValue(false);
    EXPECT_FALSE(button->Value());
    EXPECT_EQ(notes.count(), 1);
    EXPECT_TRUE(messages.shown.isEmpty());
}

TEST_F(Model, LeavingCheckBoxModeUnchecks)
{
    button->setMode(ButtonMode::CheckBox);
    button->setValue(true);
    button->setMode(ButtonMode::Command);
    EXPECT_FALSE(button->Value());
    EXPECT_EQ(button->Mode(), ButtonMode::Command);
}

// The button is checked as a CheckBox first, so entering option mode with Value already true must
// clear the other checked options that share its parent. elsewhere sits in another parent widget
// and keeps its check. The group has three members, with slots numbered from 1 in the order
// buttons joined, so the button that joined last is in slot 3.
TEST_F(Model, EnteringOptionModeCheckedUnchecksTheOthersOfItsContainerOnly)
{
    auto* a = makeButton(QSize(60, 20));
    auto* b = makeButton(QSize(60, 20));
    QWidget otherFrame(container.get());
    auto* elsewhere = makeButton(QSize(60, 20), &otherFrame);
    for (auto* option : {a, b, elsewhere})
        option->setMode(ButtonMode::OptionButton);
    a->setValue(true);
    elsewhere->setValue(true);

    button->setMode(ButtonMode::CheckBox);
    button->setValue(true);
    button->setMode(ButtonMode::OptionButton);
    EXPECT_TRUE(button->Value());
    EXPECT_FALSE(a->Value());
    EXPECT_FALSE(b->Value());
    EXPECT_TRUE(elsewhere->Value()) << "another container is another group";

    auto* group = buttons::OptionGroup::of(container.get());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->count(), 3);
    EXPECT_EQ(group->at(3), button);
}

// The button took slot 1, so its leaving moves a down to 1 and b down to 2. Deleting b and then
// taking a out of option mode empties the group, after which the container has no group.
TEST_F(Model, CheckingAnOptionClearsItsGroupAndLeavingMovesSlotsDown)
{
    auto* a = makeButton(QSize(60, 20));
    auto* b = makeButton(QSize(60, 20));
    button->setMode(ButtonMode::OptionButton);
    a->setMode(ButtonMode::OptionButton);
    b->setMode(ButtonMode::OptionButton);
    button->setValue(true);
    a->setValue(true);
    EXPECT_FALSE(button->Value());
    EXPECT_TRUE(a->Value());

    auto* group = buttons::OptionGroup::of(container.get());
    button->setMode(ButtonMode::Command);
    ASSERT_EQ(group->count(), 2);
    EXPECT_EQ(group->at(1), a);
    EXPECT_EQ(group->at(2), b);
    delete b;  // a destroyed member leaves its group
    EXPECT_EQ(group->count(), 1);
    a->setMode(ButtonMode::CheckBox);
    EXPECT_EQ(buttons::OptionGroup::of(container.get()), nullptr) << "the last one out removes the group";
}

// Choosing a custom shape forces PictureSize to 4 and CaptionAlign to centred (2), and a later
// setPictureSize is refused silently at run time.
TEST_F(Model, CustomShapeNeedsABitmapAndFixesPictureSizeAndAlignment)
{
    button->setCaptionAlign(0);
    button->setPicture(framedBitmap(QSize(40, 20), QRect(4, 4, 30, 12)));
    button->setButtonShape(ButtonShape::PictureOutlined);
    EXPECT_EQ(button->ButtonShape(), ButtonShape::PictureOutlined);
    EXPECT_EQ(button->PictureSize(), 4);
    EXPECT_EQ(button->CaptionAlign(), 2);
    button->setPictureSize(2);
    EXPECT_EQ(button->PictureSize(), 4);

    button->setPicture(Picture());
    EXPECT_EQ(button->ButtonShape(), ButtonShape::Rectangle) << "no picture, no custom shape";
}

TEST_F(Model, IconOnACustomShapeTurnsItRectangularWithADesignTimeNote)
{
    button->setPicture(framedBitmap(QSize(40, 20), QRect(4, 4, 30, 12)));
    button->setButtonShape(ButtonShape::PictureShaded);
    button->setUserMode(false);
    button->setPicture(iconPicture());
    EXPECT_EQ(button->ButtonShape(), ButtonShape::Rectangle);
    EXPECT_EQ(shownTexts(), QStringList{"Icons cannot be used for custom buttons. Only use bitmaps or JPEGs.\n"
                                        "Button was changed to Rectangular shaped."});
}

// An icon as MouseIcon selects custom pointer 99 with a bitmap cursor, and pointer 11 gives the
// wait cursor. At design time a plain bitmap is refused with a message and the earlier icon stays.
TEST_F(Model, MouseIconTakesIconsAndSwitchesToTheCustomPointer)
{
    button->setMouseIcon(iconPicture());
    EXPECT_EQ(button->MousePointer(), 99);
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
    button->setMousePointer(11);
    EXPECT_EQ(button->cursor().shape(), Qt::WaitCursor);

    button->setUserMode(false);
    button->setMouseIcon(framedBitmap(QSize(8, 8), QRect(2, 2, 4, 4)));
    ASSERT_EQ(messages.shown.size(), 1);
    EXPECT_EQ(messages.shown[0].title, "Select .ico Or .cur Files Only");
    EXPECT_EQ(messages.shown[0].text, "Invalid picture");
    EXPECT_TRUE(button->MouseIcon().isIcon()) << "a refused image changes nothing";
}

// At design time, turning the focus rectangle off only shows a note and the default look stays; at
// run time the same assignment removes the look.
TEST_F(Model, ShowFocusRectEndsTheDefaultLookOnlyAtRunTime)
{
    button->setDisplayAsDefault(true);
    ASSERT_TRUE(probe().stateFlags() & LumoProbe::kDefaultLook);

    button->setUserMode(false);
    button->setShowFocusRect(false);
    EXPECT_TRUE(probe().stateFlags() & LumoProbe::kDefaultLook);
    EXPECT_EQ(shownTexts(), QStringList{"The focus rectangle may appear on default buttons ONLY while in design "
                                        "mode, \nbut will not appear when the form is running."});

    button->setUserMode(true);
    button->setShowFocusRect(false);
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kDefaultLook);
}

// With the focus rectangle off, DisplayAsDefault gives no default look at run time. After
// switching to design time, AmbientChanged makes the button read the setting again, and the look
// appears.
TEST_F(Model, DefaultLookNeedsShowFocusRectAtRunTime)
{
    button->setShowFocusRect(false);
    button->setDisplayAsDefault(true);
    EXPECT_FALSE(probe().stateFlags() & LumoProbe::kDefaultLook);
    button->setUserMode(false);
    button->AmbientChanged(QStringLiteral("DisplayAsDefault"));
    EXPECT_TRUE(probe().stateFlags() & LumoProbe::kDefaultLook);
}

TEST_F(Model, FontStyleSetsAndReadsTheAttributeBits)
{
    // Bit 2 gives bold and bit 8 gives underline, so 2 | 8 reads back as 10 with italic off; the
    // later assignment of 4 replaces the earlier bits instead of adding to them.
    button->setFontStyle(2 | 8);
    EXPECT_TRUE(button->Font().bold());
    EXPECT_FALSE(button->Font().italic());
    EXPECT_TRUE(button->Font().underline());
    EXPECT_EQ(button->FontStyle(), 10);
    button->setFontStyle(4);
    EXPECT_EQ(button->FontStyle(), 4);
}

TEST_F(Model, CaptionFontFollowsTheFontInPixels)
{
    // At 96 DPI a pixel is 15 twips, and 8.25 pt × 96 / 72 = 11 pixels; at other resolutions the
    // expected size would differ, so the test skips.
    if (vistrelo::twipsPerPixel(button) != 15.0)
        GTEST_SKIP() << "needs 96 DPI";
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(8.25);
    button->setFont(font);
    EXPECT_EQ(probe().backBuffer().font().pixelSize(), 11);
    EXPECT_EQ(probe().backBuffer().font().family(), "Arial");
}

// --- Hover-colour locks ---

TEST_F(Model, LockedHoverColoursFollowTheirSources)
{
    button->setForeColor(0x0000FF);
    button->setBackColor(0x00FF00);
    EXPECT_EQ(button->HoverForeColor(), 0x0000FF);
    EXPECT_EQ(button->HoverBackColor(), 0x00FF00);
    EXPECT_EQ(button->HoverColorLocks(), 0);
}

TEST_F(Model, DistinctHoverBackColourReleasesTheBackLock)
{
    // A hover back colour that differs from its source sets lock value 1; a different hover fore
    // colour sets 2, and both together give 3.
    button->setHoverBackColor(0x123456);
    EXPECT_EQ(button->HoverColorLocks(), 1);
    button->setBackColor(0x00FF00);
    EXPECT_EQ(button->HoverBackColor(), 0x123456);
    button->setForeColor(0x0000FF);
    EXPECT_EQ(button->HoverForeColor(), 0x0000FF) << "the fore lock still holds";
}

TEST_F(Model, DistinctHoverForeColourReleasesTheForeLock)
{
    button->setHoverForeColor(0x123456);
    EXPECT_EQ(button->HoverColorLocks(), 2);
    button->setForeColor(0x00FF00);
    EXPECT_EQ(button->HoverForeColor(), 0x123456);
    button->setHoverBackColor(0x654321);
    EXPECT_EQ(button->HoverColorLocks(), 3);
}

TEST_F(Model, WithAGradientTheBackLockFollowsTheGradientColour)
{
    button->setGradientColor(0x0000FF);
    button->setGradientMode(1);
    EXPECT_EQ(button->HoverBackColor(), 0x0000FF);
    button->setGradientColor(0x00FFFF);
    EXPECT_EQ(button->HoverBackColor(), 0x00FFFF);
    // The back colour's source is the gradient colour while a gradient is on.
    button->setBackColor(0x00FF00);
    EXPECT_EQ(button->HoverBackColor(), 0x00FFFF);
}

TEST_F(Model, AssigningLocksReappliesThem)
{
    button->setHoverForeColor(0x111111);
    button->setHoverBackColor(0x222222);
    ASSERT_EQ(button->HoverColorLocks(), 3);
    // Setting the locks to 0 locks both hover colours again and copies the current sources, which
    // here are still the system defaults.
    button->setHoverColorLocks(0);
    EXPECT_EQ(button->HoverForeColor(), buttons::kSystemButtonText);
    EXPECT_EQ(button->HoverBackColor(), buttons::kSystemButtonFace);
}

TEST_F(Model, ResetDefaultColorsActsOnlyAtDesignTime)
{
    button->setBackColor(0x00FF00);
    button->setForeColor(0x0000FF);
    // At run time the reset does nothing, and the property always reads back false because it acts
    // as a one-shot command.
    button->setResetDefaultColors(true);
    EXPECT_EQ(button->BackColor(), 0x00FF00);
    EXPECT_FALSE(button->ResetDefaultColors());

    button->setUserMode(false);
    // A gradient mode is set first so that the design-time reset can be seen clearing it back to
    // 0.
    button->setGradientMode(2);
    button->setResetDefaultColors(true);
    EXPECT_EQ(button->BackColor(), buttons::kSystemButtonFace);
    EXPECT_EQ(button->ForeColor(), buttons::kSystemButtonText);
    EXPECT_EQ(button->GradientMode(), 0);
    EXPECT_EQ(button->HoverBackColor(), buttons::kSystemButtonFace);
    EXPECT_FALSE(button->ResetDefaultColors());
}

// --- Drawing delays ---

TEST_F(Model, DelayDrawingHoldsEveryRedrawUntilItEnds)
{
    const QImage before = probe().surface();
    const int redraws = probe().redrawCount();
    // While drawing is delayed, neither the redraw count nor the surface may change, whatever the
    // number of property changes.
    button->DelayDrawing(true);
    button->setBackColor(0x0000FF);
    button->setCaption(QStringLiteral("Changed"));
    button->setCaptionAlign(0);
    button->setGradientMode(0);
    EXPECT_EQ(probe().redrawCount(), redraws);
    EXPECT_EQ(probe().surface(), before);

    // Ending the delay draws once to apply all the held changes, not once per change, which is why
    // the count rises by exactly 1.
    button->DelayDrawing(false);
    EXPECT_EQ(probe().redrawCount(), redraws + 1);
    EXPECT_EQ(pixelAt(probe().surface(), 90, 15), 0x0000FF);
}

TEST_F(Model, RefreshEndsADelay)
{
    button->DelayDrawing(true);
    button->setBackColor(0x00FF00);
    const int redraws = probe().redrawCount();
    // Refresh both ends the delay and redraws once, so no separate DelayDrawing(false) call is
    // needed.
    button->Refresh();
    EXPECT_FALSE(probe().drawingDelayed());
    EXPECT_EQ(probe().redrawCount(), redraws + 1);
}

}  // namespace
}  // namespace vistrelo::test
