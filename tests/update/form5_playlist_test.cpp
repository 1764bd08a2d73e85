// The update window reading the user's own playlist (an address or a file) in place of the
// list service, and a list service that answers with a playlist.
#include "buttons/lumo_buttons_h.h"
#include "shell/form1.h"
#include "support/http_test_server.h"
#include "support/message_recorder.h"
#include "support/program_files.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "form5_texts.h"
#include "update/form5.h"
#include "update/list_download.h"
#include "update/playlist_source.h"

#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QSettings>
#include <gtest/gtest.h>

namespace vistrelo::test {
namespace {

using namespace std::chrono_literals;

// Two entries on CRLF lines after a header that carries a guide address. The first entry has
// tvg-country, tvg-id and a comma in its name; the second has a group-title and an #EXTVLCOPT user
// agent line.
const QByteArray kPlaylist = "\xEF\xBB\xBF#EXTM3U x-tvg-url=\"http://127.0.0.1:9/g.xml\"\r\n"
                             "#EXTINF:-1 tvg-country=\"FR\" tvg-id=\"a.fr\",Alpha, the first\r\n"
                             "http://127.0.0.1:9/a.m3u8\r\n"
                             "#EXTINF:-1 group-title=\"Kids\",Beta\r\n"
                             "#EXTVLCOPT:http-user-agent=Agent/1\r\n"
                             "http://127.0.0.1:9/b.ts\r\n";
// The expected conversion of kPlaylist: name and country or group are joined by ';' and fields are
// separated by backticks. Country FR is listed as France, and tvg-id and the user agent go in the
// last field with the slash percent-encoded. Records are joined by '}' with no separator after the
// last one.
const QByteArray kCatalogue = "Alpha, the first;France`http://127.0.0.1:9/a.m3u8```tvg-id=a.fr}"
                              "Beta;Kids`http://127.0.0.1:9/b.ts```user-agent=Agent%2F1";

// Builds a playlist whose entry i is named "Ch i" and grouped by thousands: G0 for 0 to 999, G1
// for 1000 to 1999, and so on. When lateGroup is given it replaces only the last entry's group;
// for example playlistOf(3, "Late") gives the groups G0, G0, Late.
QByteArray playlistOf(int entries, const QByteArray& lateGroup = {})
{
    QByteArray bytes = "#EXTM3U\n";
    for (int i = 0; i < entries; ++i) {
        const QByteArray group = !lateGroup.isEmpty() && i == entries - 1 ? lateGroup : "G" + QByteArray::number(i / 1000);
        bytes += "#EXTINF:-1 group-title=\"" + group + "\",Ch " + QByteArray::number(i) + "\nhttp://127.0.0.1:9/"
                 + QByteArray::number(i) + "\n";
    }
    return bytes;
}

class PlaylistUpdate : public ::testing::Test {
protected:
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    ScopedSettings settings;
    HttpTestServer server;
    std::unique_ptr<Form1> main = std::make_unique<Form1>();
    // Built in the constructor body, after the list service settings and the progress image are in
    // place.
    std::unique_ptr<Form5> form;

    PlaylistUpdate()
    {
        settings.setListService(QString::fromLatin1(server.root() + "/svc/"), QString::fromLatin1(server.root() + "/alt"),
                                QStringLiteral("k"));
        QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), folder.file(QStringLiteral("progress_bar.gif")));
        form = std::make_unique<Form5>(*main);
        // One and two second limits keep failing fetches short; 16 MiB is the byte cap.
        form->listDownload().setLimits({1000ms, 2000ms, 16 * 1024 * 1024});
    }

    ~PlaylistUpdate() override
    {
        form.reset();
        main.reset();
    }

    void setPlaylist(const QString& value) { update::writePlaylistSetting(value); }

    void writeFile(const QString& name, const QByteArray& bytes)
    {
        ASSERT_TRUE(vistrelo::test::writeFile(folder.file(name), bytes));
    }

    // " All" is added only while the box is empty, so a second runUpdate in the same test, as in
    // the relative-address test, does not add it twice. Timer1 is started directly rather than
    // through Form_Load.
    void runUpdate()
    {
        if (main->Combo1->count() == 0)
            main->Combo1->addItem(QStringLiteral(" All"));
        form->Timer1->setInterval(10);
        form->Timer1->start();
        // Done when Label1 leaves kInitialNotice, which is why a test that runs twice must put
        // that text back first.
        WAIT_ASSERT_TRUE_WITHIN(form->Label1->text() != kInitialNotice, 10000);
    }
};

TEST_F(PlaylistUpdate, AddressInTheSettingIsFetchedConvertedAndListed)
{
    server.on("/my/list.m3u", HttpReply::answer(200, kPlaylist));
    setPlaylist(QString::fromLatin1(server.root() + "/my/list.m3u"));
    ASSERT_TRUE(folder.writeCatalogueFile("Old`u``\r\n"));
    // The old catalogue must give way to the conversion, with "\r\n" appended, while the list
    // service gets no request.
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kUpdated);
    EXPECT_EQ(folder.catalogueFile(), kCatalogue + "\r\n");
    EXPECT_TRUE(server.requestsFor("/svc/list.php").isEmpty());
    EXPECT_EQ(main->cntMaster, 2);
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "Alpha, the first;France");
    // Item 0 is " All"; the playlist's France and Kids follow it.
    EXPECT_EQ(main->Combo1->itemText(1), "France");
    EXPECT_EQ(main->Combo1->itemText(2), "Kids");
    EXPECT_EQ(main->masterTable()[1][catalogue::Column::Extras], "user-agent=Agent%2F1");
    // The header's guide address outlives the conversion, for the guide of later starts too.
    EXPECT_EQ(update::readPlaylistGuideSetting(), "http://127.0.0.1:9/g.xml");
}

TEST_F(PlaylistUpdate, FileInTheSettingIsReadDirectly)
{
    writeFile("mine.m3u8", kPlaylist);
    setPlaylist(folder.file("mine.m3u8"));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kUpdated);
    EXPECT_EQ(folder.catalogueFile(), kCatalogue + "\r\n");
    // A file setting makes no request to any path of the loopback server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(PlaylistUpdate, RelativeAddressesResolveAgainstWhereThePlaylistIs)
{
    // With the playlist at /my/list.m3u, "live/r%20one.ts" resolves to /my/live/r%20one.ts and
    // "../up.ts" climbs to /up.ts at the root.
    const QByteArray relative = "#EXTM3U\r\n#EXTINF:-1,Rel\r\nlive/r%20one.ts\r\n#EXTINF:-1,Up\r\n../up.ts\r\n";
    server.on("/my/list.m3u", HttpReply::answer(200, relative));
    setPlaylist(QString::fromLatin1(server.root() + "/my/list.m3u"));
    runUpdate();
    ASSERT_EQ(main->cntMaster, 2);
    EXPECT_EQ(main->masterTable()[0][catalogue::Column::Address], server.root() + "/my/live/r%20one.ts");
    EXPECT_EQ(main->masterTable()[1][catalogue::Column::Address], server.root() + "/up.ts");

    // A file's entries resolve against its folder.
    form->Label1->setText(kInitialNotice);
    writeFile("mine.m3u", relative);
    setPlaylist(folder.file("mine.m3u"));
    runUpdate();
    ASSERT_EQ(main->cntMaster, 2);
    // The %20 in the playlist entry matches the fully encoded file URL of "live/r one.ts" inside
    // the folder.
    EXPECT_EQ(main->masterTable()[0][catalogue::Column::Address],
              QUrl::fromLocalFile(folder.file("live/r one.ts")).toString(QUrl::FullyEncoded));
}

struct PlaylistFailureCase {
    const char* name;
    // Prepares the server for the case and returns the value for the playlist setting. Only
    // missing_file uses the folder argument.
    std::function<QString(HttpTestServer&, const QString& folder)> setting;
};

// Five ways the playlist cannot be had: a 404, a refused connection, an absent file, a playlist
// whose only entry has no address line, and an ftp address.
const PlaylistFailureCase kFailures[] = {
    {"http_error", [](HttpTestServer& s, const QString&) { s.on("/p.m3u", HttpReply::answer(404, "")); return QString::fromLatin1(s.root() + "/p.m3u"); }},
    {"refused", [](HttpTestServer&, const QString&) { return QString::fromLatin1(HttpTestServer::refusedRoot() + "/p.m3u"); }},
    {"missing_file", [](HttpTestServer&, const QString& f) { return f + "/nothing.m3u"; }},
    {"no_entries", [](HttpTestServer& s, const QString&) { s.on("/e.m3u", HttpReply::answer(200, "#EXTM3U\r\n#EXTINF:-1,x\r\n")); return QString::fromLatin1(s.root() + "/e.m3u"); }},
    {"not_a_web_scheme", [](HttpTestServer&, const QString&) { return QStringLiteral("ftp://127.0.0.1:9/p.m3u"); }},
};

class PlaylistFailure : public PlaylistUpdate, public ::testing::WithParamInterface<PlaylistFailureCase> {};

TEST_P(PlaylistFailure, KeepsTheSavedListWithTheFailureNotice)
{
    setPlaylist(GetParam().setting(server, folder.path()));
    // The saved catalogue is written after the setting and before the update, and it must survive
    // unchanged.
    ASSERT_TRUE(folder.writeCatalogueFile("Saved;Land`http://127.0.0.1:9/s``\r\n"));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kFailed);
    EXPECT_EQ(folder.catalogueFile(), "Saved;Land`http://127.0.0.1:9/s``\r\n");
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "Saved;Land");
    // A failing playlist does not fall back to the list service, and it leaves no guide address
    // saved.
    EXPECT_TRUE(server.requestsFor("/svc/list.php").isEmpty());
    EXPECT_EQ(update::readPlaylistGuideSetting(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, PlaylistFailure, ::testing::ValuesIn(kFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlaylistUpdate, ServiceAnswerThatIsAPlaylistIsConverted)
{
    // kPlaylist without its first three bytes and with two leading spaces. The service answer is
    // still taken as a playlist and converted to the same catalogue.
    server.on("/svc/list.php", HttpReply::answer(200, "  " + kPlaylist.mid(3)));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), kUpdated);
    EXPECT_EQ(folder.catalogueFile(), kCatalogue + "\r\n");
}

TEST_F(PlaylistUpdate, LongPlaylistIsListedWhole)
{
    // 10873 entries fall into groups G0 to G10, eleven in all, so with " All" the box holds 12
    // items. The empty VScroll1 tooltip is expected when nothing is cut.
    server.on("/big.m3u", HttpReply::answer(200, playlistOf(10873)));
    setPlaylist(QString::fromLatin1(server.root() + "/big.m3u"));
    runUpdate();
    EXPECT_EQ(form->Label1->text(), "List was updated successfully.");
    EXPECT_EQ(main->cnt, 10873);
    EXPECT_EQ(main->VScroll1->toolTip(), "");
    EXPECT_EQ(main->Combo1->count(), 12);
}

TEST_F(PlaylistUpdate, OpeningAnotherPlaylistIsANewFirstLoad)
{
    server.on("/one.m3u", HttpReply::answer(200, kPlaylist));
    server.on("/two.m3u", HttpReply::answer(200, playlistOf(3, "Late")));
    setPlaylist(QString::fromLatin1(server.root() + "/one.m3u"));
    runUpdate();
    // " All", France and Kids.
    ASSERT_EQ(main->Combo1->count(), 3);

    // What the menu, a drop and the command line all come to.
    form->updateAgain();  // as Form1::openPlaylist does once the setting is written
    setPlaylist(QString::fromLatin1(server.root() + "/two.m3u"));
    // This second call reads the new setting; the test then waits for the three entries of
    // two.m3u.
    form->updateAgain();
    WAIT_ASSERT_TRUE_WITHIN(main->cntMaster == 3, 10000);
    // Still 3 items (" All", G0 and Late), so the box is rebuilt for the new list rather than
    // added to.
    EXPECT_EQ(main->Combo1->count(), 3);
    EXPECT_EQ(main->Combo1->itemText(1), "G0");
    EXPECT_EQ(main->Combo1->itemText(2), "Late");
    EXPECT_EQ(form->Label1->text(), kUpdated);
}

TEST_F(PlaylistUpdate, OpenPlaylistRemembersItAndRefusesWhatIsNone)
{
    server.on("/p.m3u", HttpReply::answer(200, kPlaylist));
    main->Form_Load();
    main->Timer7->stop();
    const QString address = QString::fromLatin1(server.root() + "/p.m3u");
    // A reachable address is accepted and written to the playlist setting before its entries are
    // loaded.
    ASSERT_TRUE(main->openPlaylist(address));
    EXPECT_EQ(update::readPlaylistSetting(), address);
    WAIT_ASSERT_TRUE_WITHIN(main->cntMaster == 2, 10000);
    EXPECT_EQ(main->lumoButtons_H1[1]->Caption(), "Beta;Kids");

    // An rtsp address and an absent file are both refused. Each shows one message, and neither
    // replaces the remembered setting.
    EXPECT_FALSE(main->openPlaylist(QStringLiteral("rtsp://127.0.0.1:9/x")));
    EXPECT_FALSE(main->openPlaylist(folder.file("missing.m3u")));
    EXPECT_EQ(messages.shown.size(), 2);
    EXPECT_EQ(update::readPlaylistSetting(), address);

    QStringList texts;
    for (QAction* action : main->catalogueMenu()->actions())
        texts << action->text();
    // The fifth entry names the remembered playlist by the file name of its address.
    EXPECT_EQ(texts, QStringList({"Open playlist\u2026", "Open playlist address\u2026", "", "Use the list service",
                                  "Playlist: " + QUrl(address).fileName(), "", "Add provider\u2026"}));
    server.on("/svc/list.php", HttpReply::answer(200, "Service;Land`http://127.0.0.1:9/s``"));
    // Index 3 is "Use the list service". Triggering it clears the playlist setting and loads the
    // service's answer, so the box ends with " All" and Land.
    main->catalogueMenu()->actions().at(3)->trigger();
    EXPECT_TRUE(update::readPlaylistSetting().isEmpty());
    WAIT_ASSERT_TRUE_WITHIN(main->lumoButtons_H1[0]->Caption() == "Service;Land", 10000);
    EXPECT_EQ(main->Combo1->count(), 2);
}

TEST_F(PlaylistUpdate, DroppedFileOpensIt)
{
    writeFile("dropped.m3u", kPlaylist);
    main->Form_Load();
    main->Timer7->stop();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder.file("dropped.m3u"))});
    // The drag enter is accepted for a local file URL. The drop then stores the file in the
    // playlist setting and loads it.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.get(), &drop);
    WAIT_ASSERT_TRUE_WITHIN(main->cntMaster == 2, 10000);
    EXPECT_EQ(update::readPlaylistSetting(), folder.file("dropped.m3u"));
    EXPECT_EQ(main->lumoButtons_H1[0]->Caption(), "Alpha, the first;France");

    // Text that names no playlist is not taken.
    QMimeData text;
    text.setText(QStringLiteral("two\nlines"));
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main.get(), &refused);
    EXPECT_FALSE(refused.isAccepted());
}

}  // namespace
}  // namespace vistrelo::test
