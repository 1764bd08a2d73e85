#pragma once

#include <QUrl>

namespace vistrelo::net {

// Only web addresses are fetched: an address of another scheme (file:, data:, ...) never
// reads anything.
bool isFetchableAddress(const QUrl& url);

// A redirect is followed only to a web address, and never from https down to http.
bool isRedirectAllowed(const QUrl& from, const QUrl& to);

}  // namespace vistrelo::net
