#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vistrelo::logos {

// The logo of a channel: the record's tvg-logo, otherwise the guide channel's icon. Only
// http and https addresses and local files are logos; anything else (data:, ftp:, a relative
// name) is none.
std::optional<QUrl> logoAddress(const QString& tvgLogo, const QString& guideIcon = {});

// One address as a logo, or none.
std::optional<QUrl> usableLogoAddress(const QString& text);

}  // namespace vistrelo::logos
