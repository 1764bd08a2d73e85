// Favourites (the channel menu, Ctrl+D, the star's view, the marks kept across list
// downloads and restarts) and the channel played last.
#include "catalogue/catalogue_file.h"
#include "catalogue/favourite_marks.h"
#include "catalogue/last_channel.h"
#include "form1_fixture.h"
#include "playback/player.h"
#include "support/http_test_server.h"
#include "support/scoped_settings.h"
#include "support/wait.h"
#include "update/form5.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QComboBox>
#include <QMenu>
#include <QSettings>
#include <QTest>

namespace vistrelo::test {
namespace {

namespace cat = vistrelo::catalogue;

class Favourites : public Form1Fixture {
protected:
    ScopedSettings settings;

    // Runs start-up and the list update against `server`, as at a program start.
    void startWithService(const HttpTestServer& server)
    {
        settings.setListService(QString::fromLatin1(server.root() + "/"),
                                QString::fromLatin1(HttpTestServer::refusedRoot()), QStringLiteral("k"));
        form->Form_Load();
        form->show();
        WAIT_ASSERT_TRUE(form->updateWindow() != nullptr);
        form->updateWindow()->Timer1->stop();
        form->updateWindow()->Timer1_Timer();
        WAIT_ASSERT_TRUE_WITHIN(form->updateWindow()->Timer2->isActive(), 20000);
    }

    void restart()
    {
        ASSERT_TRUE(form->close());
        form = std::make_unique<Form1>();
    }

    // Chooses `text` in channel button `index`'s menu.
    static void choose(Form1& main, int index, const QString& text)
    {
        QMenu* menu = main.channelMenu(index);
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no \"" << text.toStdString() << "\" in the menu of button " << index;
    }

    QStringList listed() const
    {
        QStringList names;
        for (int r = 0; r < form->cnt; ++r)
            names << form->viewTable()[static_cast<std::size_t>(r)][cat::ViewColumn::Name];
        return names;
    }

    QString marker(const QString& name) const
    {
        for (int i = 0; i < form->cntMaster; ++i) {
            const auto& row = form->masterTable()[static_cast<std::size_t>(i)];
            if (row[cat::Column::Name] == name)
                return row[cat::Column::Favourite];
        }
        return QStringLiteral("<not loaded>");
    }

    void clickStar()
    {
        const bool before = form->lumoButtons_H9->Value();
        QTest::mouseClick(form->lumoButtons_H9, Qt::LeftButton);
        ASSERT_NE(form->lumoButtons_H9->Value(), before);
    }
};

// A and C are the service's favourites; the user marks B and unmarks C.
const QByteArray kFirstList = "A`http://127.0.0.1:9/a``1}B`http://127.0.0.1:9/b``}C`http://127.0.0.1:9/c``1}"
                              "D`http://127.0.0.1:9/d``";

struct SecondRun {
    const char* name;
    QByteArray answer;  // the list service's copy at the next start; empty: none, the saved list counts
    QStringList favourites;
};

const SecondRun kSecondRuns[] = {
    // The service's new copy: its markers moved (A dropped, C marked again), the order too.
    {"download_without_the_users_markers", "D`http://127.0.0.1:9/d``}C`http://127.0.0.1:9/c``1}"
                                           "B`http://127.0.0.1:9/b``}A`http://127.0.0.1:9/a``",
     {"B"}},
    {"no_download_saved_list", "", {"A", "B"}},
};

class FavouritesSurvive : public Favourites, public ::testing::WithParamInterface<SecondRun> {};

TEST_P(FavouritesSurvive, ARestartAndTheNextListDownload)
{
    const SecondRun& run = GetParam();
    HttpTestServer server;
    server.on("/list.php", HttpReply::answer(200, kFirstList));
    startWithService(server);
    ASSERT_EQ(listed(), QStringList({"A", "B", "C", "D"}));
    choose(*form, 2, QStringLiteral("Remove from favourites"));
    choose(*form, 1, QStringLiteral("Add to favourites"));
    EXPECT_EQ(marker("B"), "1");
    EXPECT_EQ(marker("C"), "");
    EXPECT_EQ(form->viewTable()[2][cat::ViewColumn::Favourite], "") << "the list's copy follows";
    EXPECT_TRUE(QFile::exists(folder.file(QStringLiteral("favourites.txt"))));

    restart();
    EXPECT_TRUE(catalogueBytes().startsWith("A`http://127.0.0.1:9/a``1}B`http://127.0.0.1:9/b``1}"
                                            "C`http://127.0.0.1:9/c``}"))
        << "the shutdown save writes the markers: " << catalogueBytes().constData();

    server.on("/list.php", HttpReply::answer(200, run.answer));
    startWithService(server);
    clickStar();
    EXPECT_EQ(listed(), run.favourites);

    // And the save at the end writes them into the catalogue.
    restart();
    const auto saved = cat::readCatalogueFile(folder.file(QStringLiteral("uninit.dll")));
    ASSERT_TRUE(saved);
    EXPECT_TRUE(saved->contains(QStringLiteral("B`http://127.0.0.1:9/b``1"))) << saved->toStdString();
    EXPECT_FALSE(saved->contains(QStringLiteral("C`http://127.0.0.1:9/c``1"))) << saved->toStdString();
    for (const auto& shown : messages.shown)
        EXPECT_FALSE(shown.text.contains(QStringLiteral("favour"))) << shown.text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Runs, FavouritesSurvive, ::testing::ValuesIn(kSecondRuns),
                         [](const auto& instance) { return std::string(instance.param.name); });

TEST_F(Favourites, TheStarShowsThemAloneWithTheCountryBoxAndApplyOff)
{
    writeCatalogue("A;France`http://127.0.0.1:9/a``1}B;Italy`http://127.0.0.1:9/b``}C;France`http://127.0.0.1:9/c``1");
    form->Form_Load();
    form->Timer7->stop();
    form->show();
    EXPECT_FALSE(form->lumoButtons_H9->Enabled()) << "nothing to show before the first list";
    loadAndList();
    EXPECT_EQ(form->lumoButtons_H9->ToolTipText(), "Show favourites");
    EXPECT_EQ(form->lumoButtons_H9->Mode(), vistrelo::buttons::ButtonMode::CheckBox);

    struct Step {
        bool favourites;
        QStringList listed;
    };
    const Step steps[] = {{true, {"A;France", "C;France"}}, {false, {"A;France", "B;Italy", "C;France"}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.favourites);
        form->VScroll1->setValue(0);
        clickStar();
        EXPECT_EQ(form->lumoButtons_H9->Value(), step.favourites);
        EXPECT_EQ(listed(), step.listed);
        EXPECT_EQ(form->Combo1->isEnabled(), !step.favourites);
        EXPECT_EQ(form->lumoButtons_H8->Enabled(), !step.favourites);
        EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), step.listed[0]);
    }

    // Unmarked in the favourites view, a channel leaves it at once; the number of the channel
    // playing stays with it.
    clickStar();
    emit form->lumoButtons_H1[1]->Click();  // C
    EXPECT_EQ(labelColour(1), kLightGreen);
    choose(*form, 0, QStringLiteral("Remove from favourites"));
    EXPECT_EQ(listed(), QStringList{"C;France"});
    EXPECT_EQ(form->VScroll1->Tag, "0");
    EXPECT_EQ(labelColour(0), kLightGreen);
    EXPECT_EQ(labelColour(1), kGrey);
    EXPECT_TRUE(form->lumoButtons_H9->Value());
    EXPECT_FALSE(form->Combo1->isEnabled());

    // A list update shows the whole list again, and the star says so.
    form->loadChannelsFromFile();
    form->loadChannels(false);
    EXPECT_FALSE(form->lumoButtons_H9->Value());
    EXPECT_TRUE(form->Combo1->isEnabled());
    EXPECT_EQ(listed(), QStringList({"A;France", "B;Italy", "C;France"}));
}

TEST_F(Favourites, CtrlDMarksAndUnmarksTheChannelPlaying)
{
    writeCatalogue(numberedCatalogue(3));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    loadAndList();

    QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(marker("C1"), "") << "nothing plays yet";

    emit form->lumoButtons_H1[1]->Click();
    for (const char* expected : {"1", "", "1"}) {
        QTest::keyClick(form.get(), Qt::Key_D, Qt::ControlModifier);
        EXPECT_EQ(marker("C1"), expected);
    }
    EXPECT_EQ(marker("C0"), "");
    EXPECT_EQ(cat::FavouriteMarks::readFile(folder.file(QStringLiteral("favourites.txt")))
                  .choice({QStringLiteral("http://127.0.0.1:9/1"), QStringLiteral("C1")}),
              true);
}

TEST_F(Favourites, ARightClickOnAChannelButtonOffersItsEntry)
{
    writeCatalogue("A`http://127.0.0.1:9/a``1}B`http://127.0.0.1:9/b``");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    loadAndList();
    struct Case {
        int button;
        QString entry;
    };
    const Case cases[] = {{0, QStringLiteral("Remove from favourites")}, {1, QStringLiteral("Add to favourites")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        lumoButtons_H* button = form->lumoButtons_H1[static_cast<std::size_t>(c.button)];
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), button->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(button, &event);
        WAIT_ASSERT_TRUE(qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_FALSE(menu->actions().isEmpty());
        EXPECT_EQ(menu->actions().first()->text(), c.entry);
        EXPECT_EQ(menu->actions().last()->text(), "Add provider\u2026") << "and the column's own entries";
        menu->close();
    }
}

TEST_F(Favourites, TheStarSitsInTheColumnsFreeSpaceAndMovesWithIt)
{
#if defined(__SANITIZE_ADDRESS__)
    // Under the sanitizers this test's process passes and then crashes the leak checker's own
    // tracer at exit (signal 11 while it walks the main thread's thread-local blocks), in
    // some environments only. The layout it checks is the same in the normal build.
    GTEST_SKIP() << "the leak checker's tracer crashes at this process's exit";
#endif
    form->Form_Load();
    form->Timer7->stop();
    form->Timer3->stop();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    const auto overlapsAControl = [&] {
        const QRect star = form->lumoButtons_H9->geometry();
        std::vector<QWidget*> controls{form->ShockwaveFlash1, form->VScroll1, form->Label8, form->Combo1,
                                       form->lumoButtons_H8,  form->ver,       form->Label3, form->Label4};
        for (int i = 0; i < 7; ++i) {
            controls.push_back(form->Label1[static_cast<std::size_t>(i)]);
            controls.push_back(form->lumoButtons_H1[static_cast<std::size_t>(i)]);
        }
        for (QWidget* w : form->lumoButtons_H2)
            controls.push_back(w);
        for (QWidget* w : controls) {
            if (w->geometry().intersects(star))
                return QStringLiteral("a control at %1,%2").arg(w->x()).arg(w->y());
        }
        return QString();
    };
    EXPECT_TRUE(form->lumoButtons_H9->isVisible());
    EXPECT_FALSE(form->lumoButtons_H9->geometry().isEmpty());
    EXPECT_EQ(overlapsAControl(), QString());
    const QPoint offset = form->lumoButtons_H9->pos() - form->Combo1->pos();

    // Wider and narrower again: the column follows the right edge.
    for (const int dw : {90, -60}) {
        SCOPED_TRACE(dw);
        const QPoint combo = form->Combo1->pos();
        form->resize(form->width() + dw, form->height());
        WAIT_ASSERT_EQ(form->Combo1->pos(), combo + QPoint(dw, 0));
        EXPECT_EQ(form->lumoButtons_H9->pos() - form->Combo1->pos(), offset);
        EXPECT_EQ(overlapsAControl(), QString());
    }
}

struct ResumeCase {
    const char* name;
    bool resume;
    int streams;  // handed to the player by the load
};

const ResumeCase kResumeCases[] = {{"resume_off", false, 0}, {"resume_on", true, 1}};

class LastChannel : public Favourites, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(LastChannel, IsShownAfterARestartAndPlaysWhenAsked)
{
    writeCatalogue(numberedCatalogue(20));
    loadAndList();
    form->listLoaded();
    EXPECT_TRUE(form->VScroll1->Tag.isEmpty()) << "nothing played before";
    form->VScroll1->setValue(10);
    // Written once the switching stops, not on every switch: a settings write waits for the disk.
    emit form->lumoButtons_H1[3]->Click();  // C13
    EXPECT_EQ(cat::readLastChannel(), std::nullopt) << "written at once";
    const cat::ChannelIdentity c13{QStringLiteral("http://127.0.0.1:9/13"), QStringLiteral("C13")};
    EXPECT_TRUE(waitUntil([&] { return cat::readLastChannel() == c13; }, 10000));
    // And at the latest when the window closes.
    emit form->lumoButtons_H1[2]->Click();  // C12
    EXPECT_EQ(cat::readLastChannel(), c13);
    restart();
    EXPECT_EQ(cat::readLastChannel(),
              cat::ChannelIdentity({QStringLiteral("http://127.0.0.1:9/12"), QStringLiteral("C12")}));

    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"))
        .setValue(QStringLiteral("Playback/ResumeLastChannel"), GetParam().resume);
    // The list moved on: the channel is found by its address and name, not its row.
    writeCatalogue("New`http://127.0.0.1:9/new``}" + numberedCatalogue(20));
    loadAndList();
    form->listLoaded();
    EXPECT_EQ(form->VScroll1->Tag, "13");
    EXPECT_EQ(form->VScroll1->value(), 13) << "scrolled into view";
    EXPECT_EQ(form->lumoButtons_H1[0]->Caption(), "C12");
    EXPECT_EQ(labelColour(0), kLightGreen);
    for (int i = 1; i < 7; ++i)
        EXPECT_EQ(labelColour(i), kGrey) << i;
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), GetParam().streams);

    // Only the run's first list plays it: a later update leaves the player alone.
    loadAndList();
    form->listLoaded();
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), GetParam().streams);
    EXPECT_EQ(form->VScroll1->Tag, "13");
}

INSTANTIATE_TEST_SUITE_P(Cases, LastChannel, ::testing::ValuesIn(kResumeCases),
                         [](const auto& instance) { return std::string(instance.param.name); });

// The channel played last is written two seconds after the switching stops; a list update
// within them lights the channel playing, not the one the settings still name.
TEST_F(Favourites, AListUpdateRightAfterASwitchLightsTheChannelPlaying)
{
    writeCatalogue(numberedCatalogue(20));
    loadAndList();
    form->listLoaded();
    const cat::ChannelIdentity c3{QStringLiteral("http://127.0.0.1:9/3"), QStringLiteral("C3")};
    emit form->lumoButtons_H1[3]->Click();
    ASSERT_TRUE(waitUntil([&] { return cat::readLastChannel() == c3; }, 10000));
    emit form->lumoButtons_H1[5]->Click();
    loadAndList();
    form->listLoaded();
    EXPECT_EQ(form->VScroll1->Tag, "5");
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(labelColour(i), form->VScroll1->value() + i == 5 ? kLightGreen : kGrey) << i;
}

TEST_F(Favourites, ALastChannelNoLongerListedChangesNothing)
{
    cat::writeLastChannel({QStringLiteral("http://127.0.0.1:9/gone"), QStringLiteral("Gone")});
    QSettings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"))
        .setValue(QStringLiteral("Playback/ResumeLastChannel"), true);
    writeCatalogue(numberedCatalogue(20));
    loadAndList();
    form->listLoaded();
    EXPECT_TRUE(form->VScroll1->Tag.isEmpty());
    EXPECT_EQ(form->VScroll1->value(), 0);
    EXPECT_EQ(form->ShockwaveFlash1->streamsRequested(), 0);
}

}  // namespace
}  // namespace vistrelo::test
