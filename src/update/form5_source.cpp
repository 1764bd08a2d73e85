// Where the update window reads the list: the user's playlist when one is set, the list
// service otherwise.
#include "update/form5.h"

#include "provider/provider_load.h"
#include "provider/provider_source.h"
#include "update/list_download.h"
#include "update/list_service.h"
#include "update/playlist_source.h"

#include <QDir>

namespace upd = vistrelo::update;

void Form5::fetchList()
{
    const quint64 generation = ++fetchGeneration_;
    Inet1->cancel();
    providerLoad_->cancel();
    sourceNotice_.clear();
    if (vistrelo::provider::providerIsActive()) {
        fetchFromProvider(generation);
        return;
    }
    const QString setting = upd::readPlaylistSetting();
    fromPlaylist_ = !setting.isEmpty();
    playlistLocation_.clear();
    if (!fromPlaylist_) {
        downloadGeneration_ = generation;
        Inet1->start(upd::listAddresses(upd::readListServiceSettings()));
        return;
    }
    const std::optional<upd::PlaylistSource> source = upd::playlistSourceFrom(setting, QDir::currentPath(), false);
    if (source && source->isAddress()) {
        // The same deadline, size cap, redirect and TLS rules as the list service.
        playlistLocation_ = source->address;
        downloadGeneration_ = generation;
        Inet1->start({source->address});
        return;
    }
    // A file (or a setting that names nothing readable: that fails like an empty answer),
    // answered from the event loop as a download would be.
    const QString file = source ? source->file : QString();
    if (!file.isEmpty())
        playlistLocation_ = QUrl::fromLocalFile(file);
    const qint64 cap = Inet1->limits().maxBodyBytes;
    QMetaObject::invokeMethod(
        this, [this, generation, file, cap] {
            if (generation == fetchGeneration_)
                listArrived(file.isEmpty() ? QByteArray() : upd::readPlaylistFile(file, cap));
        },
        Qt::QueuedConnection);
}
