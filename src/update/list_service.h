#pragma once

#include "net/web_address.h"

#include <QList>
#include <QString>
#include <QUrl>

namespace vistrelo::update {

// Where the catalogue comes from: the settings group "ListService".
struct ListServiceSettings {
    QString primary;    // root address of the primary host, ending in "/"
    QString secondary;  // address of the secondary host, without a final "/"
    QString key;        // the user's account key; may be empty
};

// Built-in endpoints used when the settings name none; they fail offline.
inline constexpr char kDefaultPrimary[] = "https://list.vistrelo.invalid/";
inline constexpr char kDefaultSecondary[] = "https://list2.vistrelo.invalid";

// Reads the settings: each value as written, commas included. A missing or empty address
// falls back to its default, and so, with a warning naming it, does a value that is not
// text. A primary address without its final "/" gets one; a secondary one loses its own.
ListServiceSettings readListServiceSettings();

// The request addresses in the order they are tried: primary + "list.php?key=" + key, then
// secondary + "/Vistrelo/list.php?key=" + key (with a single "/" between them). The key is percent-encoded, so no character
// of it can end the query or add parameters.
QList<QUrl> listAddresses(const ListServiceSettings& settings);

// The fetch's address checks: an address of another scheme than http(s) in the settings
// never reads anything.
using net::isFetchableAddress;
using net::isRedirectAllowed;

}  // namespace vistrelo::update
