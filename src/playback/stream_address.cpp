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

std::optional<QByteArray> playableStreamAddress(const QString& address)
{
    const QString text = address.trimmed();
    // Blanks and control characters inside could make the core read a different address
    // than the one checked here.
    for (const QChar c : text) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            return std::nullopt;
    }
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0 || !text.mid(colon + 1).startsWith(u"//"))
        return std::nullopt;

    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (!networkSchemes().contains(scheme) || text.left(colon).toLower() != scheme)
        return std::nullopt;
    // Receiving on a local port ("udp://@:1234") needs no host; everything else does.
    if (url.host().isEmpty() && scheme != u"udp" && scheme != u"rtp")
        return std::nullopt;

    return (scheme + text.mid(colon)).toUtf8();
}

}  // namespace vistrelo::playback
