/*
 * Checks what a button paints inside its frame: where the caption rectangle lands for plain,
 * two-line, access-key and shaded captions, how pictures are placed, scaled, keyed and greyed, and
 * that changes made while drawing is held end in the same layout. Each test sets a button up
 * through its public setters, then reads its layout and painted surface through a LumoProbe.
 * pixelsOf turns one exact colour into a region, so tests compare shapes rather than single
 * pixels. The fixture adds three helpers: an unsmoothed bold font so text colours stay exact, a
 * forced pushed-in state, and text measurement with the font and flags the button uses.
 */
#include "button_fixture.h"

#include <QFontMetrics>
#include <QPainter>

namespace vistrelo::test {
namespace {

using buttons::PixelRect;
using buttons::Shade;

// Writes the edges in the order left, top, right, bottom, which is how SameRect's failure message
// shows both rectangles.
void PrintRect(const PixelRect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

::testing::AssertionResult SameRect(const PixelRect& actual, const PixelRect& expected)
{
    // A match needs all four edges equal; on a mismatch the message shows the actual rectangle
    // first.
    if (actual == expected)
        return ::testing::AssertionSuccess();
    std::ostringstream os;
    PrintRect(actual, &os);
    os << " instead of ";
    PrintRect(expected, &os);
    return ::testing::AssertionFailure() << os.str();
}

// The pixels of exactly `colour` in `image`, as a region.
QRegion pixelsOf(const QImage& image, Colour colour)
{
    // Adds one 1 x 1 rectangle per matching pixel, and QRegion merges touching ones. Only exact
    // matches count, which is why the shading and caption tests draw without antialiasing.
    QRegion out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixelAt(image, x, y) == colour)
                out += QRect(x, y, 1, 1);
    return out;
}

class Content : public ButtonFixture {
protected:
    // A bold caption font drawn without smoothing: text pixels have exact colours.
    void useBoldFont(lumoButtons_H* b)
    {
        // Starts from the button's current font, so only the size, the weight and the smoothing
        // change.
        QFont font = b->Font();
        font.setPointSizeF(12);
        font.setBold(true);
        // NoAntialias keeps every text pixel in the fore colour, so pixelsOf can find the whole
        // caption by one colour.
        font.setStyleStrategy(QFont::NoAntialias);
        b->setFont(font);
    }

    void press(lumoButtons_H* b)
    {
        // Sets the state a held mouse press leaves, the over and pressed flags plus the hovering
        // and held markers, and only then calls Refresh. The surface afterwards shows the
        // pushed-in look without any input events.
        LumoProbe p = probe(b);
        p.setStateFlags(LumoProbe::kOver | LumoProbe::kPressed);
        p.setHovering(true);
        p.setHeld(true);
        b->Refresh();
    }

    // The size the caption font gives `text` laid out the way the button measures it.
    QSize measured(lumoButtons_H* b, const QString& text, int flags = Qt::TextWordWrap | Qt::TextShowMnemonic)
    {
        // Uses the back buffer's font, the one the caption is painted with. The 1000 x 1000 box is
        // wide enough that these short captions never wrap, and the default flags treat "&" the
        // way the button does.
        const QFontMetrics metrics(probe(b).backBuffer().font());
        return metrics.boundingRect(QRect(0, 0, 1000, 1000), flags, text).size();
    }
};

TEST_F(Content, CaptionRectangleFollowsTheMeasuredText)
{
    // The arithmetic takes the fixture's button as 100 x 30 with the caption block centred. A 20 x
    // 16 block gives left 40, top 7 and the rectangle (40, 7, 60, 23).
    button->setCaption(QStringLiteral("Go"));
    const QSize block = measured(button, QStringLiteral("Go"));
    const int left = (100 - block.width()) / 2;
    const int top = (30 - block.height()) / 2;
    EXPECT_TRUE(SameRect(probe().captionRect(), PixelRect{left, top, left + block.width(), top + block.height()}));
    // Engraved grows the block by 2 in each direction for its two shaded copies and centres the
    // larger block. The same 20 x 16 block gives (39, 6, 61, 24).
    button->setCaptionStyle(buttons::CaptionEffect::Engraved);
    EXPECT_TRUE(SameRect(probe().captionRect(), PixelRect{(100 - block.width() - 2) / 2, (30 - block.height() - 2) / 2,
                                                          (100 - block.width() - 2) / 2 + block.width() + 2,
                                                          (30 - block.height() - 2) / 2 + block.height() + 2}));
}

TEST_F(Content, DoublePipeBreaksTheLineAndAmpersandsFollowTheAccessKeyRule)
{
    // A 200 x 80 button leaves room for both lines without wrapping.
    lumoButtons_H* b = makeButton(QSize(200, 80));
    b->setCaption(QStringLiteral("One"));
    const PixelRect oneLine = probe(b).captionRect();
    // "||" splits the caption as a newline would, so its rectangle is measured as "One\nTwo".
    b->setCaption(QStringLiteral("One||Two"));
    const PixelRect twoLines = probe(b).captionRect();
    EXPECT_EQ(twoLines.height(), measured(b, QStringLiteral("One\nTwo")).height());
    // Two lines must be at least twice one line's height, with 2 pixels of slack.
    EXPECT_GE(twoLines.height(), 2 * oneLine.height() - 2);
    EXPECT_EQ(twoLines.width(), std::max(measured(b, "One").width(), measured(b, "Two").width()));

    // "&&" shows one "&"; "&P" shows P (underlined).
    b->setCaption(QStringLiteral("R&&D"));
    // Measured without TextShowMnemonic, "R&D" is the plain text, so the width matches only if
    // "&&" became one visible ampersand.
    EXPECT_EQ(probe(b).captionRect().width(), measured(b, QStringLiteral("R&D"), Qt::TextWordWrap).width());
    b->setCaption(QStringLiteral("&Play"));
    // "&Play" must take exactly the width of "Play": the marker adds no width of its own.
    EXPECT_EQ(probe(b).captionRect().width(), measured(b, QStringLiteral("Play"), Qt::TextWordWrap).width());
}

TEST_F(Content, AccessKeyIsUnderlinedUnderItsLetterOnly)
{
    // A white face, so the underline shows as changed pixels.
    lumoButtons_H* b = makeButton(QSize(120, 40));
    b->setBackColor(0xFFFFFF);
    b->setCaptionAlign(0);
    b->setCaption(QStringLiteral("Play"));
    // copy() detaches the pixels before the caption changes, so plain keeps the first drawing.
    const QImage plain = probe(b).surface().copy();
    b->setCaption(QStringLiteral("&Play"));
    const QImage underlined = probe(b).surface();

    // Every pixel that differs between the two drawings belongs to the underline. An empty region
    // stops the test, since the bounds checks below would mean nothing.
    QRegion changed;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            if (plain.pixel(x, y) != underlined.pixel(x, y))
                changed += QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    const PixelRect cap = probe(b).captionRect();
    const QFontMetrics metrics(probe(b).backBuffer().font());
    const QRect box = changed.boundingRect();
    // The underline starts at or below the baseline, that is the caption's top plus the ascent
    // less a pixel of slack. It also stays within the advance of "P" from the caption's left edge.
    EXPECT_GE(box.top(), cap.top + metrics.ascent() - 1) << "below the letters' baseline";
    EXPECT_GE(box.left(), cap.left);
    EXPECT_LE(box.right(), cap.left + metrics.horizontalAdvance(QLatin1Char('P'))) << "under the P only";
}

// Engraved (CaptionStyle 2) draws a light copy up-left and a dark copy down-right, with the
// caption itself one pixel lower than its rectangle's top; centred, it lands exactly where
// a flat caption would.
TEST_F(Content, ShadowPairSitsOnePixelEachSideOfTheCaption)
{
    struct Case {
        const char* name;
        buttons::CaptionEffect captionStyle;
        int d;  // first shadow Shade(face, d), second Shade(face, -d)
    };
    // The two effects are mirror cases: embossed swaps the signs of the two shades, so the same
    // checks cover both.
    for (const Case c : {Case{"engraved", buttons::CaptionEffect::Engraved, 40}, Case{"embossed", buttons::CaptionEffect::Embossed, -40}}) {
        SCOPED_TRACE(c.name);
        lumoButtons_H* b = makeButton(QSize(100, 30));
        // A grey face and blue text, so the caption and both shades are distinct exact colours.
        b->setBackColor(0x808080);
        b->setForeColor(0x0000FF);
        useBoldFont(b);
        b->setCaption(QStringLiteral("HI"));
        // The flat caption's pixels are the reference the shaded caption must match.
        const QRegion flat = pixelsOf(probe(b).surface(), 0x0000FF);
        ASSERT_FALSE(flat.isEmpty());

        b->setCaptionStyle(c.captionStyle);
        const QImage& shaded = probe(b).surface();
        const QRegion caption = pixelsOf(shaded, 0x0000FF);
        // Each copy is found by the exact shade the effect paints it in.
        const QRegion first = pixelsOf(shaded, Shade(0x808080, std::int16_t(c.d), false));
        const QRegion second = pixelsOf(shaded, Shade(0x808080, std::int16_t(-c.d), false));
        // The caption lands on the same pixels as the flat one: the centring of the block, 2
        // pixels larger, cancels the caption's one-pixel offset.
        EXPECT_TRUE(SameRegion(caption, flat));
        // The caption covers the middle of each copy; their outer edges stick out.
        EXPECT_EQ(first.boundingRect().topLeft(), caption.boundingRect().topLeft() - QPoint(1, 1));
        EXPECT_EQ(second.boundingRect().bottomRight(), caption.boundingRect().bottomRight() + QPoint(1, 1));
        // Every pixel of the second copy lies in the caption shifted one pixel down-right, so that
        // copy is just the shifted caption less what the caption covers.
        EXPECT_TRUE(SameRegion(second - caption.translated(1, 1), QRegion()));
    }
}

// The picture's painted box in a distinct colour.
QRect pictureBox(const QImage& surface)
{
    // Matches the fill colour of solidPicture; the faces in these tests use other colours, so only
    // picture pixels have it.
    return pixelsOf(surface, buttons::rgbColour(10, 200, 30)).boundingRect();
}

Picture solidPicture(QSize size)
{
    // RGB32 has no alpha, so transparency comes from the key colour. The bounding box is still the
    // full square, since the rest of row 0 and column 0 stay green.
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(10, 200, 30));
    image.setPixel(0, 0, qRgb(255, 0, 255));  // the key: transparent
    return Picture(image, Picture::Kind::Bitmap);
}

TEST_F(Content, PushedInContentShiftsExceptOnStyleThree)
{
    struct Case {
        const char* name;
        ButtonStyle style;
        ButtonShape shape;
        bool checked;  // a checked check box instead of a press
        QPoint shift;
    };
    const ButtonShape rectangle = ButtonShape::Rectangle;
    // RoundedBevel and Classic shift the content (1, 1) when pushed in, ThinFrame not at all, and
    // a ShadedEllipse (0, 1).
    const Case cases[] = {
        {"Style2Pressed", ButtonStyle::RoundedBevel, rectangle, false, {1, 1}},
        {"Style0Pressed", ButtonStyle::Classic, rectangle, false, {1, 1}},
        {"Style0Checked", ButtonStyle::Classic, rectangle, true, {1, 1}},
        {"Style3Pressed", ButtonStyle::ThinFrame, rectangle, false, {0, 0}},
        {"Style3Checked", ButtonStyle::ThinFrame, rectangle, true, {0, 0}},
        {"EllipsePressed", ButtonStyle::RoundedBevel, ButtonShape::ShadedEllipse, false, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        lumoButtons_H* b = makeButton(QSize(100, 60));
        b->setButtonStyle(c.style);
        b->setButtonShape(c.shape);
        b->setPicture(solidPicture(QSize(16, 16)));
        b->setPictureAlign(buttons::PicturePlace::AboveCaption);
        // With no caption, the 16 x 16 picture is centred on the 100 x 60 button: ((100 - 16) / 2,
        // (60 - 16) / 2) = (42, 22).
        const QRect rest = pictureBox(probe(b).surface());
        ASSERT_EQ(rest, QRect(42, 22, 16, 16));
        // A checked check box shows the pushed-in look without any press; the other cases force it
        // with press.
        if (c.checked) {
            b->setMode(ButtonMode::CheckBox);
            b->setValue(true);
        } else {
            press(b);
        }
        EXPECT_EQ(pictureBox(probe(b).surface()), rest.translated(c.shift));
    }
}

TEST_F(Content, StretchedAndFittedPictures)
{
    // pictureSize 3 stretches the 10 x 10 picture to the 51 x 34 button less 3 pixels each side,
    // 45 x 28. The shape bitmap is made at that same size.
    lumoButtons_H* stretched = makeButton(QSize(51, 34));
    stretched->setPicture(solidPicture(QSize(10, 10)));
    stretched->setPictureSize(3);
    EXPECT_TRUE(SameRect(probe(stretched).pictureRect(), PixelRect{3, 3, 48, 31}));
    EXPECT_EQ(probe(stretched).shapeBitmap().size(), QSize(45, 28));
    EXPECT_EQ(pictureBox(probe(stretched).surface()), QRect(3, 3, 45, 28));

    // pictureSize 4 keeps the picture's 2:1 ratio: 56 x 28, centred at (100 - 56) / 2 = 22 and (40
    // - 28) / 2 = 6.
    lumoButtons_H* fitted = makeButton(QSize(100, 40));
    fitted->setPicture(solidPicture(QSize(64, 32)));
    fitted->setPictureSize(4);
    EXPECT_TRUE(SameRect(probe(fitted).pictureRect(), PixelRect{22, 6, 78, 34}));
    EXPECT_EQ(pictureBox(probe(fitted).surface()), QRect(22, 6, 56, 28));
}

// A held button lays out once when drawing resumes; what it then shows must be what the
// same changes give one by one, whatever changed while it was held.
TEST_F(Content, ChangesWhileDrawingIsHeldEndAsTheyDoOneByOne)
{
    // Touches caption, picture place, picture size and picture, then replaces the first caption,
    // so only the end state should count.
    const auto change = [](lumoButtons_H* b) {
        b->setCaption(QStringLiteral("A caption long enough to wrap"));
        b->setPictureAlign(buttons::PicturePlace::Left);
        b->setPictureSize(1);
        b->setPicture(solidPicture(QSize(40, 24)));
        b->setCaption(QStringLiteral("News 24"));
    };
    lumoButtons_H* direct = makeButton(QSize(160, 34));
    lumoButtons_H* held = makeButton(QSize(160, 34));
    change(direct);
    // The held button takes the same changes with drawing delayed, and lays out once when the hold
    // ends.
    held->DelayDrawing(true);
    change(held);
    held->DelayDrawing(false);
    // Both rectangles and every pixel must equal those of the button that drew each change as it
    // came.
    EXPECT_TRUE(SameRect(probe(held).captionRect(), probe(direct).captionRect()));
    EXPECT_TRUE(SameRect(probe(held).pictureRect(), probe(direct).pictureRect()));
    EXPECT_EQ(probe(held).surface(), probe(direct).surface());
    // The picture was really drawn, so the equal surfaces are not both just empty of it.
    EXPECT_FALSE(pictureBox(probe(held).surface()).isEmpty());

    // A held button that is painted before the hold ends shows the new layout too.
    held->DelayDrawing(true);
    held->setPicture(Picture());
    direct->setPicture(Picture());
    // grab() paints the widget at once while the hold is still on. A higher redrawCount shows it
    // redrew rather than showing the old buffer, and the layout must already be the new one.
    const int before = probe(held).redrawCount();
    held->grab();
    ASSERT_GT(probe(held).redrawCount(), before);
    EXPECT_TRUE(SameRect(probe(held).captionRect(), probe(direct).captionRect()));
    EXPECT_EQ(probe(held).surface(), probe(direct).surface());
}

TEST_F(Content, BitmapKeyColourIsTransparentWithinThree)
{
    // The top-left pixel, (200, 100, 50), is the key colour for a bitmap.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(qRgb(200, 100, 50));
    image.setPixel(5, 5, qRgb(203, 97, 53));  // within 3 of the key in every channel
    image.setPixel(6, 6, qRgb(204, 100, 50));  // 4 off in red
    for (int y = 8; y < 16; ++y)
        for (int x = 8; x < 16; ++x)
            image.setPixel(x, y, qRgb(10, 200, 30));
    // A cyan face, which shows through wherever the picture is transparent.
    button->setBackColor(0x00FFFF);
    button->setPicture(Picture(image, Picture::Kind::Bitmap));
    const PixelRect r = probe().pictureRect();
    // Top 7 centres the 16 pixel height in the 30 pixel button.
    ASSERT_TRUE(SameRect(r, PixelRect{4, 7, 20, 23}));
    const QImage& s = probe().surface();
    // The key pixel and the one within 3 of it both show the face. The pixel 4 off in red is
    // painted as it is, and so is the green block.
    EXPECT_EQ(pixelAt(s, r.left, r.top), 0x00FFFF);
    EXPECT_EQ(pixelAt(s, r.left + 5, r.top + 5), 0x00FFFF);
    EXPECT_EQ(pixelAt(s, r.left + 6, r.top + 6), buttons::rgbColour(204, 100, 50));
    EXPECT_EQ(pixelAt(s, r.left + 12, r.top + 12), buttons::rgbColour(10, 200, 30));
}

TEST_F(Content, IconsUseTheirOwnMaskNotTheTopLeftPixel)
{
    // An icon carries alpha; under the bitmap rule its opaque red top-left pixel would be the key.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(qRgba(255, 0, 0, 255));
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x)
            image.setPixel(x, y, qRgba(0, 0, 0, 0));
    button->setBackColor(0x00FFFF);
    button->setPicture(Picture(image, Picture::Kind::Icon));
    const PixelRect r = probe().pictureRect();
    const QImage& s = probe().surface();
    // Colour keeps red in the low byte, so opaque red reads 0x0000FF.
    EXPECT_EQ(pixelAt(s, r.left, r.top), 0x0000FF) << "opaque although it is the top-left pixel";
    // The centre square, fully transparent, shows the face.
    EXPECT_EQ(pixelAt(s, r.left + 7, r.top + 7), 0x00FFFF);
}

TEST_F(Content, DisabledPictureIsAGreySilhouette)
{
    // Quadrants: key (top left), black, white, pure red.
    QImage image(16, 16, QImage::Format_RGB32);
    const QRgb quadrant[4] = {qRgb(255, 0, 255), qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(255, 0, 0)};
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, quadrant[(y / 8) * 2 + x / 8]);
    const Colour face = 0xC08040;
    button->setBackColor(face);
    button->setPicture(Picture(image, Picture::Kind::Bitmap));
    button->setEnabled(false);
    const PixelRect r = probe().pictureRect();
    const QImage& s = probe().surface();
    // One sample per quadrant: (2, 2), (12, 2), (2, 12), (12, 12) from the picture's corner.
    EXPECT_EQ(pixelAt(s, r.left + 2, r.top + 2), face) << "transparent";
    EXPECT_EQ(pixelAt(s, r.left + 12, r.top + 2), buttons::kGrey) << "black";
    // White drops out to the face, like the key.
    EXPECT_EQ(pixelAt(s, r.left + 2, r.top + 12), face) << "white";
    // Red keeps the face's red byte; green and blue become 0x80.
    EXPECT_EQ(pixelAt(s, r.left + 12, r.top + 12), 0x808040) << "red";
}

TEST_F(Content, DisabledCaptionHasAWhiteCopyOnlyOnCommandButtons)
{
    struct Case {
        const char* name;
        ButtonStyle style;
        ButtonMode mode;
        bool whiteCopy;
    };
    const ButtonMode command = ButtonMode::Command;
    // Only Classic and SingleFrame command buttons get the white copy; a Classic check box and a
    // ThinFrame command button do not.
    for (const Case c : {Case{"Style0Command", ButtonStyle::Classic, command, true},
                         Case{"Style0CheckBox", ButtonStyle::Classic, ButtonMode::CheckBox, false},
                         Case{"Style4Command", ButtonStyle::SingleFrame, command, true},
                         Case{"Style3Command", ButtonStyle::ThinFrame, command, false}}) {
        SCOPED_TRACE(c.name);
        lumoButtons_H* b = makeButton(QSize(100, 30));
        b->setButtonStyle(c.style);
        b->setMode(c.mode);
        b->setBackColor(0x4080C0);
        useBoldFont(b);
        b->setCaption(QStringLiteral("HI"));
        b->setEnabled(false);
        const QImage& s = probe(b).surface();
        // On ThinFrame the disabled text is kGrey shaded by -16; every other case uses kGrey
        // itself.
        const Colour textColour = c.style == ButtonStyle::ThinFrame ? Shade(buttons::kGrey, -16, false) : buttons::kGrey;
        // Around the caption only: the bevels have white and grey sides too.
        const QRegion around(probe(b).captionRect().toQRect().adjusted(-1, -1, 2, 2));
        const QRegion text = pixelsOf(s, textColour) & around;
        const QRegion white = pixelsOf(s, buttons::kWhite) & around;
        EXPECT_FALSE(text.isEmpty());
        if (c.whiteCopy) {
            EXPECT_FALSE(white.isEmpty());
            // The white copy ends one pixel down-right of the grey text.
            EXPECT_EQ(white.boundingRect().bottomRight(), text.boundingRect().bottomRight() + QPoint(1, 1));
        } else {
            EXPECT_TRUE(white.isEmpty());
        }
    }
}

TEST_F(Content, RoundShapesShowTheirCaptionOnlyWhileChecked)
{
    lumoButtons_H* b = makeButton(QSize(100, 40));
    // An outlined ellipse in check box mode, with blue text so the caption can be found by colour.
    b->setButtonShape(ButtonShape::OutlinedEllipse);
    b->setMode(ButtonMode::CheckBox);
    b->setForeColor(0x0000FF);
    useBoldFont(b);
    b->setCaption(QStringLiteral("HI"));
    // Unchecked, not one blue pixel is painted; checking brings the caption.
    EXPECT_TRUE(pixelsOf(probe(b).surface(), 0x0000FF).isEmpty());
    b->setValue(true);
    EXPECT_FALSE(pixelsOf(probe(b).surface(), 0x0000FF).isEmpty());
}

}  // namespace
}  // namespace vistrelo::test
