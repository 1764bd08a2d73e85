#include "desktop/media_player_host.h"

#include "logos/logo_cache.h"

#include <QDir>
#include <QFileInfo>

namespace vistrelo::desktop {
namespace {

// A picture of the logo cache: directly in its folder, a plain file (no link out of it).
bool isOwnLocalFile(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isAbsolute() || !file.isFile() || file.isSymLink() || file.suffix() != u"png")
        return false;
    const QString folder = QFileInfo(logos::LogoCache::defaultFolder()).canonicalFilePath();
    return !folder.isEmpty() && file.canonicalPath() == folder;
}

}  // namespace

void NowPlaying::setLogo(const std::optional<QString>& file)
{
    logo = QUrl();
    if (!file || file->isEmpty())
        return;
    // A path, or a file: address of one.
    const QUrl url = file->startsWith(u'/') ? QUrl::fromLocalFile(*file) : QUrl(*file, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile() && url.host().isEmpty() && isOwnLocalFile(url.toLocalFile()))
        logo = QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
}

}  // namespace vistrelo::desktop
