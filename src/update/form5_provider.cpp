// The update window with a TV provider as the channel source: the password is looked for in
// memory, the secret store, the user's own file, and last asked of the user; then the
// provider's channels are read and stored as the catalogue, under credential-free addresses.
#include "update/form5.h"

#include "catalogue/catalogue_file.h"
#include "provider/password_store.h"
#include "provider/provider_load.h"
#include "provider/provider_source.h"
#include "update/list_download.h"

#include <QInputDialog>
#include <QLabel>

namespace prov = vistrelo::provider;

void Form5::fetchFromProvider(quint64 generation)
{
    const std::optional<prov::SavedLogin> saved = prov::readSavedLogin();
    if (!saved) {
        withPassword(generation, {}, {});
        return;
    }
    const std::optional<prov::Login> session = prov::sessionLogin();
    if (session && session->server == saved->server && session->user == saved->user && !session->password.isEmpty()) {
        withPassword(generation, *saved, session->password);
        return;
    }
    prov::secret_store::read(prov::secretKey(saved->server, saved->user), this,
                             [this, generation, saved = *saved](prov::StoreOutcome outcome, const QString& password) {
                                 if (generation != fetchGeneration_)
                                     return;
                                 if (outcome == prov::StoreOutcome::Done && !password.isEmpty()) {
                                     withPassword(generation, saved, password);
                                     return;
                                 }
                                 if (const std::optional<QString> fromFile = prov::password_file::read()) {
                                     withPassword(generation, saved, *fromFile);
                                     return;
                                 }
                                 // Kept only in memory, for this run.
                                 bool ok = false;
                                 const QString asked = QInputDialog::getText(
                                     this, QStringLiteral("Provider password"),
                                     QStringLiteral("Password of %1 at %2 (no secret store holds it; it is kept "
                                                    "until Vistrelo ends):")
                                         .arg(saved.user, saved.server.toDisplayString()),
                                     QLineEdit::Password, QString(), &ok);
                                 if (generation != fetchGeneration_)
                                     return;
                                 withPassword(generation, saved, ok ? asked : QString());
                             });
}

void Form5::withPassword(quint64 generation, const prov::SavedLogin& saved, const QString& password)
{
    if (password.isEmpty()) {
        sourceNotice_ = QStringLiteral("No password for the provider. The saved list is used.");
        catalogueArrived(QByteArray());
        return;
    }
    const prov::Login login{saved.server, saved.user, password};
    prov::setSessionLogin(login);
    // The same deadline and size cap as the list service.
    providerLoad_->setLimits(Inet1->limits());
    disconnect(providerLoad_.get(), nullptr, this, nullptr);
    connect(providerLoad_.get(), &prov::ProviderLoad::finished, this, [this, generation](const prov::LoadResult& r) {
        if (generation == fetchGeneration_)
            providerLoaded(r);
    });
    providerLoad_->start(login);
}

void Form5::providerLoaded(const prov::LoadResult& result)
{
    sourceNotice_ = result.notice;
    conversionCapped_ = result.conversion.capped;
    if (!result.loaded) {
        guideAddresses_.clear();
        catalogueArrived(QByteArray());
        return;
    }
    // The provider's guide, named without the login: resolved when it is fetched.
    guideAddresses_ = QString::fromLatin1(prov::kStoredGuideAddress);
    catalogueArrived(vistrelo::catalogue::encodeCatalogueLine(result.catalogue).chopped(2));
}
