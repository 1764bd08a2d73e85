// The provider as the main window's source, in the window's own update: the password asked
// where there is no secret store and kept in memory, the channels listed and stored without
// the login, the account's line, a refused login keeping the saved list; the dialog and the
// catalogue column's menu.
#include "playback/player.h"
#include "playback/stream_information.h"
#include "provider/password_store.h"
#include "provider/provider_source.h"
#include "settings/settings.h"
#include "shell/form1.h"
#include "shell/provider_dialog.h"
#include "support/message_recorder.h"
#include "support/program_files.h"
#include "support/scoped_settings.h"
#include "support/standin_provider.h"
#include "support/stream_server.h"
#include "support/wait.h"
#include "update/form5.h"
#include "update/list_download.h"
#include "update/playlist_source.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace vistrelo::test {
namespace {

namespace prov = provider;
using namespace std::chrono_literals;

const QString kViewer = QStringLiteral("viewer");
// The password holds &, + and !, and the play address check below expects it in the path exactly
// as written, with no escaping.
const QString kSecret = QStringLiteral("s3cr&t+Pass!");
// runUpdate puts this text into Label1 before starting the update, and takes the update as
// finished once the label shows anything else.
const QString kInitial = QStringLiteral("Perfoming database update, please be patient.");

// Answers the password prompt with `answer` whenever one opens; counts the prompts.
class PromptAnswerer {
public:
    // Polls every 20 ms for the active modal widget instead of waiting for a signal. A timer keeps
    // firing while a modal dialog runs, so the prompt can be answered from outside the code that
    // opened it.
    explicit PromptAnswerer(QString answer) : answer_(std::move(answer))
    {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            // A dialog still open on the next tick, before accept has closed it, is skipped, so
            // one prompt is counted once.
            if (!dialog || dialog == answered_)
                return;
            answered_ = dialog;
            ++prompts;
            // Keeps what the prompt showed, so a test can check that it names the user and hides
            // the typed text.
            label = dialog->labelText();
            echo = dialog->textEchoMode();
            // The value is set before accept, so whoever reads the dialog's text after it closes
            // gets the answer.
            dialog->setTextValue(answer_);
            dialog->accept();
        });
        timer_.start();
    }
    int prompts = 0;
    QString label;
    QLineEdit::EchoMode echo = QLineEdit::Normal;

private:
    QString answer_;
    QTimer timer_;
    // The QPointer turns null when the answered dialog is destroyed, so a later dialog at the same
    // address still counts as new.
    QPointer<QInputDialog> answered_;
};

class ProviderWindow : public ::testing::Test {
protected:
    ScopedWorkingFolder folder;
    MessageRecorder messages;
    ScopedSettings settings;
    StandInProvider provider{kViewer, kSecret};
    std::unique_ptr<Form1> main = std::make_unique<Form1>();
    // Form5 is built on a reference to *main, so it must go before main; the destructor resets
    // form first, then main.
    std::unique_ptr<Form5> form;

    ProviderWindow()
    {
        // The login in memory is kept outside the fixture, so one left by an earlier test is
        // cleared before this one builds its windows.
        prov::clearSessionLogin();
        // The animation file is placed in the working folder before Form5 is built.
        QFile::copy(QStringLiteral(VISTRELO_ASSETS_DIR "/progress_bar.gif"), folder.file(QStringLiteral("progress_bar.gif")));
        form = std::make_unique<Form5>(*main);
        // The download gets limits of 2 s, 10 s and 16 MiB, all well inside the 30 s that
        // runUpdate waits.
        form->listDownload().setLimits({2000ms, 10000ms, 16 * 1024 * 1024});
        // Saves the server and user name but no password, so each test starts with a provider set
        // up and no password in memory or in a file.
        prov::saveLogin(QUrl(provider.address()), kViewer);
    }

    ~ProviderWindow() override
    {
        form.reset();
        main.reset();
        prov::clearSessionLogin();
    }

    void runUpdate()
    {
        // Combo1 gets its leading " All" entry only when empty, so a second run adds no second
        // one; the groups then start at index 1.
        if (main->Combo1->count() == 0)
            main->Combo1->addItem(QStringLiteral(" All"));
        form->Label1->setText(kInitial);
        // A 10 ms interval starts the update almost at once; the wait fails the test if Label1
        // still shows kInitial after 30 s.
        form->Timer1->setInterval(10);
        form->Timer1->start();
        WAIT_ASSERT_TRUE_WITHIN(form->Label1->text() != kInitial, 30000);
    }
};

TEST_F(ProviderWindow, WithoutASecretStoreThePasswordIsAskedOnceAndTheChannelsListed)
{
    // A one-record catalogue is written first, so cntMaster of 5 shows the provider's list
    // replaced it.
    ASSERT_TRUE(folder.writeCatalogueFile("Old`http://127.0.0.1:9/old``\r\n"));
    PromptAnswerer answerer(kSecret);
    runUpdate();
    EXPECT_EQ(answerer.prompts, 1);
    EXPECT_EQ(answerer.echo, QLineEdit::Password);
    EXPECT_TRUE(answerer.label.contains(kViewer));
    EXPECT_EQ(form->Label1->text(), QStringLiteral("Account active until 3 March 2027 \u00b7 2 connections"));
    // Five channels are listed; their groups fill Combo1 after the " All" entry, so "Group 1" is
    // at index 1 and "Group 3" at index 3.
    ASSERT_EQ(main->cntMaster, 5);
    EXPECT_EQ(main->Combo1->itemText(1), "Group 1");
    EXPECT_EQ(main->Combo1->itemText(3), "Group 3");
    EXPECT_EQ(main->masterTable()[0][catalogue::Column::Name], "Channel 1;Group 1");
    // The address is stored as "provider:" plus a relative path, not as the full URL with the user
    // and password in it.
    EXPECT_EQ(main->masterTable()[0][catalogue::Column::Address], "provider:live/1000.ts");

    // Stored without the login; the guide named without it too; the password in memory only.
    const QByteArray stored = folder.catalogueFile();
    EXPECT_TRUE(stored.contains("provider:live/1004.ts"));
    EXPECT_FALSE(stored.contains(kSecret.toUtf8()));
    EXPECT_FALSE(stored.contains(kViewer.toUtf8()));
    EXPECT_EQ(update::readPlaylistGuideSetting(), "provider:xmltv.php");
    EXPECT_FALSE(readFile(settings.file()).contains(kSecret.toUtf8()));
    EXPECT_FALSE(QFile::exists(prov::password_file::path()));
    ASSERT_TRUE(prov::sessionLogin());
    EXPECT_EQ(prov::sessionLogin()->password, kSecret);
    // playAddress rebuilds the full URL from the session login: the server, then /live/, then the
    // user and password as path segments, then the stored stream name.
    EXPECT_EQ(prov::playAddress(QStringLiteral("provider:live/1000.ts")),
              provider.address() + "/live/viewer/s3cr&t+Pass!/1000.ts");

    // The next update of the run asks no more.
    runUpdate();
    EXPECT_EQ(answerer.prompts, 1);
    EXPECT_EQ(provider.requestsFor(QStringLiteral("get_live_streams")), 2);
}

// Played with the login filled in; shown by the stored address alone.
TEST_F(ProviderWindow, AChannelPlaysWithTheLoginAndIsShownWithoutIt)
{
    const QString clip = folder.file("clip.ts");
    ASSERT_TRUE(makeClip(clip, QStringLiteral("320x240"), 20));
    provider.clip = readFile(clip);
    // The login is put in memory directly, so no prompt appears in this test.
    prov::setSessionLogin({QUrl(provider.address()), kViewer, kSecret});
    runUpdate();
    ASSERT_EQ(main->cntMaster, 5);
    main->channels().startRow(2, channels::Reveal::Stay);
    const QByteArray stream = "/live/viewer/s3cr&t+Pass!/1002.ts";
    WAIT_ASSERT_TRUE_WITHIN(!provider.server().requestsFor(stream).isEmpty(), 30000);
    WAIT_EXPECT_EQ_WITHIN(main->ShockwaveFlash1->streamInformation().address, QStringLiteral("provider:live/1002.ts"),
                          30000);

    // Without the login in memory a provider's channel is not handed over at all.
    prov::clearSessionLogin();
    main->channels().startRow(3, channels::Reveal::Stay);
    // With no login in memory, starting row 3 shows the player's notice; the loop then checks that
    // no request for 1003.ts ever reached the server.
    WAIT_EXPECT_TRUE_WITHIN(main->ShockwaveFlash1->noticeShown(), 10000);
    for (const HttpRequest& r : provider.server().requests())
        EXPECT_FALSE(r.path.endsWith("/1003.ts"));
}

TEST_F(ProviderWindow, ARefusedLoginKeepsTheSavedListAndSaysWhy)
{
    ASSERT_TRUE(folder.writeCatalogueFile("Old`http://127.0.0.1:9/old``\r\n"));
    PromptAnswerer answerer(QStringLiteral("wrong"));
    runUpdate();
    EXPECT_EQ(form->Label1->text(),
              QStringLiteral("The provider refused the user name or the password. The saved list is used."));
    // The catalogue file is byte for byte as before, its one record is still listed, and no
    // categories were asked for, so the list was never read after the refusal.
    EXPECT_EQ(folder.catalogueFile(), "Old`http://127.0.0.1:9/old``\r\n");
    EXPECT_EQ(main->cntMaster, 1);
    EXPECT_EQ(provider.requestsFor(QStringLiteral("get_live_categories")), 0);
}

TEST_F(ProviderWindow, AKeptPasswordFileIsUsedWithoutAsking)
{
    // With the password already in its file, no prompt opens; the answerer's "never" would fail
    // the login if one did.
    ASSERT_TRUE(prov::password_file::write(kSecret));
    PromptAnswerer answerer(QStringLiteral("never"));
    runUpdate();
    // A prompt count of zero and five listed channels together show the file's password was used
    // for the login.
    EXPECT_EQ(answerer.prompts, 0);
    EXPECT_EQ(main->cntMaster, 5);
}

TEST_F(ProviderWindow, TheDialogTestsAndSavesWithoutASecretStoreAsTheUserChooses)
{
    // The fixture's saved login is removed, so the dialog starts with nothing filled in.
    prov::forgetSavedLogin();
    ProviderDialog dialog;
    // The dialog finds out whether a secret store exists without blocking, so the test waits until
    // that is known.
    WAIT_ASSERT_TRUE_WITHIN(dialog.secretStoreKnown(), 30000);
    EXPECT_FALSE(dialog.hasSecretStore());
    EXPECT_TRUE(dialog.storeNote->text().contains(QStringLiteral("no secret store")));
    EXPECT_FALSE(dialog.keepInFile->isHidden());

    // An ftp address is refused with a status message and nothing is saved.
    dialog.server->setText(QStringLiteral("ftp://x"));
    dialog.Save_Click();
    EXPECT_FALSE(prov::readSavedLogin());
    EXPECT_TRUE(dialog.status->text().contains(QStringLiteral("http or https")));

    dialog.server->setText(provider.address().mid(int(qstrlen("http://"))));  // as users type it
    dialog.user->setText(kViewer);
    dialog.password->setText(QStringLiteral("wrong"));
    dialog.Test_Click();
    WAIT_EXPECT_EQ_WITHIN(dialog.status->text(),
                          QStringLiteral("The provider refused the user name or the password. The saved list is used."),
                          30000);
    dialog.password->setText(kSecret);
    dialog.Test_Click();
    WAIT_EXPECT_EQ_WITHIN(dialog.status->text(),
                          QStringLiteral("Account active until 3 March 2027 \u00b7 2 connections"), 30000);
    // Testing the login asks only for the account, never for the channel list.
    EXPECT_EQ(provider.requestsFor(QStringLiteral("get_live_streams")), 0) << "a test reads no list";

    // Not ticked: in memory only.
    dialog.Save_Click();
    // With the box not ticked, the dialog is accepted and the server is saved, while the password
    // lives only in the session login and no password file exists.
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_TRUE(prov::readSavedLogin());
    EXPECT_EQ(prov::readSavedLogin()->server.toString(), provider.address());
    EXPECT_FALSE(QFile::exists(prov::password_file::path()));
    EXPECT_EQ(prov::sessionLogin()->password, kSecret);

    // Ticked: a file only the user can read, with a warning.
    dialog.keepInFile->setChecked(true);
    // Ticking the box shows the warning at once, before anything is saved.
    EXPECT_TRUE(dialog.status->text().startsWith(QStringLiteral("Warning:")));
    dialog.Save_Click();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(prov::password_file::path()).constData(), &info), 0);
    // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner
    // and nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(readFile(settings.file()).contains(kSecret.toUtf8()));
}

TEST_F(ProviderWindow, TheMenuShowsTheSourceInUseAndSwitchesBetweenThem)
{
    // Renders the catalogue menu as text: a checked action gets a "[x] " prefix, and separators
    // appear as empty strings.
    const auto entries = [&] {
        QStringList out;
        for (QAction* a : main->catalogueMenu()->actions())
            out << (a->isChecked() ? "[x] " : "") + a->text();
        return out;
    };
    const QString use = QStringLiteral("Use provider viewer at 127.0.0.1");
    EXPECT_EQ(entries(), QStringList({"Open playlist\u2026", "Open playlist address\u2026", "", "Use the list service",
                                      "[x] " + use, "", "Add provider\u2026", "Remove provider"}));
    // Finds the action by its exact text; "return a->trigger()" is valid because both the lambda
    // and trigger return void, and FAIL() reports a missing entry.
    const auto trigger = [&](const QString& text) {
        for (QAction* a : main->catalogueMenu()->actions())
            if (a->text() == text)
                return a->trigger();
        FAIL() << text.toStdString();
    };
    trigger(QStringLiteral("Use the list service"));
    EXPECT_FALSE(prov::providerIsActive());
    EXPECT_TRUE(entries().contains("[x] Use the list service"));
    EXPECT_TRUE(entries().contains(use));

    // A one-channel M3U playlist is written into the working folder, to be opened as a source.
    ASSERT_TRUE(writeFile(folder.file("mine.m3u"), "#EXTM3U\n#EXTINF:-1,A\nhttp://127.0.0.1:9/a\n"));
    // Opening a playlist makes it the checked source, and the list service goes back to unchecked.
    ASSERT_TRUE(main->openPlaylist(folder.file("mine.m3u")));
    EXPECT_TRUE(entries().contains("[x] Playlist: mine.m3u"));
    EXPECT_TRUE(entries().contains("Use the list service"));

    // Choosing the provider again marks it active.
    trigger(use);
    EXPECT_TRUE(prov::providerIsActive());
    EXPECT_TRUE(update::readPlaylistSetting().isEmpty()) << "the provider replaces the playlist";

    // Removing the provider drops the saved login and both provider entries, and the list service
    // is checked again.
    trigger(QStringLiteral("Remove provider"));
    EXPECT_FALSE(prov::readSavedLogin());
    EXPECT_EQ(entries(), QStringList({"Open playlist\u2026", "Open playlist address\u2026", "",
                                      "[x] Use the list service", "", "Add provider\u2026"}));
}

}  // namespace
}  // namespace vistrelo::test
