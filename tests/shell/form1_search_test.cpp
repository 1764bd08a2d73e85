// The catalogue's search in the main window, and the channel played before.
#include "form1_fixture.h"
#include "playback/player.h"
#include "shell/channel_keyboard.h"
#include "shell/number_overlay.h"
#include "shell/search_panel.h"
#include "support/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <vector>
#include <ostream>

// Readable names in failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace vistrelo::test {
namespace {

// Fills the main window from a catalogue without calling Form_Load, and reads back the seven
// buttons, their number labels and the row the scroll bar's Tag names.
class Form1Search : public Form1Fixture {
protected:
    // Without Form_Load the country box starts empty; adding " All" here matches the single item
    // start-up leaves in it.
    void list(const QByteArray& catalogue)
    {
        // As start-up leaves the country box.
        if (form->Combo1->count() == 0)
            form->Combo1->addItem(QStringLiteral(" All"));
        writeCatalogue(catalogue);
        loadAndList();
    }

    // Opens the search panel before typing, and types one key at a time, so the list is narrowed
    // once for each keystroke.
    void type(const QString& text)
    {
        form->search().open();
        QTest::keyClicks(form->search().field(), text);
    }

    // What the seven buttons and their labels show: "label:caption", empty rows left out.
    QStringList shown() const
    {
        QStringList out;
        for (size_t i = 0; i < 7; ++i) {
            const QString caption = form->lumoButtons_H1[i]->Caption();
            // Buttons with no caption are left out, so a search with fewer than seven matches
            // yields just the matches; labels count from 1 in the whole list, so records[4] shows
            // as "5:".
            if (!caption.isEmpty())
                out << form->Label1[i]->text() + u':' + caption;
        }
        return out;
    }

    // The view row the scroll bar's Tag names, as the caption of that row.
    QString playing() const
    {
        bool ok = false;
        const int row = form->VScroll1->Tag.toInt(&ok);
        // Tag holds a row of the current view; a Tag that is not a number or lies outside 0..cnt-1
        // gives an empty string, which the tests read as nothing playing.
        return ok && row >= 0 && row < form->cnt ? form->viewTable()[static_cast<size_t>(row)][0] : QString();
    }

    void click(size_t button) { emit form->lumoButtons_H1[button]->Click(); }
};

// Channels in three countries; two of them past the 2,001 rows the window once held.
QByteArray searchCatalogue()
{
    QByteArrayList records;
    // 2100 records "C<i>;Land<i%3>", so C5 is in Land2 and C123 in Land0; five of them are then
    // replaced by accented or mixed-case names, two of those past row 2000.
    for (int i = 0; i < 2100; ++i)
        records << "C" + QByteArray::number(i) + ";Land" + QByteArray::number(i % 3) + "`http://127.0.0.1:9/"
                       + QByteArray::number(i) + "``";
    records[4] = "Café Télé;Land1`http://127.0.0.1:9/cafe``";
    records[10] = "CAFE NEWS;Land1`http://127.0.0.1:9/news``";
    records[11] = "Rai Cafè;Land2`http://127.0.0.1:9/rai``";
    records[2050] = "Zébra Café;Land2`http://127.0.0.1:9/zebra``";
    records[2099] = "Ørsted TV;Land2`http://127.0.0.1:9/orsted``";
    return records.join('}');
}

struct SearchCase {
    const char* what;
    // Index into Combo1; the items after " All" are the countries the loaded list adds.
    int country;  // item of the country box applied before the search; 0: " All"
    const char* typed;
    QStringList shown;
    int listed;
};

// Each case ends the search before, applies the country through lumoButtons_H8, then types; with
// at most seven matches the scroll bar's maximum is 0.
TEST_F(Form1Search, ListsTheMatchesOfEachKeystrokeNumberedAsInTheFullList)
{
    const SearchCase cases[] = {
        {"any case, any accents, past the table's last row", 0, "cafe",
         {"5:Café Télé;Land1", "11:CAFE NEWS;Land1", "12:Rai Cafè;Land2", "2051:Zébra Café;Land2"}, 4},
        {"accented text", 0, "CAFÉ N", {"11:CAFE NEWS;Land1"}, 1},
        {"a letter without decomposition", 0, "orsted", {"2100:Ørsted TV;Land2"}, 1},
        {"with a country chosen: still every channel, numbered in the whole list", 3, "caf",
         {"5:Café Télé;Land1", "11:CAFE NEWS;Land1", "12:Rai Cafè;Land2", "2051:Zébra Café;Land2"}, 4},
        {"no match", 0, "nothing like it", {}, 0},
        {"the country part is not searched", 0, "land", {}, 0},
    };
    list(searchCatalogue());
    for (const SearchCase& c : cases) {
        form->search().end();
        form->Combo1->setCurrentIndex(c.country);
        emit form->lumoButtons_H8->Click();
        type(QString::fromUtf8(c.typed));
        EXPECT_EQ(shown(), c.shown) << c.what;
        EXPECT_EQ(form->cnt, c.listed) << c.what;
        EXPECT_EQ(form->VScroll1->maximum(), 0) << c.what;
    }
}

// "c" matches 2095 plain C names plus four café names, 2099 in all; the tool tip stays empty while
// a search is active.
TEST_F(Form1Search, EachKeystrokeNarrowsAndBackspaceWidensAgain)
{
    list(searchCatalogue());
    type(QStringLiteral("c"));
    // Every match is listed: all but "Ørsted TV".
    EXPECT_EQ(form->cnt, 2099);
    EXPECT_EQ(form->VScroll1->toolTip(), "");
    QTest::keyClicks(form->search().field(), QStringLiteral("12"));
    // "c12" matches C12, the ten C120..C129 and the hundred C1200..C1299: 1 + 10 + 100 = 111.
    EXPECT_EQ(form->cnt, 111);  // C12, C120..C129, C1200..C1299
    EXPECT_EQ(form->VScroll1->toolTip(), "");
    QTest::keyClicks(form->search().field(), QStringLiteral("34"));
    EXPECT_EQ(shown(), QStringList{"1235:C1234;Land1"});
    QTest::keyClick(form->search().field(), Qt::Key_Backspace);
    // Backspace back to "c123": C123 and C1230..C1239, 11 rows; C123 is records[123], so it is
    // labelled 124 and in Land0.
    EXPECT_EQ(form->cnt, 11);  // C123, C1230..C1239
    EXPECT_EQ(shown().first(), "124:C123;Land0");
}

// Clearing the field ends the search and brings back the full list at the scroll position it had
// before, with the list's own tool tip.
TEST_F(Form1Search, AnEmptiedFieldEndsTheSearchAndRestoresTheList)
{
    list(searchCatalogue());
    form->VScroll1->setValue(40);
    const QStringList before = shown();

    type(QStringLiteral("cafe"));
    ASSERT_TRUE(form->search().active());
    form->search().field()->clear();
    EXPECT_FALSE(form->search().active());
    EXPECT_TRUE(form->search().field()->isHidden());
    EXPECT_EQ(form->cnt, 2100);
    EXPECT_EQ(form->VScroll1->value(), 40);
    EXPECT_EQ(shown(), before);
    EXPECT_EQ(form->VScroll1->toolTip(), form->listNotice());
}

// "zebra" has one match, so it sits on button 0; clicking it plays it and lights its label green.
TEST_F(Form1Search, AChannelChosenInTheSearchPlaysAndStaysLitAfterIt)
{
    list(searchCatalogue());
    type(QStringLiteral("zebra"));
    const int requested = form->ShockwaveFlash1->streamsRequested();
    click(0);
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), requested + 1);
    EXPECT_EQ(playing(), "Zébra Café;Land2");
    EXPECT_EQ(labelColour(0), kLightGreen);

    // Widened again: the same channel is lit where it now is, or nowhere.
    QTest::keyClick(form->search().field(), Qt::Key_A);
    // "zebraa" lists nothing, so no row of the view can name the channel.
    EXPECT_EQ(playing(), QString());
    QTest::keyClick(form->search().field(), Qt::Key_Backspace);
    EXPECT_EQ(playing(), "Zébra Café;Land2");
    form->search().end();
    EXPECT_EQ(playing(), "Zébra Café;Land2");  // listed without a search too, and shown
    // After the search the full list scrolls so that row 2050, the channel playing, is the first
    // button.
    EXPECT_EQ(form->VScroll1->value(), 2050);
}

// Record 2001 is the only one of its country and lies past the first 2001 rows; its label shows
// 2002.
TEST_F(Form1Search, SearchReachesTheChannelsOfACountryPastTheTable)
{
    // 2001 records of one country fill the table; the other country's lie past it.
    QByteArrayList records;
    for (int i = 0; i < 2001; ++i)
        records << "A" + QByteArray::number(i) + ";Big`http://127.0.0.1:9/a" + QByteArray::number(i) + "``";
    records << "Kanal Süd;Small`http://127.0.0.1:9/sud``";
    list(records.join('}'));
    type(QStringLiteral("sud"));
    EXPECT_EQ(shown(), QStringList{"2002:Kanal Süd;Small"});
}

// The window is shown and made active first, so keys sent to it reach the widget that has the
// focus.
class Form1Keys : public Form1Search {
protected:
    void SetUp() override
    {
        form->show();
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
        list(searchCatalogue());
    }

    // Through the window, as the keyboard delivers it.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form->windowHandle(), k, modifiers);
    }
};

TEST_F(Form1Keys, EscInTheSearchFieldEndsTheSearch)
{
    form->VScroll1->setValue(40);
    const QStringList before = shown();
    type(QStringLiteral("cafe"));
    ASSERT_EQ(QApplication::focusWidget(), form->search().field());
    key(Qt::Key_Escape);
    EXPECT_FALSE(form->search().active());
    EXPECT_TRUE(form->search().field()->isHidden());
    EXPECT_EQ(shown(), before);
    // The focus goes back to the list.
    EXPECT_EQ(QApplication::focusWidget(), form->lumoButtons_H1[0]);
}

struct BackspaceCase {
    const char* name;
    std::vector<size_t> clicks;    // buttons clicked first
    QStringList afterEachBackspace;  // the channel playing after each Backspace; empty: none
    int streams;                     // handed to the player by the Backspaces
};

// The list is at scroll 0 after loading, so button i is row i: rows 4 and 5 are Café Télé and
// C5;Land2, and each Backspace swaps between them, three streams in all. Clicking C2 twice keeps
// C1 as the one before. With no channel, or only one, played, Backspace hands nothing to the
// player.
const BackspaceCase kBackspaceCases[] = {
    {"goes_back_and_once_more_back_again", {4, 5}, {"Café Télé;Land1", "C5;Land2", "Café Télé;Land1"}, 3},
    {"choosing_the_playing_channel_again_keeps_the_one_before", {1, 2, 2}, {"C1;Land1"}, 1},
    {"nothing_before_the_first_channel", {}, {""}, 0},
    {"nothing_before_the_only_channel_played", {1}, {"C1;Land1"}, 0},
};

class Backspace : public Form1Keys, public ::testing::WithParamInterface<BackspaceCase> {};

TEST_P(Backspace, PlaysTheChannelBefore)
{
    const BackspaceCase& c = GetParam();
    for (size_t button : c.clicks)
        click(button);
    const int requested = form->ShockwaveFlash1->streamsRequested();
    for (const QString& expected : c.afterEachBackspace) {
        key(Qt::Key_Backspace);
        EXPECT_EQ(playing(), expected);
        // Only used when a channel is expected, since Tag may name no row otherwise.
        const int button = form->VScroll1->Tag.toInt() - form->VScroll1->value();
        if (!expected.isEmpty()) {
            EXPECT_EQ(labelColour(button), kLightGreen);
        }
    }
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), requested + c.streams);
}

INSTANTIATE_TEST_SUITE_P(Cases, Backspace, ::testing::ValuesIn(kBackspaceCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// C2 is played from the full list and Café Télé from the search; Backspace from the list returns
// to C2 and so must end the search to show it.
TEST_F(Form1Keys, TheChannelBeforeComesBackFromOutsideASearch)
{
    click(2);
    type(QStringLiteral("cafe"));
    click(0);
    EXPECT_EQ(playing(), "Café Télé;Land1");
    form->lumoButtons_H1[0]->setFocus();
    key(Qt::Key_Backspace);
    // C2 is not among the matches: the search ends and the list shows it.
    EXPECT_FALSE(form->search().active());
    EXPECT_EQ(playing(), "C2;Land2");
    key(Qt::Key_Backspace);
    EXPECT_EQ(playing(), "Café Télé;Land1");
}

// Typed numbers follow the labels of the whole list: 12 is records[11], a match that keeps the
// search; 300 is C299, not a match, so the search ends and row 299 becomes the seventh button
// (value 293).
TEST_F(Form1Keys, ANumberPlaysByTheLabelsNumberingAlsoDuringASearch)
{
    type(QStringLiteral("cafe"));
    form->lumoButtons_H1[0]->setFocus();
    key(Qt::Key_1);
    key(Qt::Key_2);
    EXPECT_EQ(form->channelKeyboard().overlay()->text(), "12");
    key(Qt::Key_Return);
    EXPECT_EQ(playing(), "Rai Cafè;Land2");
    EXPECT_TRUE(form->search().active());
    EXPECT_EQ(form->channelKeyboard().overlay()->text(), "");

    // A number the search does not list: the whole list again, and that channel.
    key(Qt::Key_3);
    key(Qt::Key_0);
    key(Qt::Key_0);
    key(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_FALSE(form->search().active());
    EXPECT_EQ(playing(), "C299;Land2");
    EXPECT_EQ(form->VScroll1->value(), 299 - 6);

    // 9999 is past the 2100 rows: the overlay says so, the channel playing stays, and the overlay
    // clears later.
    key(Qt::Key_9);
    key(Qt::Key_9);
    key(Qt::Key_9);
    key(Qt::Key_9);
    key(Qt::Key_Return);
    EXPECT_EQ(form->channelKeyboard().overlay()->text(), "No channel 9999");
    EXPECT_EQ(playing(), "C299;Land2");
    WAIT_EXPECT_EQ(form->channelKeyboard().overlay()->text(), "");
}

}  // namespace
}  // namespace vistrelo::test
