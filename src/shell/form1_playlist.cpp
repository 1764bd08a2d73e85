// The main window's ways to open the user's own playlist: the catalogue column's context
// menu and a file or address dropped onto the window. The update window does the reading.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "support/messages.h"
#include "update/form5.h"
#include "provider/provider_source.h"
#include "update/playlist_source.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTimer>

namespace upd = vistrelo::update;
namespace prov = vistrelo::provider;

namespace {

// The one playlist a drop carries: a file or a web address, as a URL or as text.
QString droppedSource(const QMimeData* data)
{
    if (!data)
        return {};
    // Only a drop of exactly one URL counts; with two or more files it falls through to the text
    // check. A local file URL becomes its path and any other URL its full text, so a dropped web
    // link reaches openPlaylist as an address.
    if (data->hasUrls() && data->urls().size() == 1) {
        const QUrl url = data->urls().constFirst();
        return url.isLocalFile() ? url.toLocalFile() : url.toString();
    }
    // Text counts only as a single non-empty line after trimming. A multi-line selection yields an
    // empty string, which both drag handlers treat as nothing to open.
    if (data->hasText()) {
        const QString text = data->text().trimmed();
        if (!text.isEmpty() && !text.contains(u'\n'))
            return text;
    }
    return {};
}

}  // namespace

bool Form1::openPlaylist(const QString& source)
{
    // Relative paths are resolved against the process's current directory. On failure the message
    // quotes the trimmed input and returns false before any setting is touched.
    const std::optional<upd::PlaylistSource> playlist = upd::playlistSourceFrom(source, QDir::currentPath(), true);
    if (!playlist) {
        vistrelo::showMessage(QStringLiteral("\"%1\" is neither a playlist file nor an http or https address.")
                                  .arg(source.trimmed()),
                              vistrelo::MessageIcon::Warning, QStringLiteral("Vistrelo"));
        return false;
    }
    // The provider is switched off and the playlist saved before the list is read again, so the
    // reload reads the new source rather than the old one.
    prov::setProviderActive(false);
    upd::writePlaylistSetting(playlist->settingValue());
    readListAgain();
    return true;
}

void Form1::useListService()
{
    prov::setProviderActive(false);
    // An empty playlist setting with no active provider is exactly the state that catalogueMenu
    // shows as "Use the list service" checked.
    upd::writePlaylistSetting(QString());
    readListAgain();
}

void Form1::readListAgain()
{
    // Before the update window's first run the start-up reads the new source anyway.
    if (Timer7->isActive())
        return;
    // With no update window yet, the timer's handler is run at once to do the first read.
    if (!form5_) {
        Timer7_Timer();
        return;
    }
    form5_->updateAgain();
}

void Form1::startNewList()
{
    // This leaves a single all-countries entry, selected, until the new list fills the box.
    Combo1->clear();
    Combo1->addItem(vistrelo::catalogue::kAllCountries);
    Combo1->setCurrentIndex(0);
}

QMenu* Form1::catalogueMenu()
{
    // Made afresh each time: it shows the source in use and the provider saved now.
    if (!catalogueMenu_)
        catalogueMenu_ = new QMenu(this);
    catalogueMenu_->clear();
    catalogueMenu_->addAction(QStringLiteral("Open playlist\u2026"), this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Open playlist"), QString(),
                                                          QStringLiteral("Playlists (*.m3u *.m3u8);;All files (*)"));
        if (!file.isEmpty())
            openPlaylist(file);
    });
    catalogueMenu_->addAction(QStringLiteral("Open playlist address\u2026"), this, [this] {
        bool ok = false;
        const QString address = QInputDialog::getText(this, QStringLiteral("Open playlist address"),
                                                      QStringLiteral("Playlist address (http or https):"),
                                                      QLineEdit::Normal, QString(), &ok);
        if (ok && !address.trimmed().isEmpty())
            openPlaylist(address);
    });
    catalogueMenu_->addSeparator();
    // An active provider makes the playlist read as empty, so at most one source looks chosen. For
    // example, with a saved inactive provider and the playlist ".../tv.m3u", the service is
    // unchecked, "Playlist: tv.m3u" is checked, and the provider entry is unchecked.
    const std::optional<prov::SavedLogin> provider = prov::readSavedLogin();
    const bool providerActive = provider && provider->active;
    const QString playlist = providerActive ? QString() : upd::readPlaylistSetting();
    QAction* service = catalogueMenu_->addAction(QStringLiteral("Use the list service"), this, &Form1::useListService);
    service->setCheckable(true);
    service->setChecked(!providerActive && playlist.isEmpty());
    if (!playlist.isEmpty()) {
        QAction* current = catalogueMenu_->addAction(QStringLiteral("Playlist: ") + QFileInfo(playlist).fileName());
        current->setCheckable(true);
        current->setChecked(true);
        // This entry only shows the source in use; it has no slot, so it stays disabled.
        current->setEnabled(false);
    }
    if (provider) {
        QAction* use = catalogueMenu_->addAction(
            QStringLiteral("Use provider %1 at %2").arg(provider->user, provider->server.host()), this,
            &Form1::useProvider);
        use->setCheckable(true);
        use->setChecked(providerActive);
    }
    catalogueMenu_->addSeparator();
    catalogueMenu_->addAction(QStringLiteral("Add provider\u2026"), this, &Form1::addProvider);
    // Removal is offered only while a login is saved, active or not.
    if (provider)
        catalogueMenu_->addAction(QStringLiteral("Remove provider"), this, &Form1::removeProvider);
    return catalogueMenu_;
}

void Form1::contextMenuEvent(QContextMenuEvent* event)
{
    // The catalogue column: from the channel numbers rightwards.
    if (event->pos().x() < Label1[0]->x()) {
        // Left of the number labels, the base class handles the event; there is no catalogue menu
        // there.
        QWidget::contextMenuEvent(event);
        return;
    }
    catalogueMenu()->popup(event->globalPos());
    // The event is accepted so it does not pass on to a parent.
    event->accept();
}

void Form1::dragEnterEvent(QDragEnterEvent* event)
{
    // Unaccepted drags show the refused cursor, so only a drop that droppedSource can read is
    // offered.
    if (!droppedSource(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void Form1::dropEvent(QDropEvent* event)
{
    const QString source = droppedSource(event->mimeData());
    if (source.isEmpty())
        return;
    // Accepting now tells the drag's source that the drop succeeded before the playlist is opened.
    event->acceptProposedAction();
    // Not inside the drop: the drag's source waits for it to end.
    QTimer::singleShot(0, this, [this, source] { openPlaylist(source); });
}
