#pragma once

#include "provider/provider_api.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vistrelo::provider {
class ProviderLoad;
}

namespace vistrelo {

// "Add provider…": server address, user name and password, with "Test" (the account check)
// and "Save" (the password into the secret store, or, without one, into memory or, ticked,
// the user's own file). Accepted once saved; the caller then reads the provider's list.
class ProviderDialog : public QDialog {
    Q_OBJECT

public:
    explicit ProviderDialog(QWidget* parent = nullptr);
    ~ProviderDialog() override;

    // The login saved (valid once accepted).
    const provider::Login& login() const { return login_; }
    // Whether the desktop has a secret store; known shortly after the dialog opens.
    bool secretStoreKnown() const { return storeKnown_; }
    bool hasSecretStore() const { return hasStore_; }

    QLineEdit* server = nullptr;
    QLineEdit* user = nullptr;
    QLineEdit* password = nullptr;
    QPushButton* test = nullptr;
    QPushButton* save = nullptr;
    QLabel* status = nullptr;
    QLabel* storeNote = nullptr;
    // Shown only without a secret store: keep the password in a file only the user can read.
    QCheckBox* keepInFile = nullptr;

    void Test_Click();
    void Save_Click();

private:
    std::optional<provider::Login> typedLogin();
    void storeAnswered(bool hasStore);

    std::unique_ptr<provider::ProviderLoad> check_;
    provider::Login login_;
    bool storeKnown_ = false;
    bool hasStore_ = false;
};

}  // namespace vistrelo
