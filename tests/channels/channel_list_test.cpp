// The channel list without a window: the rows shown, and the channel playing across loads.
#include "channels/channel_list.h"

#include <QSignalSpy>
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

TEST(ChannelList, ASearchResultPastTheTableIsTheWholeRecord)
{
    Loaded l(2100);
    ASSERT_EQ(l.list.masterRows(), cat::kTableRows);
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
    EXPECT_EQ(l.list.litRow(), -1) << "the table does not list it";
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
