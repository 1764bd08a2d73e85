/*
 * Only valid http or https addresses with a host pass, and a redirect may never go from https down
 * to http.
 */
#include "net/web_address.h"

namespace vistrelo::net {

bool isFetchableAddress(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

bool isRedirectAllowed(const QUrl& from, const QUrl& to)
{
    if (!isFetchableAddress(to))
        return false;
    return !(from.scheme() == u"https" && to.scheme() == u"http");
}

}  // namespace vistrelo::net
