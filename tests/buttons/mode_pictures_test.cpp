/*
 * Checks the bitmaps for three mode buttons from the assets folder: each must load as a non-icon
 * bitmap with a magenta key colour and be drawn at its own size, not stretched, on a RoundedBevel
 * button. When that button is disabled, every pixel that differs from a bare disabled button of
 * the same size and style must be near grey.
 */
#include "button_fixture.h"

#include <algorithm>

namespace vistrelo::test {
namespace {

// The pictures of the main window's three mode buttons, at the buttons' sizes in pixels.
struct ModePicture {
    const char* file;
    QSize button;
};

// Each picture is paired with the pixel size of the button it belongs to, and every check in the
// test runs once per row.
const ModePicture kModePictures[] = {
    {"full_screen.xpm", {29, 27}},
    {"on_top.xpm", {29, 19}},
    {"strip_extras.xpm", {29, 19}},
};

using ModePictures = ButtonFixture;

TEST_F(ModePictures, FillTheirButtonsUnscaledAndTurnGreyWhenDisabled)
{
    for (const ModePicture& m : kModePictures) {
        SCOPED_TRACE(m.file);
        const Picture picture = Picture::fromFile(QStringLiteral(VISTRELO_ASSETS_DIR "/buttons/") + m.file);
        ASSERT_FALSE(picture.isNull());
        EXPECT_FALSE(picture.isIcon());
        // Reading the top-left pixel checks only that corner carries the key colour, not the whole
        // background.
        EXPECT_EQ(picture.image().pixel(0, 0), qRgb(255, 0, 255)) << "magenta key colour";

        lumoButtons_H* b = makeButton(m.button);
        b->setButtonStyle(ButtonStyle::RoundedBevel);
        b->setPicture(picture);
        b->setPictureSize(3);
        // The picture rectangle is computed with PictureSize 3 in effect, so an equal size means
        // the image was placed as it is and not scaled to the button.
        const buttons::PixelRect r = probe(b).pictureRect();
        EXPECT_EQ(QSize(r.width(), r.height()), picture.image().size()) << "drawn for its place, not stretched";

        b->setEnabled(false);
        // A disabled button with the same size and style but no picture gives the background; any
        // pixel inside the picture rectangle that differs from it belongs to the greyed picture.
        lumoButtons_H* bare = makeButton(m.button);
        bare->setButtonStyle(ButtonStyle::RoundedBevel);
        bare->setEnabled(false);
        const QImage& s = probe(b).surface();
        const QImage& face = probe(bare).surface();
        int silhouette = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const QRgb c = s.pixel(x, y);
                if (c == face.pixel(x, y))
                    continue;
                ++silhouette;
                // Spread is the largest channel minus the smallest, so 2 or less means red, green
                // and blue are nearly equal; for example, (120,121,122) passes with a spread of 2.
                const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
                ASSERT_LE(spread, 2) << "a plain grey silhouette at " << x << "," << y;
            }
        // Requiring more than 20 differing pixels stops a picture that vanished entirely when
        // disabled from passing the grey check with nothing to check.
        EXPECT_GT(silhouette, 20);
    }
}

}  // namespace
}  // namespace vistrelo::test
