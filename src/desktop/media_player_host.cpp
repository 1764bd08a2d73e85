#include "desktop/media_player_host.h"

namespace vistrelo::desktop {
namespace {

// Local files the program wrote itself and may show the desktop; none yet (the place for a
// logo cache's own files). A local path a list names could be anything: a device, a secret.
bool isOwnLocalFile(const QUrl&)
{
    return false;
}

}  // namespace

void NowPlaying::setLogo(const std::optional<QString>& address)
{
    logo = QUrl();
    if (!address || address->trimmed().isEmpty())
        return;
    const QUrl url(address->trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.isRelative())
        return;
    if ((scheme == u"http" || scheme == u"https") && !url.host().isEmpty())
        logo = url;
    else if (scheme == u"file" && url.isLocalFile() && isOwnLocalFile(url))
        logo = url;
}

}  // namespace vistrelo::desktop
