#include "playback/stream_address.h"

#include <QUrl>

namespace vistrelo::playback {

const QStringList& networkSchemes()
{
    static const QStringList schemes = {
        QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("rtsp"), QStringLiteral("rtsps"),
        QStringLiteral("rtmp"), QStringLiteral("rtmps"), QStringLiteral("mms"),  QStringLiteral("mmsh"),
        QStringLiteral("srt"),  QStringLiteral("udp"),   QStringLiteral("rtp"),
    };
    return schemes;
}

bool mayBePlayable(QStringView address)
{
    // Blanks and control characters inside could make the core read a different address
    // than the one checked here.
    for (const QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return false;
    }
    const qsizetype colon = address.indexOf(u':');
    if (colon <= 0 || !address.sliced(colon + 1).startsWith(u"//"))
        return false;
    const QString scheme = address.left(colon).toString().toLower();
    if (!networkSchemes().contains(scheme))
        return false;
    // Receiving on a local port ("udp://@:1234") needs no host; everything else does.
    const QStringView rest = address.sliced(colon + 3);
    const bool hasHost = !rest.isEmpty() && rest.front() != u'/' && rest.front() != u'?' && rest.front() != u'#';
    return hasHost || scheme == u"udp" || scheme == u"rtp";
}

std::optional<QByteArray> playableStreamAddress(const QString& address)
{
    const QString text = address.trimmed();
    if (!mayBePlayable(text))
        return std::nullopt;
    const qsizetype colon = text.indexOf(u':');
    const QString scheme = text.left(colon).toLower();

    // What the cheap check saw must be what a URL parser sees.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().toLower() != scheme)
        return std::nullopt;
    if (url.host().isEmpty() && scheme != u"udp" && scheme != u"rtp")
        return std::nullopt;

    return (scheme + text.mid(colon)).toUtf8();
}

}  // namespace vistrelo::playback
