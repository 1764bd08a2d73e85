/*
 * Keeps the provider login in two places: the server, user and active flag in the settings through
 * settings::Store, and the full login with its password only in a process-wide optional in memory.
 * Catalogue and guide addresses stored without credentials are resolved against that session login
 * when they are used. readSavedLogin is the gate for the saved side, and both setProviderActive
 * and providerIsActive go through it.
 */
#include "provider/provider_source.h"

#include "settings/settings.h"

#include <QStringList>

namespace vistrelo::provider {
namespace {

// A function-local static, created on first use, holds the session login for the rest of the run.
std::optional<Login>& session()
{
    static std::optional<Login> login;
    return login;
}

}  // namespace

std::optional<SavedLogin> readSavedLogin()
{
    const settings::Store store;
    const QString server = store.read(settings::kProviderServer).trimmed();
    const QString user = store.read(settings::kProviderUser);
    // A missing server or user means no provider is saved.
    if (server.isEmpty() || user.isEmpty())
        return std::nullopt;
    const std::optional<QUrl> address = serverAddress(server);
    if (!address)
        return std::nullopt;
    // The active flag defaults to true when the key is absent.
    return SavedLogin{*address, user, store.read(settings::kProviderActive, true)};
}

bool saveLogin(const QUrl& server, const QString& user)
{
    settings::Store store;
    // Written fully encoded, the form that readSavedLogin passes back through serverAddress.
    store.write(settings::kProviderServer, server.toString(QUrl::FullyEncoded));
    store.write(settings::kProviderUser, user);
    store.write(settings::kProviderActive, true);
    return store.sync();
}

bool setProviderActive(bool active)
{
    // With no valid saved login there is nothing to switch, and that counts as success.
    if (!readSavedLogin())
        return true;
    return settings::write(settings::kProviderActive, active);
}

bool forgetSavedLogin()
{
    settings::Store store;
    store.remove(settings::kProviderServer);
    store.remove(settings::kProviderUser);
    store.remove(settings::kProviderActive);
    return store.sync();
}

bool providerIsActive()
{
    const std::optional<SavedLogin> saved = readSavedLogin();
    return saved && saved->active;
}

void setSessionLogin(const Login& login)
{
    session() = login;
}

std::optional<Login> sessionLogin()
{
    return session();
}

void clearSessionLogin()
{
    session().reset();
}

QString playAddress(const QString& catalogueAddress)
{
    if (!isStoredAddress(catalogueAddress))
        return catalogueAddress;
    // A stored address with no session login gives an empty string, as does one that
    // resolvedStreamAddress cannot resolve.
    if (!session())
        return {};
    return resolvedStreamAddress(catalogueAddress, *session()).value_or(QString());
}

QString resolvedGuideSources(const QString& addresses)
{
    // A list without the stored guide text comes back untouched. Otherwise it is rebuilt part by
    // part, dropping empty parts. For example, "a.xml, provider:xmltv.php" with a complete session
    // gives "a.xml," followed by the guide address; without a session it gives "a.xml".
    if (!addresses.contains(QLatin1String(kStoredGuideAddress)))
        return addresses;
    QStringList out;
    for (const QString& part : addresses.split(u',', Qt::SkipEmptyParts)) {
        if (part.trimmed() != QLatin1String(kStoredGuideAddress))
            out.append(part);
        else if (session() && session()->isComplete())
            out.append(guideAddress(*session()).toString(QUrl::FullyEncoded));
    }
    return out.join(u',');
}

QString secretKey(const QUrl& server, const QString& user)
{
    return QStringLiteral("provider %1@%2").arg(user, server.toString(QUrl::FullyEncoded));
}

}  // namespace vistrelo::provider
