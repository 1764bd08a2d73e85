// The channel list without a window: the rows shown, and the channel playing across loads.
#include "channels/channel_list.h"

#include <QSignalSpy>
#include <cctype>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

namespace cat = vistrelo::catalogue;
using channels::Channel;
using channels::ChannelList;
using channels::Reveal;

// "C0".."C<n-1>" in two lands by parity; C2050 carries extras.
QString landsCatalogue(int n)
{
    QStringList records;
    for (int i = 0; i < n; ++i)
        records << QStringLiteral("C%1;Land%2`http://127.0.0.1:9/%1``").arg(i).arg(i % 2);
    if (n > 2050)
        records[2050] += QStringLiteral("`tvg-id=c2050");
    return records.join(u'}');
}

struct Loaded {
    ChannelList list;
    cat::ListCountryBox box;

    explicit Loaded(int n) { load(n); }
    void load(int n, int land = 0)
    {
        box.selected = land;
        list.load(landsCatalogue(n), box);
        list.showList(false);
    }
    QString name(int viewRow) const { return list.view()[static_cast<std::size_t>(viewRow)][0]; }
    QString playingName() const { return list.playing().record[cat::Column::Name]; }
};

TEST(ChannelList, TheChannelBeforeIsKeptAcrossLoadsThatHideIt)
{
    Loaded l(20);
    QSignalSpy started(&l.list, &ChannelList::started);
    ASSERT_TRUE(l.list.startRow(2, Reveal::Stay));  // C2, Land0
    ASSERT_TRUE(l.list.startRow(3, Reveal::Stay));  // C3, Land1
    EXPECT_EQ(l.list.litRow(), 3);

    l.load(20, 2);  // Land1 alone: C3 is row 1, C2 is gone
    EXPECT_EQ(l.list.litRow(), 1) << "the lit row follows the channel";
    ASSERT_TRUE(l.list.startBefore(Reveal::Nearest));
    EXPECT_EQ(l.playingName(), "C2;Land0") << "plays though not listed";
    EXPECT_EQ(l.list.litRow(), -1);
    EXPECT_EQ(l.list.before().record[cat::Column::Name], "C3;Land1");
    EXPECT_EQ(started.count(), 3);

    l.load(20, 0);  // all again
    EXPECT_EQ(l.list.litRow(), 2);
    EXPECT_EQ(l.list.playing().position, 2);

    // The same channel again keeps the one before.
    ASSERT_TRUE(l.list.startRow(2, Reveal::Stay));
    EXPECT_EQ(l.list.before().record[cat::Column::Name], "C3;Land1");
    EXPECT_FALSE(l.list.startRow(20, Reveal::Stay)) << "past the rows shown";
    EXPECT_EQ(started.count(), 4);
}

TEST(ChannelList, ASearchResultPastTheOldTableIsTheWholeRecordAndStaysListed)
{
    Loaded l(2100);
    ASSERT_EQ(l.list.masterRows(), 2100);
    ASSERT_EQ(l.list.rows(), 2100);
    ASSERT_EQ(l.list.fullSize(), 2100);
    l.list.setSearchText(QStringLiteral("c2050"));
    ASSERT_EQ(l.list.showList(false), 1);
    EXPECT_EQ(l.list.channelNumber(0), 2051);
    EXPECT_EQ(l.list.viewRowOfNumber(2051), 0);
    ASSERT_TRUE(l.list.startRow(0, Reveal::Nearest));
    EXPECT_EQ(l.list.playing().position, 2050);
    EXPECT_EQ(l.list.playing().record[cat::Column::Extras], "tvg-id=c2050");
    EXPECT_EQ(l.list.litRow(), 0);

    l.list.setSearchText({});
    l.list.showList(false);
    EXPECT_EQ(l.list.litRow(), 2050) << "the whole list shows it";
    EXPECT_EQ(l.list.viewRowOfNumber(2100), 2099);
    EXPECT_EQ(l.list.viewRowOfNumber(2101), -1);
}

// Up and Down from the channel playing: in the rows shown while they hold it, else in the
// whole list.
struct StepCase {
    const char* what;
    int land;           // 0: all, 1: the even channels, 2: the odd ones
    bool favourites;    // the star's view (C5, C2647, C9482 and C9490 are favourites)
    int playing;        // the whole list's place of the channel started (from a search)
    int delta;
    int expected;       // the place that plays next; -1: none, nothing starts
    int litAfter;       // the row lit then
};

const StepCase kStepCases[] = {
    {"down past the old table's end", 0, false, 2000, +1, 2001, 2001},
    {"up far down the list", 0, false, 2419, -1, 2418, 2418},
    {"down after a search, at #9483", 0, false, 9482, +1, 9483, 9483},
    {"down from the list's last", 0, false, 9999, +1, -1, 9999},
    {"up from the list's first", 0, false, 0, -1, -1, 0},
    {"in a country: its next channel", 1, false, 9482, +1, 9484, 4742},
    {"another country's channel: the whole list", 1, false, 9483, +1, 9484, 4742},
    {"another country's channel: up in the whole list", 1, false, 9483, -1, 9482, 4741},
    {"favourites: the next favourite", 0, true, 2647, +1, 9482, 2},
    {"not a favourite: the whole list", 0, true, 9000, -1, 8999, -1},
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    *os << c.what;
}

class UpDown : public ::testing::TestWithParam<StepCase> {};

TEST_P(UpDown, MoveFromTheChannelPlaying)
{
    const StepCase& c = GetParam();
    ChannelList list;
    cat::ListCountryBox box;
    list.load(landsCatalogue(10000), box);  // the first load collects the lands
    box.selected = c.land;
    list.load(landsCatalogue(10000), box);
    for (const int favourite : {5, 2647, 9482, 9490})
        cat::setFavourite(list.master()[std::size_t(favourite)], true);
    // Chosen through a search, which lists every channel; then the list as before.
    list.setSearchText(QStringLiteral("C%1").arg(c.playing));
    list.showList(false);
    ASSERT_EQ(list.channelNumber(0), c.playing + 1);
    list.start(list.channelOf(0), Reveal::Nearest);
    list.setSearchText({});
    list.showList(c.favourites);

    EXPECT_EQ(list.step(c.delta, 0, Reveal::Nearest), c.expected >= 0);
    EXPECT_EQ(list.playing().position, c.expected >= 0 ? c.expected : c.playing);
    EXPECT_EQ(list.litRow(), c.litAfter);
}

INSTANTIATE_TEST_SUITE_P(Cases, UpDown, ::testing::ValuesIn(kStepCases),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// Nothing playing: the top row in view.
TEST(ChannelList, UpDownWithNothingPlayingStartTheTopRowInView)
{
    Loaded l(30);
    EXPECT_EQ(l.list.neighbour(+1, 12).position, 12);
    ASSERT_TRUE(l.list.step(-1, 12, Reveal::Nearest));
    EXPECT_EQ(l.list.playing().position, 12);
}

TEST(ChannelList, ASearchCoversEveryCountry)
{
    Loaded l(100);
    l.load(100, 2);  // Land1: the odd channels
    ASSERT_EQ(l.list.rows(), 50);
    EXPECT_TRUE(l.list.countryChosen());
    EXPECT_EQ(l.list.country(), "Land1");
    l.list.setSearchText(QStringLiteral("C4"));
    // C4, C40..C49, each numbered by its place in the whole list.
    ASSERT_EQ(l.list.showList(false), 11);
    EXPECT_EQ(l.name(0), "C4;Land0");
    EXPECT_EQ(l.list.channelNumber(0), 5);
    EXPECT_EQ(l.list.channelNumber(10), 50);
    l.list.setSearchText({});
    EXPECT_EQ(l.list.showList(false), 50);
    EXPECT_EQ(l.name(2), "C5;Land1");
    l.load(100, 0);
    EXPECT_FALSE(l.list.countryChosen());
}

TEST(ChannelList, TheRememberedChannelIsLitUntilOneStarts)
{
    Loaded l(10);
    l.list.remember({QStringLiteral("http://127.0.0.1:9/7"), QStringLiteral("C7")});
    EXPECT_EQ(l.list.litRow(), 7);
    EXPECT_FALSE(l.list.playing().valid());
    l.list.startRow(1, Reveal::Stay);
    EXPECT_EQ(l.list.litRow(), 1);
    EXPECT_FALSE(l.list.before().valid()) << "a remembered channel was never played in this run";
}

}  // namespace
}  // namespace vistrelo::test
