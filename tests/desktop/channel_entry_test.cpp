// Every way of starting a channel, on the real main window with its media-player object on a
// private session bus: after each, the lit number, Ctrl+D, the channel saved as the last
// one, the desktop's metadata and the guide banner all name the channel the player was given.
#include "bus_client.h"
#include "catalogue/favourite_marks.h"
#include "catalogue/last_channel.h"
#include "catalogue/m3u_playlist.h"
#include "guide/guide_presenter.h"
#include "guide/info_banner.h"
#include "playback/player.h"
#include "private_bus.h"
#include "shell/channel_keyboard.h"
#include "shell/form1_fixture.h"
#include "shell/search_panel.h"
#include "support/scoped_settings.h"
#include "window/channel_keys.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSettings>
#include <functional>

namespace vistrelo::test {
namespace {

namespace cat = vistrelo::catalogue;
using vistrelo::window::KeyAction;

const QString kEntryService = QStringLiteral("org.mpris.MediaPlayer2.vistrelo");
const QString kEntryPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kEntryPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
constexpr int kEntryChannels = 2010;  // past the 2,001 rows the window once held

// "C0".."C2009", in two lands by parity; C8 is the list's favourite, and C2005, past the
// table, has a logo that cannot be had (the desktop is never given its address).
QByteArray entryCatalogue()
{
    QByteArrayList records;
    for (int i = 0; i < kEntryChannels; ++i) {
        QByteArray record = "C" + QByteArray::number(i) + ";Land" + QByteArray::number(i % 2) + "`http://127.0.0.1:9/"
                            + QByteArray::number(i) + "``";
        if (i == 8)
            record += "1";
        if (i == 2005)
            record += "`tvg-logo=http%3A%2F%2F127.0.0.1%3A9%2Fc2005.png";
        records << record;
    }
    return records.join('}');
}

class EntryWindow : public Form1Fixture {
public:
    void SetUp() override
    {
        ASSERT_TRUE(bus.running());
        form->connectDesktop(bus.connection(QStringLiteral("program")));
        form->Combo1->addItem(cat::kAllCountries);
        form->Combo1->setCurrentIndex(0);
        QFile profile(folder.file(QStringLiteral("player.conf")));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        profile.write("ao=null\nvo=null\n");
        profile.close();
        form->ShockwaveFlash1->LoadMovie(0, profile.fileName());
        writeCatalogue(entryCatalogue());
        loadAndList();
        form->listLoaded();
    }

    Form1& window() { return *form; }
    void click(int button) { emit form->lumoButtons_H1[static_cast<std::size_t>(button)]->Click(); }
    void key(KeyAction action, Qt::Key key = Qt::Key_unknown)
    {
        const QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        form->channelKeyboard().perform(action, event);
    }
    void media(const char* method) { callOnBus(client, kEntryService, kEntryPath, kEntryPlayer, QString::fromLatin1(method)); }
    void chooseLand(int index)
    {
        form->Combo1->setCurrentIndex(index);
        emit form->lumoButtons_H8->Click();
    }
    QVariantMap metadata() const
    {
        return readProperty(client, kEntryService, kEntryPath, kEntryPlayer, QStringLiteral("Metadata")).toMap();
    }

protected:
    ScopedSettings settings;
    PrivateBus bus;
    QDBusConnection client = bus.connection(QStringLiteral("client"));
};

struct EntryCase {
    const char* name;
    std::function<void(EntryWindow&)> act;
    int channel;  // the channel C<n> the player must be given
    bool listed;  // whether the rows shown hold it, its number lit
    QString logo;
    bool favourite = false;  // before Ctrl+D
};

const EntryCase kEntryCases[] = {
    {"click", [](EntryWindow& w) { w.click(2); }, 2, true, {}},
    {"down", [](EntryWindow& w) { w.click(2); w.key(KeyAction::PlayNext); }, 3, true, {}},
    {"up", [](EntryWindow& w) { w.click(2); w.key(KeyAction::PlayPrevious); }, 1, true, {}},
    {"typed_number",
     [](EntryWindow& w) {
         w.key(KeyAction::Digit, Qt::Key_1);
         w.key(KeyAction::Digit, Qt::Key_2);
         w.key(KeyAction::PlayNumber);
     },
     11, true, {}},
    {"backspace", [](EntryWindow& w) { w.click(1); w.click(4); w.key(KeyAction::PlayBefore); },
     1, true, {}},
    // C2 is in Land0; the list then shows Land1 alone.
    {"backspace_to_a_channel_no_longer_listed",
     [](EntryWindow& w) {
         w.click(2);
         w.click(3);
         w.chooseLand(2);
         w.key(KeyAction::PlayBefore);
     },
     2, false, {}},
    {"enter_in_the_search",
     [](EntryWindow& w) {
         w.window().search().open(QStringLiteral("C2005"));
         w.key(KeyAction::PlayFirstListed);
     },
     2005, true, {}},
    {"search_result_clicked",
     [](EntryWindow& w) {
         w.window().search().open(QStringLiteral("C2005"));
         w.click(0);
     },
     2005, true, {}},
    {"media_next", [](EntryWindow& w) { w.click(5); w.media("Next"); }, 6, true, {}},
    {"media_previous", [](EntryWindow& w) { w.click(5); w.media("Previous"); }, 4, true, {}},
    {"media_play_first", [](EntryWindow& w) { w.media("Play"); }, 0, true, {}},
    // Past the 2,001 rows the window once held.
    {"media_next_at_row_2001",
     [](EntryWindow& w) {
         w.window().search().open(QStringLiteral("C2000"));
         w.click(0);
         w.window().search().end();
         w.media("Next");
     },
     2001, true, {}},
    // Not in the list shown (Land1 alone): the whole list's neighbour.
    {"media_previous_from_a_channel_not_listed",
     [](EntryWindow& w) {
         w.click(2);
         w.chooseLand(2);
         w.media("Previous");
     },
     1, true, {}},
    {"favourites_view",
     [](EntryWindow& w) {
         w.window().loadChannels(true);  // C8, the list's favourite
         w.click(0);
     },
     8, true, {}, true},
};

void PrintTo(const EntryCase& c, std::ostream* os)
{
    *os << c.name;
}

class EveryEntryPoint : public EntryWindow, public ::testing::WithParamInterface<EntryCase> {};

TEST_P(EveryEntryPoint, NamesTheChannelGivenToThePlayerEverywhere)
{
    const EntryCase& c = GetParam();
    const int streamsBefore = form->ShockwaveFlash1->streamsRequested();
    c.act(*this);
    const QString name = QStringLiteral("C%1").arg(c.channel);
    const cat::ChannelIdentity expected{QStringLiteral("http://127.0.0.1:9/%1").arg(c.channel), name};
    EXPECT_GT(form->ShockwaveFlash1->streamsRequested(), streamsBefore) << "the player was given a stream";
    EXPECT_EQ(form->channels().playing().identity(), expected);

    // The lit number: the row of the channel, and no row when the list does not show it.
    if (c.listed) {
        bool ok = false;
        const int row = form->VScroll1->Tag.toInt(&ok);
        ASSERT_TRUE(ok) << form->VScroll1->Tag.toStdString();
        EXPECT_EQ(cat::ChannelIdentity::of(form->viewTable()[static_cast<std::size_t>(row)]), expected);
        const int shown = row - form->VScroll1->value();
        ASSERT_TRUE(shown >= 0 && shown < 7) << "scrolled into view";
        EXPECT_EQ(labelColour(shown), kLightGreen);
    } else {
        EXPECT_TRUE(form->VScroll1->Tag.isEmpty());
    }

    // The desktop's metadata and the banner.
    const QVariantMap meta = metadata();
    EXPECT_EQ(meta.value(QStringLiteral("xesam:title")).toString(), name);
    EXPECT_EQ(meta.value(QStringLiteral("mpris:artUrl")).toString(), c.logo);
    EXPECT_TRUE(form->guidePresenter().banner()->text().section(u'\n', 0, 0).endsWith(QStringLiteral("  ") + name))
        << form->guidePresenter().banner()->text().toStdString();

    // The channel saved as the last one.
    form->writePendingLastChannel();
    EXPECT_EQ(cat::readLastChannel(), expected);

    // Ctrl+D marks it, or unmarks it.
    form->toggleFavouritePlaying();
    const cat::FavouriteMarks marks = cat::FavouriteMarks::readFile(folder.file(QStringLiteral("favourites.txt")));
    EXPECT_EQ(marks.choice(expected), !c.favourite);
    EXPECT_EQ(marks.size(), 1) << "and nothing else";
}

INSTANTIATE_TEST_SUITE_P(Cases, EveryEntryPoint, ::testing::ValuesIn(kEntryCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// Resume at start-up is an entry point too: it gives the player the channel saved last.
TEST_F(EntryWindow, ResumeAtStartUpNamesTheChannelEverywhere)
{
    const cat::ChannelIdentity c9{QStringLiteral("http://127.0.0.1:9/9"), QStringLiteral("C9")};
    cat::writeLastChannel(c9);
    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"))
        .setValue(QStringLiteral("Playback/ResumeLastChannel"), true);
    form = std::make_unique<Form1>();
    SetUp();
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), 1);
    EXPECT_EQ(form->VScroll1->Tag, "9");
    EXPECT_EQ(metadata().value(QStringLiteral("xesam:title")).toString(), "C9");
    EXPECT_TRUE(form->guidePresenter().banner()->text().startsWith(QStringLiteral("10  C9")));
    form->toggleFavouritePlaying();
    EXPECT_EQ(cat::FavouriteMarks::readFile(folder.file(QStringLiteral("favourites.txt"))).choice(c9), true);
}

}  // namespace
}  // namespace vistrelo::test
