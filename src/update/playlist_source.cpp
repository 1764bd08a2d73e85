/*
 * Turns the playlist setting into a web address or an absolute file path, reads and writes the
 * playlist and guide settings, and turns a fetched answer into catalogue text. answerListsChannel
 * wraps catalogueAnswer, so the update window can check an answer and keep its converted form in
 * one call.
 */
#include "update/playlist_source.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"
#include "settings/settings.h"
#include "update/list_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vistrelo::update {

QString PlaylistSource::settingValue() const
{
    // An address is stored fully percent-encoded; a file is stored as its absolute path.
    return isAddress() ? address.toString(QUrl::FullyEncoded) : file;
}

std::optional<PlaylistSource> playlistSourceFrom(const QString& text, const QString& folder, bool mustExist)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    PlaylistSource source;
    const QUrl url(trimmed);
    // "C:" or a path with a colon in it is no scheme: only letters before "://" or "file:" count.
    const bool hasScheme = url.isValid() && !url.scheme().isEmpty() && trimmed.contains(u':')
                           && (trimmed.indexOf(u"://") == url.scheme().size() || url.isLocalFile());
    // A web address must pass the fetch's check. "C:\list.m3u" has no "://" right after its scheme
    // and is no local-file URL, so it is read as a path.
    if (hasScheme && !url.isLocalFile()) {
        if (!isFetchableAddress(url))
            return std::nullopt;
        source.address = url;
        return source;
    }
    const QString path = hasScheme ? url.toLocalFile() : trimmed;
    // A relative path is resolved against folder; an absolute one is kept as it is.
    source.file = QFileInfo(QDir(folder), path).absoluteFilePath();
    if (mustExist && !QFileInfo(source.file).isFile())
        return std::nullopt;
    return source;
}

QString readPlaylistSetting()
{
    return settings::read(settings::kPlaylist).trimmed();
}

bool writePlaylistSetting(const QString& value)
{
    return value.isEmpty() ? settings::remove(settings::kPlaylist) : settings::write(settings::kPlaylist, value);
}

QByteArray readPlaylistFile(const QString& path, qint64 maxBytes)
{
    QFile file(path);
    // The size is checked before reading, and one byte past the cap is read, so a file that has
    // grown since the check still yields nothing.
    if (!file.open(QIODevice::ReadOnly) || file.size() > maxBytes)
        return {};
    QByteArray bytes = file.read(maxBytes + 1);
    return bytes.size() > maxBytes ? QByteArray() : bytes;
}

QString readPlaylistGuideSetting()
{
    return settings::read(settings::kPlaylistGuideSources).trimmed();
}

bool writePlaylistGuideSetting(const QString& addresses)
{
    return addresses.isEmpty() ? settings::remove(settings::kPlaylistGuideSources)
                               : settings::write(settings::kPlaylistGuideSources, addresses);
}

QByteArray catalogueAnswer(const QByteArray& answer, bool fromPlaylistSource, QString* guideAddresses,
                           const QUrl& location, bool* capped)
{
    // Cleared first, so every early return leaves them empty and false.
    if (guideAddresses)
        guideAddresses->clear();
    if (capped)
        *capped = false;
    if (!fromPlaylistSource && !catalogue::looksLikeM3u(answer))
        return answer;
    catalogue::M3uAttributes header;
    const QString text = catalogue::convertM3u(answer, &header, location, capped);
    if (guideAddresses)
        *guideAddresses = catalogue::guideAddressesOf(header);
    if (text.isEmpty())
        return {};
    // As the catalogue's own save writes it, so that the reader takes it back whole; the
    // line end is the caller's.
    QByteArray line = catalogue::encodeCatalogueLine(text);
    // Drops the last two bytes, the line end, since writeListAnswer adds its own CR LF.
    line.chop(2);
    return line;
}

bool answerListsChannel(const QByteArray& answer, bool fromPlaylistSource, QByteArray* catalogue,
                        QString* guideAddresses, const QUrl& location, bool* capped)
{
    const QByteArray converted = catalogueAnswer(answer, fromPlaylistSource, guideAddresses, location, capped);
    const bool listsChannel = catalogue::itemListsChannel(converted);
    // The converted text is handed out whether or not it lists a channel.
    if (catalogue)
        *catalogue = converted;
    return listsChannel;
}

}  // namespace vistrelo::update
