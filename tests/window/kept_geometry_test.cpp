// The window's kept geometry: its text in the settings, what is kept in each mode, and where
// it goes on the screens of the next run.
#include "support/wait.h"
#include "window/kept_geometry.h"
#include "window/window_fields.h"

#include <gtest/gtest.h>

namespace vistrelo::window {
namespace {

// The text form must read back to the same rectangle, including a negative origin on a screen left
// of the primary. Any text that is not exactly four comma-separated integers with a positive width
// and height gives a result that tests false.
TEST(KeptGeometry, TextReadsBackAndAnythingElseIsRefused)
{
    for (const QRect& r : {QRect(40, 30, 800, 447), QRect(-1880, -20, 1920, 1080)})
        EXPECT_EQ(geometryFromText(geometryText(r)), r);
    // Spaces around each number are accepted.
    EXPECT_EQ(geometryFromText(QStringLiteral(" 10 , 20,300 ,400 ")), QRect(10, 20, 300, 400));
    // Refused here: empty text, three or five fields, a letter, a zero or negative size, another
    // separator, a number past the int range, and the @Rect form.
    for (const char* text : {"", "10,20,300", "10,20,300,400,5", "a,20,300,400", "10,20,0,400", "10,20,300,-4",
                             "10;20;300;400", "10,20,99999999999,400", "@Rect(10 20 300 400)"}) {
        // The trace names the text that failed.
        SCOPED_TRACE(text);
        EXPECT_FALSE(geometryFromText(QString::fromLatin1(text)));
    }
}

// keptGeometry chooses the rectangle to store. The plain view keeps `now`, and full screen keeps
// `before`, the geometry it returns to. The compact view adds the width it dropped, so the next
// run opens expanded. When maximized, `now` is kept as it is, even in the compact view.
TEST(KeptGeometry, FullScreenAndTheCompactViewAreNotKept)
{
    const QRect now(100, 80, 503, 447);
    const QRect before(60, 50, 900, 600);
    const struct {
        const char* what;
        bool fullScreen;
        bool compact;
        bool maximized;
        QRect kept;
    } cases[] = {
        {"the plain view", false, false, false, now},
        {"full screen: where it returns to", true, false, false, before},
        {"the compact view: as wide as expanded", false, true, false, QRect(100, 80, 503 + 303, 447)},
        {"full screen from the compact view", true, true, false, QRect(60, 50, 900 + 303, 600)},
        {"maximized: its normal geometry", false, true, true, now},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WindowFields fields;
        fields.inFullScreen = c.fullScreen;
        fields.compactView = c.compact;
        // 303 is the width the compact view drops. Compact from `now`: 503 + 303 = 806. Compact in
        // full screen from `before`: 900 + 303 = 1203.
        EXPECT_EQ(keptGeometry(fields, c.maximized, now, before, 303), c.kept);
    }
}

// placeOnScreens keeps a rectangle that lies on a known screen, or partly on one. If its screen is
// gone, or it lies above every screen, it moves to 0,0 with its size kept. If it is larger than
// the screen, it is cut to that screen's size. With no screens it comes back unchanged.
TEST(KeptGeometry, PlacedWhereItWasUnlessItsScreenIsGone)
{
    const QRect primary(0, 0, 1920, 1050);
    // The second screen sits right of the primary, starting at x 1920.
    const QRect second(1920, 0, 1280, 1024);
    const struct {
        const char* what;
        QRect kept;
        QList<QRect> screens;
        QRect placed;
    } cases[] = {
        {"on the primary", QRect(40, 30, 800, 447), {primary, second}, QRect(40, 30, 800, 447)},
        {"on the second", QRect(2000, 100, 800, 447), {primary, second}, QRect(2000, 100, 800, 447)},
        {"its caption partly on a screen", QRect(-700, 10, 800, 447), {primary}, QRect(-700, 10, 800, 447)},
        {"the second screen gone", QRect(2000, 100, 800, 447), {primary}, QRect(0, 0, 800, 447)},
        {"above every screen", QRect(40, -600, 800, 447), {primary, second}, QRect(0, 0, 800, 447)},
        {"larger than the screen now", QRect(0, 0, 2560, 1400), {primary}, QRect(0, 0, 1920, 1050)},
        {"no screen known", QRect(5000, 5000, 800, 447), {}, QRect(5000, 5000, 800, 447)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(placeOnScreens(c.kept, c.screens), c.placed);
    }
}

}  // namespace
}  // namespace vistrelo::window
