#include "desktop/media_player_host.h"

namespace vistrelo::desktop {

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
    else if (scheme == u"file" && url.isLocalFile())
        logo = url;
}

}  // namespace vistrelo::desktop
