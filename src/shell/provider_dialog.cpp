/*
 * Collects a provider's server, user name and password, checks them on Test and keeps them on
 * Save. On opening, it probes the secret store, and the answer decides the note and whether the
 * keep-in-file box appears. Test and Save both go through typedLogin, which puts its complaint in
 * the status label and returns nothing on bad input. Save places the password, saves the server
 * and user, sets the session login and accepts.
 */
#include "shell/provider_dialog.h"

#include "provider/password_store.h"
#include "provider/provider_load.h"
#include "provider/provider_source.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace prov = vistrelo::provider;

namespace vistrelo {

ProviderDialog::ProviderDialog(QWidget* parent)
    : QDialog(parent), check_(std::make_unique<prov::ProviderLoad>())
{
    setWindowTitle(QStringLiteral("Add provider"));
    server = new QLineEdit(this);
    server->setPlaceholderText(QStringLiteral("http://server.example:8080"));
    user = new QLineEdit(this);
    password = new QLineEdit(this);
    password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Server address:"), server);
    form->addRow(QStringLiteral("User name:"), user);
    form->addRow(QStringLiteral("Password:"), password);

    storeNote = new QLabel(this);
    storeNote->setWordWrap(true);
    keepInFile = new QCheckBox(
        QStringLiteral("Keep the password in a file only I can read (it is not encrypted there)"), this);
    // Hidden until storeAnswered learns there is no store; nothing hides it again.
    keepInFile->hide();
    status = new QLabel(this);
    status->setWordWrap(true);

    test = new QPushButton(QStringLiteral("Test"), this);
    save = new QPushButton(QStringLiteral("Save"), this);
    save->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(test);
    buttons->addWidget(save);
    buttons->addWidget(cancel);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(storeNote);
    layout->addWidget(keepInFile);
    layout->addWidget(status);
    layout->addLayout(buttons);

    connect(test, &QPushButton::clicked, this, &ProviderDialog::Test_Click);
    connect(save, &QPushButton::clicked, this, &ProviderDialog::Save_Click);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Ticking writes the warning into the status label; unticking clears whatever the status
    // showed, including a test result.
    connect(keepInFile, &QCheckBox::toggled, this, [this](bool on) {
        status->setText(on ? QStringLiteral("Warning: anyone who can read your files as you, or a copy of them, "
                                            "can read the password.")
                           : QString());
    });
    // The reply to Test re-enables the button that was disabled while checking and shows the
    // check's notice.
    connect(check_.get(), &prov::ProviderLoad::finished, this, [this](const prov::LoadResult& result) {
        test->setEnabled(true);
        status->setText(result.notice);
    });

    // Whether there is a secret store: a read of an entry that is not there says so.
    prov::secret_store::read(QStringLiteral("provider probe"), this,
                             [this](prov::StoreOutcome outcome, const QString&) {
                                 // Every outcome except NoStore, including a missing entry, counts
                                 // as a store being present.
                                 storeAnswered(outcome != prov::StoreOutcome::NoStore);
                             });
}

ProviderDialog::~ProviderDialog() = default;

void ProviderDialog::storeAnswered(bool hasStore)
{
    // Set whatever the answer, so secretStoreKnown turns true once the probe replies.
    storeKnown_ = true;
    hasStore_ = hasStore;
    if (hasStore) {
        storeNote->setText(QStringLiteral("The password is kept in your desktop's secret store."));
        return;
    }
    storeNote->setText(QStringLiteral("There is no secret store on this desktop. The password is asked at each "
                                      "start and kept only while Vistrelo runs, unless you tick the box below."));
    keepInFile->show();
}

std::optional<prov::Login> ProviderDialog::typedLogin()
{
    // The address is checked before the names; the user name is trimmed, while the password is
    // kept exactly as typed.
    const std::optional<QUrl> address = prov::serverAddress(server->text());
    if (!address) {
        status->setText(QStringLiteral("The server address must be an http or https address, such as "
                                       "http://server.example:8080."));
        return std::nullopt;
    }
    if (user->text().trimmed().isEmpty() || password->text().isEmpty()) {
        status->setText(QStringLiteral("Enter the user name and the password."));
        return std::nullopt;
    }
    return prov::Login{*address, user->text().trimmed(), password->text()};
}

void ProviderDialog::Test_Click()
{
    const std::optional<prov::Login> typed = typedLogin();
    if (!typed)
        return;
    status->setText(QStringLiteral("Testing\u2026"));
    // Disabled until finished arrives, so only one check runs at a time.
    test->setEnabled(false);
    check_->checkAccount(*typed);
}

void ProviderDialog::Save_Click()
{
    const std::optional<prov::Login> typed = typedLogin();
    if (!typed)
        return;
    const QString key = prov::secretKey(typed->server, typed->user);
    // One provider at a time: the password of the one replaced goes with it.
    if (const std::optional<prov::SavedLogin> old = prov::readSavedLogin()) {
        // The same server and user give the same key, so the old entry is left for the write to
        // replace.
        const QString oldKey = prov::secretKey(old->server, old->user);
        if (oldKey != key)
            prov::secret_store::removeNow(oldKey);
    }
    // The file is replaced in one step when it stays the password's place: removed first, a
    // write that failed (a full disk) would lose the password it held.
    if (!keepInFile->isChecked())
        prov::password_file::remove();
    // When ticked, the store is skipped: NoStore sends the password to the file below.
    const prov::StoreOutcome stored =
        keepInFile->isChecked() ? prov::StoreOutcome::NoStore : prov::secret_store::writeNow(key, typed->password);
    if (stored != prov::StoreOutcome::Done) {
        // Unticked with the box hidden, a store write that did not return Done reveals the box;
        // the login below is still saved either way.
        if (keepInFile->isChecked()) {
            if (!prov::password_file::write(typed->password)) {
                status->setText(QStringLiteral("The password file could not be written."));
                return;
            }
        } else if (!keepInFile->isVisible()) {
            // The store went away since the dialog opened: say so and offer the file.
            storeAnswered(false);
        }
    }
    // Only the server and user go to the settings; a failure leaves the dialog open with the
    // password already placed.
    if (!prov::saveLogin(typed->server, typed->user)) {
        status->setText(QStringLiteral("The settings could not be written."));
        return;
    }
    // login_ is set only here, just before accept, so login() holds the typed values once the
    // dialog is accepted.
    login_ = *typed;
    prov::setSessionLogin(login_);
    accept();
}

}  // namespace vistrelo
