/*
 * Turns a logo's text into an address the logo code may use: what net::isFetchableAddress accepts
 * as given, and local files as cleaned absolute file URLs. Anything else yields nothing, and the
 * record's own text wins over the guide's icon.
 */
#include "logos/logo_address.h"

#include "net/web_address.h"

#include <QDir>

namespace vistrelo::logos {

std::optional<QUrl> usableLogoAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || trimmed.size() > 4096)
        return std::nullopt;
    // A leading slash marks a local path, which is not parsed as a URL. cleanPath folds ".." and
    // doubled slashes, so /a/../b.png becomes /b.png.
    if (trimmed.startsWith(u'/'))
        return QUrl::fromLocalFile(QDir::cleanPath(trimmed));
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    if (net::isFetchableAddress(url))
        return url;
    // Only a file of this machine: file://otherhost/... is not one.
    if (url.scheme() == u"file" && url.isLocalFile() && (url.host().isEmpty() || url.host() == u"localhost")
        && QDir::isAbsolutePath(url.toLocalFile()))
        return QUrl::fromLocalFile(QDir::cleanPath(url.toLocalFile()));
    return std::nullopt;
}

std::optional<QUrl> logoAddress(const QString& tvgLogo, const QString& guideIcon)
{
    if (std::optional<QUrl> own = usableLogoAddress(tvgLogo))
        return own;
    return usableLogoAddress(guideIcon);
}

}  // namespace vistrelo::logos
