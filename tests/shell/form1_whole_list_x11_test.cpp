// A provider's list of 10,000 channels in 45 groups, with a guide, both served on loopback
// and read at start-up by the real window on a real X server: every feature reaches the
// channels far down the list, at the rows around 2,001 and at #9483, keys typed through
// XTEST. And the keys of a dialog stay the dialog's.
#include "form1_fixture.h"
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "playback/player.h"
#include "shell/channel_keyboard.h"
#include "shell/number_overlay.h"
#include "shell/search_panel.h"
#include "support/http_test_server.h"
#include "support/scoped_environment.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "update/playlist_source.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <ostream>

// Lets GoogleTest print QString values as quoted text in failure messages, instead of as raw
// bytes.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

#include "support/x11_tools.h"

namespace vistrelo::test {
namespace {

// 10,000 channels over 45 groups is 222 each with 10 left over, so G00 to G09 hold 223 channels
// and the other groups 222, as the G01 row checks.
constexpr int kListSize = 10000;
constexpr int kGroups = 45;
// Channels the guide has programmes for.
const int kGuided[] = {7, 2001, 2002, 2648, 9483, 9484};

// Channel number n (from 1) is "Ch n" in group "G<(n-1) mod 45>".
QString channelName(int number)
{
    // Channel numbers count from 1, so channel 9483 is "Ch 9483".
    return QStringLiteral("Ch %1").arg(number);
}
QString groupOf(int number)
{
    // Zero-based group index, padded to two digits: channel 7 gives (7-1) mod 45 = 6, "G06";
    // channel 272 gives 271 mod 45 = 1, "G01".
    return QStringLiteral("G%1").arg((number - 1) % kGroups, 2, 10, QLatin1Char('0'));
}
QString listed(int number)
{
    // The caption a channel button shows, name and group joined by ';', for example "Ch 272;G01".
    return channelName(number) + u';' + groupOf(number);
}

QByteArray wholeListPlaylist(const QByteArray& root)
{
    // The header's url-tvg points the program at the guide on the same loopback server.
    QByteArray bytes = "#EXTM3U url-tvg=\"" + root + "/guide.xml\"\n";
    // About 110 bytes per entry, reserved once so the 10,000 appends do not keep reallocating.
    bytes.reserve(kListSize * 110);
    for (int n = 1; n <= kListSize; ++n) {
        // Each tvg-id "ch<n>.tv" matches a channel id in the guide, and each stream address ends
        // in the channel's number, which the favourites file shows later.
        bytes += "#EXTINF:-1 tvg-id=\"ch" + QByteArray::number(n) + ".tv\" group-title=\"" + groupOf(n).toLatin1()
                 + "\"," + channelName(n).toLatin1() + "\nhttp://127.0.0.1:9/" + QByteArray::number(n) + "\n";
    }
    return bytes;
}

QByteArray xmltvTime(qint64 ms)
{
    // XMLTV time stamp: the UTC date and time as yyyyMMddHHmmss, followed by an explicit "+0000"
    // offset.
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

// "On <n> now" and "On <n> next" for the guided channels, around the real clock.
QByteArray wholeListGuide()
{
    // Built from the real clock, so each "now" programme runs from an hour ago to an hour ahead
    // and "next" fills the hour after it, whenever the test runs.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 hour = 3600 * 1000;
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n";
    for (const int n : kGuided)
        xml += "<channel id=\"ch" + QByteArray::number(n) + ".tv\"><display-name>Ch " + QByteArray::number(n)
               + "</display-name></channel>\n";
    for (const int n : kGuided) {
        const QByteArray id = "ch" + QByteArray::number(n) + ".tv";
        xml += "<programme start=\"" + xmltvTime(now - hour) + "\" stop=\"" + xmltvTime(now + hour) + "\" channel=\""
               + id + "\"><title>On " + QByteArray::number(n) + " now</title></programme>\n";
        xml += "<programme start=\"" + xmltvTime(now + hour) + "\" stop=\"" + xmltvTime(now + 2 * hour)
               + "\" channel=\"" + id + "\"><title>On " + QByteArray::number(n) + " next</title></programme>\n";
    }
    return xml + "</tv>\n";
}

// Counts the key presses that reach the program's windows.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Counts only deliveries to window objects, not to widgets, so each key counts once
        // however many widgets it then passes through.
        if (event->type() == QEvent::KeyPress && watched->isWindowType())
            ++presses;
        // Never consumes the event: the program sees every key as it would without the counter.
        return false;
    }
};

// The X key that types `c` on a US keyboard.
QString keyFor(QChar c)
{
    // Letters and digits are their own X key names. Any other character gives an empty name, for
    // which keyboard.tap is expected to type nothing, failing tap's check.
    if (c.isLetterOrNumber())
        return QString(c);
    switch (c.unicode()) {
    case u'.':
        return QStringLiteral("period");
    case u'/':
        return QStringLiteral("slash");
    case u':':
        return QStringLiteral("shift+semicolon");
    case u' ':
        return QStringLiteral("space");
    default:
        return {};
    }
}

class WholeListX11 : public ::testing::Test {
public:
    ScopedWorkingFolder work;
    MessageRecorder messages;
    ScopedSettings settings;
    // Declared before cacheVariable, because members are built in declaration order and
    // cacheVariable's initializer reads this folder's path.
    QTemporaryDir cacheHome;
    // The per-user cache folder of this run.
    ScopedEnvironmentVariable cacheVariable{"XDG_CACHE_HOME", cacheHome.path().toLocal8Bit()};
    HttpTestServer server;
    vistrelo::window::test::QuietKeyboard keyboard;
    PressCounter counter;
    std::unique_ptr<Form1> form;

    void SetUp() override
    {
        // Every key in these tests is typed through the X keyboard, so nothing can run without it.
        ASSERT_TRUE(keyboard.isOpen());
        ASSERT_TRUE(cacheHome.isValid());
        server.on("/list.m3u", HttpReply::answer(200, wholeListPlaylist(server.root())));
        server.on("/guide.xml", HttpReply::answer(200, wholeListGuide()));
        // The list service points at a root that refuses connections, so nothing reaches an
        // outside service; the list comes only from the playlist address set next.
        settings.setListService(QString::fromLatin1(HttpTestServer::refusedRoot() + "/"),
                                QString::fromLatin1(HttpTestServer::refusedRoot()), QStringLiteral("k"));
        update::writePlaylistSetting(QString::fromLatin1(server.root() + "/list.m3u"));
        // The progress animation is copied into the working folder before the window is built.
        ASSERT_TRUE(QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"),
                                work.file(QStringLiteral("progress_bar.gif"))));

        form = std::make_unique<Form1>();
        form->resize(800, 600);
        // Starts loading the list and the guide from the loopback server; the waits below let that
        // finish.
        form->Form_Load();
        // After the window's own key filters: the last filter installed sees each key first.
        QCoreApplication::instance()->installEventFilter(&counter);
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        // Up to a minute for both the whole list and the list shown to hold all 10,000 channels.
        WAIT_ASSERT_TRUE_WITHIN(form->cntMaster == kListSize && form->cnt == kListSize, 60000);
        // The guide is read once the list is there.
        form->VScroll1->setValue(0);
        // At the top of the list, button 6 shows channel 7, the first guided channel, so its tool
        // tip gaining "On 7 now" shows that the guide has been read.
        WAIT_ASSERT_TRUE_WITHIN(form->lumoButtons_H1[6]->toolTip().contains(QStringLiteral("On 7 now")), 60000);
    }

    void TearDown() override
    {
        // The filter is installed on the application, so it is removed before the window goes and
        // the fixture ends.
        QCoreApplication::instance()->removeEventFilter(&counter);
        if (form)
            form->close();
        form.reset();
    }

    // Types keys to whichever window has the X focus and waits until the program has them.
    void tap(const QStringList& chords)
    {
        // Starts from the presses already counted and adds the count each chord types, since a
        // chord such as shift+semicolon can type more than one key.
        int presses = counter.presses;
        for (const QString& chord : chords) {
            const int n = keyboard.tap(chord);
            ASSERT_GT(n, 0) << qPrintable(chord);
            presses += n;
        }
        // Returns only once the program has received every key, so callers can check results
        // straight away.
        WAIT_ASSERT_TRUE(counter.presses >= presses);
    }
    // Types `number` and Enter; then the whole list's channel `plays` (the same number
    // unless a group is chosen) is playing.
    void typeNumber(int number, int plays = 0)
    {
        QStringList keys;
        for (const QChar digit : QString::number(number))
            keys << QString(digit);
        keys << QStringLiteral("Return");
        tap(keys);
        // Example: typeNumber(7, 272) in group G01 types "7", Return and expects channel 272,
        // G01's seventh channel (2, 47, 92, 137, 182, 227, 272).
        WAIT_EXPECT_EQ(playingNumber(), plays ? plays : number);
    }
    void focusList()
    {
        // Activates the window and puts the focus on the first channel button, waiting until it
        // arrives, since focus changes through X are not immediate.
        form->activateWindow();
        form->lumoButtons_H1[0]->setFocus(Qt::OtherFocusReason);
        WAIT_ASSERT_TRUE(QApplication::focusWidget() == form->lumoButtons_H1[0]);
    }
    void chooseGroup(const QString& group)
    {
        // Chooses the group by its text and applies it by emitting the apply button's Click signal
        // directly, with no mouse.
        form->Combo1->setCurrentIndex(form->Combo1->findText(group));
        ASSERT_EQ(form->Combo1->currentText(), group);
        emit form->lumoButtons_H8->Click();
    }
    // The star's view on or off.
    void star(bool on)
    {
        // Clicks only when the state differs, because each click toggles the star's view.
        if (form->lumoButtons_H9->Value() != on)
            QTest::mouseClick(form->lumoButtons_H9, Qt::LeftButton);
        ASSERT_EQ(form->lumoButtons_H9->Value(), on);
    }
    void search(const QString& text)
    {
        // Types straight into the search field with QTest, not through X.
        form->search().open();
        QTest::keyClicks(form->search().field(), text);
    }
    // A real click on channel button `index`.
    void click(int index)
    {
        // A point inside button `index`; xdotool moves the real pointer there and clicks button 1,
        // the left button.
        const QPoint at = form->lumoButtons_H1[static_cast<std::size_t>(index)]->mapToGlobal(QPoint(20, 8));
        ASSERT_TRUE(vistrelo::window::test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                                     QString::number(at.y()), QStringLiteral("click"),
                                                     QStringLiteral("1")}));
    }
    void wheelDown()
    {
        // X mouse button 5 is one wheel step down, made over button 3 so the list receives it.
        const QPoint at = form->lumoButtons_H1[3]->mapToGlobal(QPoint(20, 8));
        ASSERT_TRUE(vistrelo::window::test::xdotool({QStringLiteral("mousemove"), QString::number(at.x()),
                                                     QString::number(at.y()), QStringLiteral("click"),
                                                     QStringLiteral("5")}));
    }

    // The whole list's number of the channel playing; 0 for none.
    int playingNumber() const
    {
        const channels::Channel& playing = form->channels().playing();
        // position is zero-based, so the whole list's number is one more; a channel that is not
        // valid gives 0.
        return playing.valid() ? playing.position + 1 : 0;
    }
    // The channel whose number is lit, by name, and on which of the seven labels; "-" for none.
    QString lit() const
    {
        bool ok = false;
        // VScroll1's Tag holds the lit row of the view table as text; when it is not a number,
        // nothing is lit.
        const int row = form->VScroll1->Tag.toInt(&ok);
        if (!ok)
            return QStringLiteral("-");
        const QString name = form->viewTable()[static_cast<std::size_t>(row)][0];
        // Labels show rows from the scroll value onwards: row 9482 with the value at 9482 is label
        // 0, and anything outside labels 0 to 6 is out of view.
        const int label = row - form->VScroll1->value();
        if (label < 0 || label >= 7)
            return name + QStringLiteral(" (out of view)");
        // A label that is lit but not light green is reported as such, so a wrong colour fails the
        // comparison.
        const bool green = labelColour(label) == kLightGreen;
        return name + QStringLiteral(" on label %1%2").arg(label).arg(green ? "" : " (not green)");
    }
    QColor labelColour(int i) const { return form->Label1[static_cast<std::size_t>(i)]->palette().color(QPalette::WindowText); }
    int greenLabels() const
    {
        int n = 0;
        for (int i = 0; i < 7; ++i)
            n += labelColour(i) == kLightGreen;
        return n;
    }
    // The button showing channel `number` of the list shown, or -1.
    int buttonShowing(const QString& name) const
    {
        for (int i = 0; i < 7; ++i) {
            if (form->lumoButtons_H1[static_cast<std::size_t>(i)]->Caption() == name)
                return i;
        }
        return -1;
    }
    QString bannerText() const { return form->guidePresenter().banner()->text(); }
    // The first column of each of the cnt rows currently shown.
    QStringList shownNames() const
    {
        QStringList out;
        for (int r = 0; r < form->cnt; ++r)
            out << form->viewTable()[static_cast<std::size_t>(r)][0];
        return out;
    }
    // Finds the channel through the search, where it must be the first row. The first entry of
    // that row's menu must offer the change wanted, adding when `favourite` is true and removing
    // otherwise; it is triggered and the search ended.
    void markThroughTheSearch(int number, bool favourite)
    {
        search(channelName(number));
        ASSERT_EQ(form->lumoButtons_H1[0]->Caption(), listed(number));
        QMenu* menu = form->channelMenu(0);
        ASSERT_EQ(menu->actions().first()->text(),
                  favourite ? QStringLiteral("Add to favourites") : QStringLiteral("Remove from favourites"));
        menu->actions().first()->trigger();
        form->search().end();
    }
};

// What a row of the table checks once its steps ran: the channel playing (its number in the
// whole list) and the lit label ("-" for none).
struct WholeListRow {
    // The row's name, shown in failure messages through SCOPED_TRACE.
    const char* what;
    // Steps run on a fixture that shows the whole list from the top, with no search and the star
    // off.
    std::function<void(WholeListX11&)> steps;
    int playing;
    QString lit;
};

// Lit on the label of a button, as lit() names it.
QString litOn(int number, int label)
{
    return listed(number) + QStringLiteral(" on label %1").arg(label);
}

// Each row starts from the state the loop below resets, so rows do not depend on one another.
const WholeListRow kWholeListRows[] = {
    {"the scroll bar reaches #9483 and a click plays it",
     [](WholeListX11& t) {
         // 10,000 rows with seven buttons: a maximum of 9993 lets the last seven rows fill the
         // buttons.
         EXPECT_EQ(t.form->VScroll1->maximum(), kListSize - 7);
         // Value 9480 puts row 9482, channel 9483, on button 2.
         t.form->VScroll1->setValue(9480);
         EXPECT_EQ(t.form->lumoButtons_H1[2]->Caption(), listed(9483));
         EXPECT_EQ(t.form->Label1[2]->text(), "9483");
         t.click(2);
         WAIT_EXPECT_EQ(t.playingNumber(), 9483);
     },
     9483, litOn(9483, 2)},
    {"the wheel pages down to #9483",
     [](WholeListX11& t) {
         t.form->VScroll1->setValue(9475);
         t.wheelDown();
         // One wheel step moves a page of seven rows, from 9475 to 9482, putting channel 9483 on
         // button 0.
         WAIT_EXPECT_EQ(t.form->VScroll1->value(), 9482);
         EXPECT_EQ(t.form->lumoButtons_H1[0]->Caption(), listed(9483));
         t.click(0);
         WAIT_EXPECT_EQ(t.playingNumber(), 9483);
     },
     9483, litOn(9483, 0)},
    {"Page Down pages to #9483 and to the end",
     [](WholeListX11& t) {
         t.focusList();
         t.form->VScroll1->setValue(9468);
         t.tap({QStringLiteral("Next")});
         // Each Next moves one page of seven: 9468, 9475, 9482.
         WAIT_EXPECT_EQ(t.form->VScroll1->value(), 9475);
         t.tap({QStringLiteral("Next")});
         WAIT_EXPECT_EQ(t.form->VScroll1->value(), 9482);
         EXPECT_EQ(t.form->lumoButtons_H1[0]->Caption(), listed(9483));
         t.form->VScroll1->setValue(9983);
         t.tap({QStringLiteral("Next"), QStringLiteral("Next")});
         // From 9983 the first page reaches 9990 and the second stops at the maximum, 9993,
         // leaving the last channel on button 6.
         WAIT_EXPECT_EQ(t.form->VScroll1->value(), kListSize - 7);
         EXPECT_EQ(t.form->lumoButtons_H1[6]->Caption(), listed(kListSize));
         t.typeNumber(9483);
     },
     9483, litOn(9483, 0)},
    {"a typed number plays #9483, with its guide in the banner and the tool tip",
     [](WholeListX11& t) {
         t.focusList();
         t.typeNumber(9483);
         // Return clears the number overlay.
         EXPECT_EQ(t.form->channelKeyboard().overlay()->text(), "");
         // The banner begins with the number, two spaces, the name and a line break, before the
         // guide's programmes.
         EXPECT_TRUE(t.bannerText().startsWith(QStringLiteral("9483  Ch 9483\n"))) << qPrintable(t.bannerText());
         EXPECT_TRUE(t.bannerText().contains(QStringLiteral("On 9483 now"))) << qPrintable(t.bannerText());
         EXPECT_TRUE(t.bannerText().contains(QStringLiteral("On 9483 next"))) << qPrintable(t.bannerText());
         const int button = t.buttonShowing(listed(9483));
         ASSERT_GE(button, 0);
         EXPECT_TRUE(t.form->lumoButtons_H1[static_cast<std::size_t>(button)]->toolTip().contains(
             QStringLiteral("On 9483 now")));
     },
     9483, litOn(9483, 6)},
    {"Down and Up from #9483",
     [](WholeListX11& t) {
         t.focusList();
         t.typeNumber(9483);
         t.tap({QStringLiteral("Down")});
         WAIT_EXPECT_EQ(t.playingNumber(), 9484);
         EXPECT_TRUE(t.bannerText().contains(QStringLiteral("On 9484 now"))) << qPrintable(t.bannerText());
         // Two presses of Up from 9484 go back past 9483 to 9482.
         t.tap({QStringLiteral("Up"), QStringLiteral("Up")});
         WAIT_EXPECT_EQ(t.playingNumber(), 9482);
     },
     9482, litOn(9482, 4)},
    {"the boundary: #2001, then Down to #2002 and back",
     [](WholeListX11& t) {
         t.focusList();
         // Rows on both sides of 2,001 must play and show their guide.
         t.typeNumber(2001);
         EXPECT_TRUE(t.bannerText().contains(QStringLiteral("On 2001 now"))) << qPrintable(t.bannerText());
         t.tap({QStringLiteral("Down")});
         WAIT_EXPECT_EQ(t.playingNumber(), 2002);
         EXPECT_TRUE(t.bannerText().startsWith(QStringLiteral("2002  Ch 2002\n"))) << qPrintable(t.bannerText());
         EXPECT_TRUE(t.form->lumoButtons_H1[6]->toolTip().contains(QStringLiteral("On 2002 now")));
         EXPECT_EQ(t.form->Label1[6]->text(), "2002");
         t.tap({QStringLiteral("Down"), QStringLiteral("Up"), QStringLiteral("Up")});
         WAIT_EXPECT_EQ(t.playingNumber(), 2001);
     },
     2001, litOn(2001, 4)},
    {"Down after playing #9483 from the search and Esc",
     [](WholeListX11& t) {
         t.search(channelName(9483));
         // The search narrows the view to the single match, still labelled with its whole-list
         // number.
         ASSERT_EQ(t.form->cnt, 1);
         EXPECT_EQ(t.form->Label1[0]->text(), "9483");
         t.tap({QStringLiteral("Return")});
         WAIT_EXPECT_EQ(t.playingNumber(), 9483);
         t.tap({QStringLiteral("Escape")});
         WAIT_EXPECT_TRUE(!t.form->search().active());
         // After Escape, Down goes on from the channel's place in the whole list, not from the
         // search's single row.
         t.tap({QStringLiteral("Down")});
         WAIT_EXPECT_EQ(t.playingNumber(), 9484);
     },
     9484, litOn(9484, 1)},
    {"Up from #2420 after a search",
     [](WholeListX11& t) {
         t.search(channelName(2420));
         // Return plays the single match and Escape closes the search, typed together.
         t.tap({QStringLiteral("Return"), QStringLiteral("Escape")});
         WAIT_EXPECT_EQ(t.playingNumber(), 2420);
         WAIT_EXPECT_TRUE(!t.form->search().active());
         t.tap({QStringLiteral("Up")});
         WAIT_EXPECT_EQ(t.playingNumber(), 2419);
     },
     2419, litOn(2419, 0)},
    {"a number the search showed plays after it",
     [](WholeListX11& t) {
         // "Ch 264" matches several channels, 2648 among them; the typed number afterwards still
         // counts in the whole list.
         t.search(QStringLiteral("Ch 264"));
         EXPECT_TRUE(t.shownNames().contains(listed(2648)));
         t.form->search().end();
         t.focusList();
         t.typeNumber(2648);
     },
     2648, litOn(2648, 6)},
    {"favourites marked through the search stay in the star's view",
     [](WholeListX11& t) {
         t.markThroughTheSearch(9483, true);
         t.markThroughTheSearch(2648, true);
         t.star(true);
         EXPECT_EQ(t.shownNames(), (QStringList{listed(2648), listed(9483)}));
         // Unmarked from the star's view: the other stays.
         t.form->channelMenu(0)->actions().first()->trigger();
         EXPECT_EQ(t.shownNames(), QStringList{listed(9483)});
         QFile file(t.work.file(QStringLiteral("favourites.txt")));
         ASSERT_TRUE(file.open(QIODevice::ReadOnly));
         const QByteArray saved = file.readAll();
         // The favourites file holds a state sign, the stream address and the name, separated by
         // tabs; unmarking leaves a "-" line rather than deleting the entry.
         EXPECT_TRUE(saved.contains("+\thttp://127.0.0.1:9/9483\tCh 9483")) << saved.toStdString();
         EXPECT_TRUE(saved.contains("-\thttp://127.0.0.1:9/2648\tCh 2648")) << saved.toStdString();
         t.click(0);
         WAIT_EXPECT_EQ(t.playingNumber(), 9483);
     },
     9483, litOn(9483, 0)},
    {"the lit number follows the channel across a change of group",
     [](WholeListX11& t) {
         t.focusList();
         t.typeNumber(7);  // All's #7, in G06
         t.chooseGroup(QStringLiteral("G01"));
         // Label 6 still reads 7, but G01's seventh row is channel 272, so nothing is lit.
         EXPECT_EQ(t.greenLabels(), 0) << "G01's #7 is another channel";
         EXPECT_EQ(t.form->Label1[6]->text(), "7");
         t.focusList();
         t.typeNumber(7, 272);  // G01's #7
         t.chooseGroup(QStringLiteral(" All"));
         EXPECT_EQ(t.greenLabels(), 0) << "All's #7 is another channel";
         // Back in All, channel 272 stays lit but out of view, since the list is shown from the
         // top.
         EXPECT_EQ(t.lit(), listed(272) + QStringLiteral(" (out of view)"));
         // G06 holds neither channel 7's neighbours nor 272, so nothing is lit at the end.
         t.chooseGroup(QStringLiteral("G06"));
     },
     272, QStringLiteral("-")},
    {"a search while a group is chosen covers every channel and says so",
     [](WholeListX11& t) {
         t.chooseGroup(QStringLiteral("G01"));
         // G01 is one of the ten groups of 223.
         ASSERT_EQ(t.form->cnt, 223);
         t.form->search().open();
         EXPECT_TRUE(t.form->search().field()->placeholderText().contains(QStringLiteral("not only G01")))
             << qPrintable(t.form->search().field()->placeholderText());
         QTest::keyClicks(t.form->search().field(), channelName(9483));
         EXPECT_EQ(t.shownNames(), QStringList{listed(9483)});
         t.tap({QStringLiteral("Return")});
         WAIT_EXPECT_EQ(t.playingNumber(), 9483);
         t.tap({QStringLiteral("Escape")});
         WAIT_EXPECT_TRUE(!t.form->search().active());
         // Escape brings back G01's 223 rows, not the whole list.
         EXPECT_EQ(t.form->cnt, 223);
         // Not in G01: Down goes on in the whole list.
         t.tap({QStringLiteral("Down")});
         WAIT_EXPECT_EQ(t.playingNumber(), 9484);
     },
     9484, QStringLiteral("-")},
};

TEST_F(WholeListX11, EveryFeatureReachesEveryChannel)
{
    // One test runs every row in turn, so the list is loaded only once for all of them.
    for (const WholeListRow& row : kWholeListRows) {
        SCOPED_TRACE(row.what);
        // Each row starts from the whole list, with no search and the star off.
        form->search().end();
        star(false);
        if (form->Combo1->currentIndex() != 0)
            chooseGroup(QStringLiteral(" All"));
        form->VScroll1->setValue(0);
        row.steps(*this);
        // A fatal failure leaves the window in an unknown state, so the rows after it are not run.
        if (HasFatalFailure())
            return;
        EXPECT_EQ(playingNumber(), row.playing);
        EXPECT_EQ(lit(), row.lit);
    }
    // A message box shown by any row fails the test.
    for (const Message& m : messages.shown)
        ADD_FAILURE() << "message shown: " << qPrintable(m.text);
}

// The keys typed into "Open playlist address…" are the dialog's: digits, Backspace and
// Enter edit and accept the address, and no channel number is typed.
TEST_F(WholeListX11, TheAddressDialogKeepsItsKeys)
{
    focusList();
    // Plays channel 5 first, so that the end can tell whether a digit typed into the dialog
    // changed the channel.
    typeNumber(5);
    const QString address = QString::fromLatin1(server.root() + "/other.m3u");
    // A one-channel list, so that reading it shows up as a whole-list count of 1.
    server.on("/other.m3u", HttpReply::answer(200, "#EXTM3U\n#EXTINF:-1,Other\nhttp://127.0.0.1:9/other\n"));
    QAction* open = nullptr;
    for (QAction* action : form->catalogueMenu()->actions()) {
        if (action->text() == QStringLiteral("Open playlist address\u2026"))
            open = action;
    }
    ASSERT_NE(open, nullptr);

    QString typed;
    // Stays "(not reached)" if the timer's lambda never gets as far as reading the overlay.
    QString overlayWhileTyping = QStringLiteral("(not reached)");
    // The dialog runs its own loop: the keys are typed from inside it.
    QTimer::singleShot(0, form.get(), [&] {
        QInputDialog* dialog = nullptr;
        WAIT_ASSERT_TRUE((dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget())) != nullptr);
        dialog->activateWindow();
        WAIT_ASSERT_TRUE(QApplication::activeWindow() == dialog);
        QStringList keys;
        // The address, then "77" and two Backspaces: the field ends exactly on the address only if
        // every key went to the dialog, and the digits would have started a channel number if they
        // had leaked.
        for (const QChar c : address + QStringLiteral("77"))
            keys << keyFor(c);
        keys << QStringLiteral("BackSpace") << QStringLiteral("BackSpace");
        tap(keys);
        auto* field = dialog->findChild<QLineEdit*>();
        ASSERT_NE(field, nullptr);
        WAIT_EXPECT_EQ(field->text(), address);
        typed = field->text();
        overlayWhileTyping = form->channelKeyboard().overlay()->text();
        // Return accepts the dialog, ending its loop, so that trigger() returns and the checks
        // below run.
        tap({QStringLiteral("Return")});
    });
    open->trigger();

    EXPECT_EQ(typed, address);
    EXPECT_EQ(overlayWhileTyping, "");
    EXPECT_EQ(update::readPlaylistSetting(), address);
    EXPECT_EQ(playingNumber(), 5) << "no channel number was typed";
    EXPECT_EQ(form->channelKeyboard().pendingNumber(), "");
    // The new list is read in the background, so the test waits for its single channel.
    WAIT_EXPECT_TRUE_WITHIN(form->cntMaster == 1, 30000);
}

}  // namespace
}  // namespace vistrelo::test
