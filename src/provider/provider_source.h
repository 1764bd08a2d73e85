#pragma once

#include "provider/provider_api.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace vistrelo::provider {

// The provider's login as the settings keep it: `[Provider] Server=`, `User=` and whether it
// is the channel source now (`Active=`). The password is never there.
struct SavedLogin {
    QUrl server;
    QString user;
    bool active = false;
};

// Nothing when no provider is saved, or its server is not an address serverAddress takes.
std::optional<SavedLogin> readSavedLogin();
// Saves the login as the active source. False when the settings could not be written.
bool saveLogin(const QUrl& server, const QString& user);
// Keeps the login, but another source is chosen (or the provider again).
bool setProviderActive(bool active);
// Removes the [Provider] group.
bool forgetSavedLogin();
// A provider is saved and is the channel source.
bool providerIsActive();

// The login of this run, password included: only in memory.
void setSessionLogin(const Login& login);
std::optional<Login> sessionLogin();
void clearSessionLogin();

// What the player is given for a catalogue address: a provider's stored address resolved
// against the session login (empty without one: it cannot play), any other as it is.
QString playAddress(const QString& catalogueAddress);
// The guide addresses of a list (comma-separated) with the provider's stored guide address
// resolved against the session login, or left out without one.
QString resolvedGuideSources(const QString& addresses);

// The key the password is kept under in the secret store: one per server and user.
QString secretKey(const QUrl& server, const QString& user);

}  // namespace vistrelo::provider
