// The channel list's keys on a real X server: every key typed through the XTEST extension,
// so it takes the way a real key takes, to whichever window has the X focus (the main
// window or the picture's own), in each screen mode.
#include "form1_fixture.h"
#include "playback/player.h"
#include "shell/channel_keyboard.h"
#include "shell/number_overlay.h"
#include "shell/search_panel.h"
#include "support/stream_server.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <ostream>
#include <vector>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

#include "support/x11_tools.h"

namespace vistrelo::test {
namespace {

// Counts the key presses that reach the program's windows, before anything acts on them.
class PressCounter : public QObject {
public:
    // Key presses that reach a window object, counted in the application-wide filter; each step
    // waits until this reaches the number of presses it sent, so the state is never read while
    // keys are still on their way.
    int presses = 0;
    // Mouse releases on window objects; a picture click waits for this to rise, so the click has
    // landed before any key is typed.
    int clicks = 0;

protected:
    // Installed on the application, this filter sees each event before its target does. Only
    // window-type receivers count, so a press that the window then hands to its focus widget is
    // counted once, not twice.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Quick taps of one key may arrive marked as its auto-repeat: each counts.
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            ++presses;
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
            ++clicks;
        // False lets every event go on to its receiver, so counting changes nothing in the
        // program's behaviour.
        return false;
    }
};

// Screen modes; the steps enter them only in the order that enter() accepts.
enum class Mode { Normal, FullScreen, Compact, StripExtras };
// Where the focus goes before a step's keys; Keep leaves it wherever the step before left it.
enum class Focus { Keep, FirstButton, ThirdButton, CountryBox, Picture };

struct KeyStep {
    // Label for SCOPED_TRACE, naming the failing step.
    const char* what;
    Mode mode;
    Focus focus;
    // Key names or chords such as "ctrl+f", each passed whole to keyboard.tap.
    QStringList keys;
    // What follows: the channel playing, the row the list shows first, the overlay's text,
    // the search field's text (nullptr: closed) and how many channels are listed.
    const char* playing;
    // Expected VScroll1 value, the view row shown on the first channel button.
    int top;
    const char* overlay;
    const char* search;
    // Expected form->cnt; a search narrows it, for example to 2 for "cafe".
    int listed;
};

// 30 channels "Ch00".."Ch29", two of them cafés, all playing `address`.
QByteArray keyCatalogue(const QString& address)
{
    QByteArrayList records;
    for (int i = 0; i < 30; ++i) {
        // Zero-padded below ten: i = 7 gives "Ch07", i = 12 gives "Ch12".
        QByteArray name = (i < 10 ? "Ch0" : "Ch") + QByteArray::number(i);
        // The two cafés differ from "cafe" in accent and in case, so searching "cafe" must match
        // exactly these two.
        if (i == 12)
            name = "Café 12";
        if (i == 25)
            name = "CAFE 25";
        // Every channel gets the same address, so whichever one plays, the picture window shows
        // the one clip.
        records << name + '`' + address.toUtf8() + "``";
    }
    return records.join('}');
}

// Colour expected at the overlay's pixel (3,3) when the overlay is really on screen above the
// picture.
const QColor kOverlayBackground(24, 24, 28);

// The colour the X server shows at `point` of `widget`'s own window, whichever window is on
// top there (the server keeps no hidden contents: a covered part reads as what covers it).
QColor onScreen(QWidget* widget, QPoint point)
{
    // A 1×1 grab of the widget's native window taken from the screen, so it reads what is visible
    // there and not what the widget painted.
    const QImage grab =
        QGuiApplication::primaryScreen()->grabWindow(widget->winId(), point.x(), point.y(), 1, 1).toImage();
    // A failed grab gives an invalid QColor, which equals no expected colour, so the check fails
    // instead of passing.
    return grab.isNull() ? QColor() : grab.pixelColor(0, 0);
}

class ChannelKeysX11 : public Form1Fixture {
protected:
    vistrelo::window::test::QuietKeyboard keyboard;
    PressCounter counter;
    // The picture's window shows while a channel plays: the channels play a clip.
    StreamServer server{1};
    // Mode entered so far; enter() compares against it to skip work and to refuse going back.
    Mode mode = Mode::Normal;

    void SetUp() override
    {
        ASSERT_TRUE(keyboard.isOpen());
        ASSERT_TRUE(server.running());
        ASSERT_TRUE(makeClip(server.root() + "/clip.ts", "160x120", 120));
        writeCatalogue(keyCatalogue(server.fileAddress("clip.ts")));
        // A fixed window size keeps the row counts, and so the expected top rows, the same from
        // run to run.
        form->resize(800, 600);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        loadAndList();
        // The player's core and the picture's window.
        form->ShockwaveFlash1->LoadMovie(0, folder.file(QStringLiteral("player.conf")));
        WAIT_ASSERT_TRUE(picture() != nullptr);
        // Installed last, so events during set-up are not counted; each step also takes its own
        // starting count.
        QCoreApplication::instance()->installEventFilter(&counter);
    }

    void TearDown() override
    {
        // The filter comes off before the base TearDown destroys the window.
        QCoreApplication::instance()->removeEventFilter(&counter);
        Form1Fixture::TearDown();
    }

    // The first visible window whose class inherits VideoSurface; nullptr while none is shown.
    QWindow* picture() const
    {
        for (QWindow* window : QGuiApplication::allWindows()) {
            if (window->inherits("VideoSurface") && window->isVisible())
                return window;
        }
        return nullptr;
    }

    // The modes in the order the steps take them: normal, compact, strip extras (which
    // keeps the compact view), full screen.
    void enter(Mode wanted)
    {
        if (wanted == mode)
            return;
        switch (wanted) {
        case Mode::Normal:
            // FAIL returns from enter(), so this case never falls into the compact one.
            FAIL() << "the steps only go forward";
        case Mode::Compact:
            emit form->Command1->Click();
            WAIT_ASSERT_TRUE(form->windowFields().compactView);
            break;
        case Mode::StripExtras:
            emit form->lumoButtons_H7[2]->Click();
            // Strip extras keeps the compact view, so both flags must hold.
            WAIT_ASSERT_TRUE(form->windowFields().frameless && form->windowFields().compactView);
            break;
        case Mode::FullScreen:
            emit form->lumoButtons_H7[0]->Click();
            // Waits for the player to span the screen width, not only for the flag, so the
            // picture's geometry has settled before any click on it.
            WAIT_ASSERT_TRUE(form->windowFields().inFullScreen && form->ShockwaveFlash1->width() >= form->screen()->size().width());
            break;
        }
        // Set only after the wait succeeds; a failed wait returns early and leaves the mode
        // unchanged.
        mode = wanted;
    }

    void give(Focus focus)
    {
        QWidget* widget = nullptr;
        switch (focus) {
        case Focus::Keep:
            return;
        case Focus::Picture: {
            // A click on the picture, as the user gives it the focus; the picture's own
            // window lets clicks through to the player's.
            WAIT_ASSERT_TRUE(picture() != nullptr);
            // Each click beside the one before: two in a row at one spot are a double-click,
            // which toggles full screen.
            static int pictureClicks = 0;
            // The static counter alternates the offset: call 0 clicks the centre, call 1 clicks 40
            // px right, call 2 the centre again.
            const QPoint centre = form->ShockwaveFlash1->mapToGlobal(form->ShockwaveFlash1->rect().center()
                                                                     + QPoint(40 * (pictureClicks++ % 2), 0));
            const int clicks = counter.clicks;
            // xdotool sends the move and the click through the X server, the way a real mouse
            // click arrives.
            QProcess click;
            click.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(centre.x()),
                                                    QString::number(centre.y()), QStringLiteral("click"),
                                                    QStringLiteral("1")});
            ASSERT_TRUE(click.waitForFinished(10000));
            WAIT_ASSERT_TRUE(counter.clicks > clicks);
            return;
        }
        case Focus::FirstButton:
            widget = form->lumoButtons_H1[0];
            break;
        case Focus::ThirdButton:
            widget = form->lumoButtons_H1[2];
            break;
        case Focus::CountryBox:
            widget = form->Combo1;
            break;
        }
        // Under X, activation is asynchronous, so the wait needs both the focus window and the
        // focus widget to match before keys are sent.
        form->activateWindow();
        widget->setFocus(Qt::OtherFocusReason);
        WAIT_ASSERT_TRUE(QGuiApplication::focusWindow() == form->windowHandle()
                         && QApplication::focusWidget() == widget);
    }

    QString playing() const
    {
        bool ok = false;
        // Tag holds the playing channel's view row as text; an empty or non-numeric tag, or a row
        // outside the listing (as while a search narrows it), reads as "-".
        const int row = form->VScroll1->Tag.toInt(&ok);
        return ok && row >= 0 && row < form->cnt ? form->viewTable()[static_cast<size_t>(row)][0] : QStringLiteral("-");
    }

    QString state() const
    {
        // All five values sit in one string, so a mismatch prints the whole state at once, and
        // WAIT_EXPECT_EQ can retry until the state settles.
        const QLineEdit* field = form->search().field();
        return QStringLiteral("playing %1, top %2, overlay '%3', search %4, listed %5")
            .arg(playing())
            .arg(form->VScroll1->value())
            .arg(form->channelKeyboard().overlay()->text(),
                 field->isVisible() ? u'\'' + field->text() + u'\'' : QStringLiteral("closed"))
            .arg(form->cnt);
    }

    static QString expected(const KeyStep& s)
    {
        // The same format as state(), built from the step; a null search means the field is
        // closed.
        return QStringLiteral("playing %1, top %2, overlay '%3', search %4, listed %5")
            .arg(QString::fromUtf8(s.playing))
            .arg(s.top)
            .arg(QString::fromUtf8(s.overlay),
                 s.search ? u'\'' + QString::fromUtf8(s.search) + u'\'' : QStringLiteral("closed"))
            .arg(s.listed);
    }
};

TEST_F(ChannelKeysX11, EachKeyDoesItsPartWhereverTheFocusIsInEveryScreenMode)
{
    using M = Mode;
    using F = Focus;
    // Steps run in order, each from the state the one before left. For example, "17" then Return
    // plays the 17th channel, Ch16, and the top becomes 10, so rows 10–16 show it on the last
    // button. "20" plays Ch19 with top 13.
    const KeyStep steps[] = {
        {"Down with nothing playing: the first channel shown", M::Normal, F::FirstButton, {"Down"},
         "Ch00", 0, "", nullptr, 30},
        {"Down three times", M::Normal, F::Keep, {"Down", "Down", "Down"}, "Ch03", 0, "", nullptr, 30},
        {"Up", M::Normal, F::Keep, {"Up"}, "Ch02", 0, "", nullptr, 30},
        {"Page Down pages by seven", M::Normal, F::Keep, {"Next"}, "Ch02", 7, "", nullptr, 30},
        {"Page Down twice, Page Up once", M::Normal, F::Keep, {"Next", "Next", "Prior"}, "Ch02", 14, "", nullptr, 30},
        {"Down scrolls back to the channel", M::Normal, F::Keep, {"Down"}, "Ch03", 3, "", nullptr, 30},
        {"digits show over the picture", M::Normal, F::Keep, {"1", "7"}, "Ch03", 3, "17", nullptr, 30},
        {"Enter plays the number", M::Normal, F::Keep, {"Return"}, "Ch16", 10, "", nullptr, 30},
        {"a pause plays the number", M::Normal, F::Keep, {"2", "0"}, "Ch19", 13, "", nullptr, 30},
        {"Backspace: the channel before", M::Normal, F::Keep, {"BackSpace"}, "Ch16", 13, "", nullptr, 30},
        {"Backspace again: back again", M::Normal, F::Keep, {"BackSpace"}, "Ch19", 13, "", nullptr, 30},
        {"Enter plays the focused channel button", M::Normal, F::ThirdButton, {"Return"}, "Ch15", 13, "",
         nullptr, 30},
        {"a number no channel has", M::Normal, F::Keep, {"9", "9", "9", "KP_Enter"}, "Ch15", 13,
         "No channel 999", nullptr, 30},
        {"one digit", M::Normal, F::Keep, {"4"}, "Ch15", 13, "4", nullptr, 30},
        {"Esc forgets the digits", M::Normal, F::Keep, {"Escape"}, "Ch15", 13, "", nullptr, 30},
        {"Down on the picture", M::Normal, F::Picture, {"Down"}, "Ch16", 13, "", nullptr, 30},
        {"a number on the picture", M::Normal, F::Picture, {"5", "Return"}, "Ch04", 4, "", nullptr, 30},
        {"Ctrl+F opens the search", M::Normal, F::FirstButton, {"ctrl+f"}, "Ch04", 4, "", "", 30},
        {"typing searches, accents aside", M::Normal, F::Keep, {"c", "a", "f", "e"}, "-", 0, "", "cafe", 2},
        {"Down in the search field: the first match", M::Normal, F::Keep, {"Down"}, "Café 12", 0, "", "cafe", 2},
        {"Down again: the next match", M::Normal, F::Keep, {"Down"}, "CAFE 25", 0, "", "cafe", 2},
        {"Backspace in the search field edits it", M::Normal, F::Keep, {"BackSpace"}, "CAFE 25", 0, "", "caf", 2},
        {"Enter in the search field plays the first match", M::Normal, F::Keep, {"Return"}, "Café 12", 0, "",
         "caf", 2},
        {"Esc ends the search", M::Normal, F::Keep, {"Escape"}, "Café 12", 12, "", nullptr, 30},
        {"a letter in the country box searches", M::Normal, F::CountryBox, {"h"}, "-", 0, "", "h", 28},
        {"Esc again", M::Normal, F::Keep, {"Escape"}, "Café 12", 12, "", nullptr, 30},
        {"Backspace after the search", M::Normal, F::FirstButton, {"BackSpace"}, "CAFE 25", 19, "", nullptr, 30},
        {"compact: Page Down", M::Compact, F::FirstButton, {"Next"}, "CAFE 25", 23, "", nullptr, 30},
        {"compact: digits", M::Compact, F::Keep, {"2", "8"}, "CAFE 25", 23, "28", nullptr, 30},
        {"compact: Enter", M::Compact, F::Keep, {"Return"}, "Ch27", 23, "", nullptr, 30},
        {"strip extras: Up on the picture", M::StripExtras, F::Picture, {"Up"}, "Ch26", 23, "", nullptr, 30},
        {"strip extras: a digit", M::StripExtras, F::Keep, {"7"}, "Ch26", 23, "7", nullptr, 30},
        {"strip extras: Esc, then Backspace", M::StripExtras, F::Keep, {"Escape", "BackSpace"}, "Ch27", 23, "",
         nullptr, 30},
        {"full screen: Down on the picture", M::FullScreen, F::Picture, {"Down"}, "Ch28", 23, "", nullptr, 30},
        {"full screen: a digit", M::FullScreen, F::Keep, {"3"}, "Ch28", 23, "3", nullptr, 30},
        {"full screen: Enter", M::FullScreen, F::Keep, {"Return"}, "Ch02", 2, "", nullptr, 30},
        {"full screen: no search where the column is hidden; Up", M::FullScreen, F::FirstButton,
         {"ctrl+f", "Up"}, "Ch01", 1, "", nullptr, 30},
    };
    for (const KeyStep& step : steps) {
        SCOPED_TRACE(step.what);
        enter(step.mode);
        give(step.focus);
        // Starts from the count so far, so presses from focus changes or earlier steps are not
        // expected again.
        int presses = counter.presses;
        for (const QString& chord : step.keys) {
            // tap returns how many presses it sent; 0 means the chord could not be typed.
            const int n = keyboard.tap(chord);
            ASSERT_GT(n, 0) << qPrintable(chord);
            presses += n;
        }
        WAIT_ASSERT_EQ(counter.presses, presses);
        WAIT_EXPECT_EQ(state(), expected(step));
        // Only when the step expects digits or a message on the overlay: it must lie within the
        // player's area and actually show on screen.
        if (*step.overlay) {
            NumberOverlay* overlay = form->channelKeyboard().overlay();
            EXPECT_TRUE(form->ShockwaveFlash1->geometry().contains(overlay->geometry()));
            WAIT_EXPECT_EQ(onScreen(overlay, QPoint(3, 3)), kOverlayBackground);
        }
    }
}

}  // namespace
}  // namespace vistrelo::test
