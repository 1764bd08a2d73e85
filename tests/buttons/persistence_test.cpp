/*
 * Checks how a button is saved with WriteProperties into a PropertyBag and how loadButton or
 * ReadProperties brings it back. The tests pin which keys are written and in what order, that
 * values equal to a default are left out, and that a round trip restores the property along with
 * the values that follow it, such as hover colours that track the back and fore colours. Loading
 * is also checked against case-varied keys, spelled values, out-of-range enumerations, missing
 * pairs, the form's colour and option groups, and it must leave no drawing pending.
 */
#include "button_fixture.h"

#include <QFont>
#include <functional>
#include <optional>

namespace vistrelo::test {
namespace {

using buttons::toLong;
using Persistence = ButtonFixture;

// Each call writes into a fresh bag, so the keys seen are only the ones this save produced.
PropertyBag saved(const lumoButtons_H& b)
{
    PropertyBag bag;
    b.WriteProperties(bag);
    return bag;
}

TEST_F(Persistence, NewButtonSavesOnlyThePairsWithoutADefault)
{
    // The picture size starts at its default of 16 pixels, so it is left out.
    const PropertyBag bag = saved(*button);
    // Font, Mode, Value and cBack are written even at their starting values, the way PropertyBag
    // writes a pair given no default.
    EXPECT_EQ(bag.keys(), (QStringList{"Font", "Mode", "Value", "cBack"}));
    EXPECT_EQ(toLong(bag.ReadProperty(QStringLiteral("cBack"))), buttons::kSystemButtonFace)
        << "the button-face system colour, not its RGB";
}

TEST_F(Persistence, PairsAreSavedInTheirFixedOrder)
{
    button->setCaption(QStringLiteral("&Play"));
    button->setButtonStyle(ButtonStyle::RoundedBevel);
    button->setButtonShape(ButtonShape::SlantedRight);
    // Picture size 1 and pointer 3 are not starting values, so ImgSize and mPointer show up in the
    // list.
    button->setCaptionAlign(0);  // after the shape, which centres the caption
    button->setForeColor(0x0000FF);
    button->setHoverForeColor(0x00FF00);
    button->setHoverBackColor(0xFF0000);
    button->setShowFocusRect(false);
    button->setGradientColor(0x123456);
    button->setGradientMode(3);
    button->setCaptionStyle(buttons::CaptionEffect::Embossed);
    button->setMode(ButtonMode::CheckBox);
    button->setCustomClick(ClickMove::DownRight);
    button->setPictureAlign(buttons::PicturePlace::Right);
    button->setPicture(framedBitmap(QSize(16, 16), QRect(4, 4, 8, 8)));
    button->setPictureSize(1);
    button->setEnabled(false);
    button->setMousePointer(2);
    button->setMouseIcon(iconPicture());
    // The pointer is set again after the icon, and both mPointer and mIcon are expected in the
    // saved list.
    button->setMousePointer(3);
    EXPECT_EQ(saved(*button).keys(),
              (QStringList{"Caption", "CapAlign", "BackStyle", "Shape", "Font", "cFore", "cFHover", "cBHover",
                           "Focus", "LockHover", "cGradient", "Gradient", "CapStyle", "Mode", "Value",
                           "CustomClick", "ImgAlign", "Image", "ImgSize", "Enabled", "cBack", "mPointer", "mIcon"}));
}

// One property changed away from its default, saved under `key` and restored.
struct RoundTrip {
    const char* name;
    // The key the change must produce; the test checks the bag holds it before loading.
    const char* key;
    // Moves the button off its starting state before it is saved.
    std::function<void(lumoButtons_H&)> change;
    // Judges the loaded button and may check values that follow the changed one, such as the hover
    // colours.
    std::function<bool(const lumoButtons_H&)> restored;
};

const RoundTrip kRoundTrips[] = {
    {"CaptionAlignLeft", "CapAlign", [](lumoButtons_H& b) { b.setCaptionAlign(0); },
     [](const lumoButtons_H& b) { return b.CaptionAlign() == 0; }},
    {"Caption", "Caption", [](lumoButtons_H& b) { b.setCaption(QStringLiteral("Sa&ve||Now")); },
     [](const lumoButtons_H& b) { return b.Caption() == "Sa&ve||Now" && b.AccessKeys() == "v"; }},
    {"Style", "BackStyle", [](lumoButtons_H& b) { b.setButtonStyle(ButtonStyle::Darkening); },
     [](const lumoButtons_H& b) { return b.ButtonStyle() == ButtonStyle::Darkening; }},
    {"SlantedShape", "Shape", [](lumoButtons_H& b) { b.setButtonShape(ButtonShape::Parallelogram); },
     [](const lumoButtons_H& b) { return b.ButtonShape() == ButtonShape::Parallelogram; }},
    {"ForeColor", "cFore", [](lumoButtons_H& b) { b.setForeColor(0x0000FF); },
     [](const lumoButtons_H& b) { return b.ForeColor() == 0x0000FF && b.HoverForeColor() == 0x0000FF; }},
    {"NoFocusRect", "Focus", [](lumoButtons_H& b) { b.setShowFocusRect(false); },
     [](const lumoButtons_H& b) { return !b.ShowFocusRect(); }},
    {"Gradient", "Gradient", [](lumoButtons_H& b) { b.setGradientColor(0x00FF00); b.setGradientMode(4); },
     [](const lumoButtons_H& b) {
         // After loading, the hover back colour equals the gradient colour even though it was
         // never set.
         return b.GradientMode() == 4 && b.GradientColor() == 0x00FF00 && b.HoverBackColor() == 0x00FF00;
     }},
    {"CaptionStyle", "CapStyle", [](lumoButtons_H& b) { b.setCaptionStyle(buttons::CaptionEffect::Engraved); },
     [](const lumoButtons_H& b) { return b.CaptionStyle() == buttons::CaptionEffect::Engraved; }},
    {"CheckedCheckBox", "Value", [](lumoButtons_H& b) { b.setMode(ButtonMode::CheckBox); b.setValue(true); },
     [](const lumoButtons_H& b) { return b.Mode() == ButtonMode::CheckBox && b.Value(); }},
    {"CustomClick", "CustomClick", [](lumoButtons_H& b) { b.setCustomClick(ClickMove::Right); },
     [](const lumoButtons_H& b) { return b.CustomClick() == ClickMove::Right; }},
    {"PictureAndSize", "Image",
     [](lumoButtons_H& b) { b.setPicture(framedBitmap(QSize(16, 16), QRect(4, 4, 8, 8))); b.setPictureSize(2); },
     [](const lumoButtons_H& b) { return b.Picture().width() == 16 && b.PictureSize() == 2; }},
    {"Disabled", "Enabled", [](lumoButtons_H& b) { b.setEnabled(false); },
     [](const lumoButtons_H& b) { return !b.Enabled(); }},
    {"BackColor", "cBack", [](lumoButtons_H& b) { b.setBackColor(0x336699); },
     [](const lumoButtons_H& b) { return b.BackColor() == 0x336699 && b.HoverBackColor() == 0x336699; }},
    {"ReleasedLocks", "LockHover", [](lumoButtons_H& b) { b.setHoverBackColor(0x111111); b.setHoverForeColor(0x222222); },
     [](const lumoButtons_H& b) {
         // Setting both hover colours gives HoverColorLocks 3, and those colours, not the ones
         // derived from back and fore, survive loading.
         return b.HoverColorLocks() == 3 && b.HoverBackColor() == 0x111111 && b.HoverForeColor() == 0x222222;
     }},
    {"Pointer", "mPointer", [](lumoButtons_H& b) { b.setMousePointer(11); },
     [](const lumoButtons_H& b) { return b.MousePointer() == 11; }},
    {"BoldFont", "Font", [](lumoButtons_H& b) { b.setFontStyle(2); },
     [](const lumoButtons_H& b) { return b.Font().bold(); }},
    // Nothing set: the back colour stays the system colour and the picture size 16 pixels.
    {"UntouchedNewButton", "cBack", [](lumoButtons_H&) {},
     [](const lumoButtons_H& b) {
         // PictureSize reports 0 here, while the probe's imgSize reports 16 for the same starting
         // state in MissingPairsLoadTheirDefaults.
         return b.BackColor() == buttons::kSystemButtonFace && b.HoverBackColor() == buttons::kSystemButtonFace &&
                b.PictureSize() == 0;
     }},
};

class RoundTripTest : public ButtonFixture, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(RoundTripTest, RestoresWhatWasSaved)
{
    const RoundTrip& c = GetParam();
    c.change(*button);
    const PropertyBag bag = saved(*button);
    EXPECT_TRUE(bag.contains(QString::fromLatin1(c.key)));
    lumoButtons_H* restored = loadButton(bag);
    EXPECT_TRUE(c.restored(*restored));
    // A loaded button must have finished drawing; none may be left delayed.
    EXPECT_FALSE(probe(restored).drawingDelayed());
}

INSTANTIATE_TEST_SUITE_P(Properties, RoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Persistence, DefaultCaptionAlignIsNotSavedAndLoadsAsCentre)
{
    const PropertyBag bag = saved(*button);
    EXPECT_FALSE(bag.contains(QStringLiteral("CapAlign")));
    // Centre is 2, the same value that is left out of the bag when saving.
    EXPECT_EQ(loadButton(bag)->CaptionAlign(), 2);
}

TEST_F(Persistence, MissingPairsLoadTheirDefaults)
{
    PropertyBag bag;
    bag.set(QStringLiteral("cBack"), 0x0000FF);
    lumoButtons_H* b = loadButton(bag);
    EXPECT_EQ(b->Caption(), "");
    EXPECT_EQ(b->CaptionAlign(), 2);
    EXPECT_EQ(b->ButtonStyle(), ButtonStyle::Classic);
    EXPECT_TRUE(b->ShowFocusRect());
    EXPECT_TRUE(b->Enabled());
    EXPECT_EQ(probe(b).imgSize(), 16);
    EXPECT_EQ(b->ForeColor(), buttons::kSystemButtonText);
    EXPECT_EQ(b->HoverForeColor(), buttons::kSystemButtonText);
    EXPECT_EQ(b->GradientColor(), buttons::kSystemButtonFace);
    // With no saved hover back colour, it takes the back colour read from the same bag.
    EXPECT_EQ(b->HoverBackColor(), 0x0000FF) << "the back colour just loaded";
    EXPECT_EQ(b->MousePointer(), 0);
}

TEST_F(Persistence, WithoutASavedBackColourTheFormsBackColourIsTaken)
{
    // A form keeps the button-face system colour unless it was given a colour of its own.
    const struct {
        const char* name;
        std::optional<QColor> formColour;
        Colour expected;
    } cases[] = {
        {"SystemColourStaysSystem", std::nullopt, buttons::kSystemButtonFace},
        {"FormsOwnColour", QColor(192, 192, 192), 0xC0C0C0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget form;
        if (c.formColour) {
            QPalette palette = form.palette();
            palette.setColor(QPalette::Window, *c.formColour);
            form.setPalette(palette);
        }
        // The button sits under a child widget, so the form's colour has to be reached past its
        // immediate parent.
        auto* holder = new QWidget(&form);  // the button's container is not the form itself
        auto* b = new lumoButtons_H(holder);
        b->resize(100, 30);
        // An empty bag holds no cBack, so the back colour comes from the form's palette.
        b->ReadProperties(PropertyBag());
        EXPECT_EQ(b->BackColor(), c.expected);
        EXPECT_EQ(b->HoverBackColor(), c.expected);
        // The colour taken from the form is also what the next save writes.
        EXPECT_EQ(toLong(saved(*b).ReadProperty(QStringLiteral("cBack"))), c.expected);
    }
}

TEST_F(Persistence, KeysAndSpelledValuesAreRead)
{
    PropertyBag bag;
    // Keys match in any case, and values may be text: "1", "2", the Basic-style hex "&H8000000F&"
    // and "False".
    bag.set(QStringLiteral("capalign"), QStringLiteral("1"));
    bag.set(QStringLiteral("BACKSTYLE"), QStringLiteral("2"));
    bag.set(QStringLiteral("cBack"), QStringLiteral("&H8000000F&"));
    bag.set(QStringLiteral("Enabled"), QStringLiteral("False"));
    lumoButtons_H* b = loadButton(bag);
    EXPECT_EQ(b->CaptionAlign(), 1);
    EXPECT_EQ(b->ButtonStyle(), ButtonStyle::RoundedBevel);
    EXPECT_EQ(b->BackColor(), buttons::kSystemButtonFace);
    EXPECT_FALSE(b->Enabled());
}

TEST_F(Persistence, SavedPointerWinsOverTheOneALoadedIconSets)
{
    PropertyBag bag;
    bag.set(QStringLiteral("mIcon"), QVariant::fromValue(iconPicture()));
    bag.set(QStringLiteral("mPointer"), 0);
    lumoButtons_H* b = loadButton(bag);
    // The icon loads and the saved pointer 0 is kept.
    EXPECT_EQ(b->MousePointer(), 0);
    EXPECT_TRUE(b->MouseIcon().isIcon());
}

TEST_F(Persistence, OutOfRangeSavedEnumerationsLoadTheirDefaults)
{
    PropertyBag bag;
    // Each value lies outside its enumeration and loads its default: Classic, Rectangle, Command
    // and a 16-pixel picture.
    bag.set(QStringLiteral("BackStyle"), 9);
    bag.set(QStringLiteral("Shape"), -1);
    bag.set(QStringLiteral("Mode"), 3);
    bag.set(QStringLiteral("ImgSize"), 17);
    lumoButtons_H* b = loadButton(bag);
    EXPECT_EQ(b->ButtonStyle(), ButtonStyle::Classic);
    EXPECT_EQ(b->ButtonShape(), ButtonShape::Rectangle);
    EXPECT_EQ(b->Mode(), ButtonMode::Command);
    EXPECT_EQ(probe(b).imgSize(), 16);
    EXPECT_FALSE(probe(b).surface().isNull()) << "and it still draws";
}

TEST_F(Persistence, LoadedOptionButtonsJoinTheirGroupLastCheckedWins)
{
    PropertyBag option;
    option.set(QStringLiteral("Mode"), 2);
    option.set(QStringLiteral("Value"), true);
    // Each option button loads with a true Value, yet only the last one loaded stays checked, so
    // loading clears the one checked before it.
    lumoButtons_H* first = loadButton(option);
    lumoButtons_H* second = loadButton(option);
    lumoButtons_H* third = loadButton(option);
    EXPECT_FALSE(first->Value());
    EXPECT_FALSE(second->Value());
    EXPECT_TRUE(third->Value());
}

TEST_F(Persistence, LoadingDrawsOnceTheShapeIsBuilt)
{
    PropertyBag bag;
    bag.set(QStringLiteral("BackStyle"), 1);
    bag.set(QStringLiteral("cBack"), 0x00FF00);
    lumoButtons_H* b = loadButton(bag);
    // The corner lies outside the mask of BackStyle 1, and the face shows the loaded back colour,
    // so the draw that follows loading sees both the shape and the loaded colour.
    EXPECT_FALSE(b->mask().contains(QPoint(0, 0)));
    EXPECT_EQ(pixelAt(probe(b).surface(), 50, 15), 0x00FF00);
}

}  // namespace
}  // namespace vistrelo::test
