// The main window's TV provider entries: adding one through its dialog, choosing it again as
// the source, and removing it with its password. The update window does the reading.
#include "shell/form1.h"

#include "provider/password_store.h"
#include "provider/provider_source.h"
#include "shell/provider_dialog.h"
#include "update/playlist_source.h"

namespace prov = vistrelo::provider;

void Form1::addProvider()
{
    vistrelo::ProviderDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The provider replaces the playlist as the source, as a playlist replaces the service.
    vistrelo::update::writePlaylistSetting(QString());
    readListAgain();
}

void Form1::useProvider()
{
    if (!prov::setProviderActive(true))
        return;
    vistrelo::update::writePlaylistSetting(QString());
    readListAgain();
}

void Form1::removeProvider()
{
    if (const std::optional<prov::SavedLogin> saved = prov::readSavedLogin())
        prov::secret_store::remove(prov::secretKey(saved->server, saved->user), this, [](prov::StoreOutcome) {});
    prov::password_file::remove();
    prov::clearSessionLogin();
    const bool wasActive = prov::providerIsActive();
    prov::forgetSavedLogin();
    if (wasActive)
        readListAgain();
}
