#pragma once

// Guides as an attacker writes them, made in the test: gzip-compressed as they are served,
// and made piece by piece so that the test itself never holds the inflated text. Each also
// carries a harmless channel, "good.tv" (display name "Good Channel"), with one programme
// titled "Still Here" around `nowMs`, so a test can tell whether the rest of the guide
// was read.
#include "support/memory_status.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <zlib.h>

namespace vistrelo::test {

// gzip, fed in pieces; a piece may be given many times over.
class GzipStream {
public:
    // Z_RLE packs runs of one byte fastest; repeated strings need the default strategy.
    explicit GzipStream(int strategy = Z_DEFAULT_STRATEGY)
    {
        if (deflateInit2(&z_, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, strategy) != Z_OK)
            qFatal("GzipStream: deflateInit2 failed");
    }
    ~GzipStream() { deflateEnd(&z_); }
    GzipStream(const GzipStream&) = delete;
    GzipStream& operator=(const GzipStream&) = delete;

    GzipStream& add(const QByteArray& piece, qint64 times = 1)
    {
        for (qint64 i = 0; i < times; ++i)
            feed(piece, Z_NO_FLUSH);
        return *this;
    }
    // `bytes` of `c`, in pieces of a megabyte.
    GzipStream& fill(char c, qint64 bytes)
    {
        const QByteArray mib(1024 * 1024, c);
        add(mib, bytes / mib.size());
        return add(QByteArray(bytes % mib.size(), c));
    }
    QByteArray finish()
    {
        feed(QByteArray(), Z_FINISH);
        return out_;
    }

private:
    void feed(const QByteArray& piece, int flush)
    {
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.constData()));
        z_.avail_in = uInt(piece.size());
        char buffer[64 * 1024];
        do {
            z_.next_out = reinterpret_cast<Bytef*>(buffer);
            z_.avail_out = sizeof buffer;
            deflate(&z_, flush);
            out_.append(buffer, qsizetype(sizeof buffer - z_.avail_out));
        } while (z_.avail_out == 0);
    }

    z_stream z_{};
    QByteArray out_;
};

enum class Hostile {
    Deep,              // `size` nested elements after the good channel
    HugeTitle,         // a title of `size` bytes for a channel the list names
    HugeCDataTitle,    // the same inside CDATA
    HugeDisplayName,   // a display name of `size` bytes
    HugeSkippedDesc,   // a description of `size` bytes, which the reader does not keep
    HugeAttribute,     // a tag of `size` bytes
    HugeComment,       // a comment of `size` bytes
};

// "20261213183000 +0000"
inline QByteArray xmltvUtc(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + " +0000";
}

inline QByteArray programmeXml(const QByteArray& channel, qint64 nowMs, const QByteArray& inner)
{
    return "<programme start=\"" + xmltvUtc(nowMs - 1800 * 1000) + "\" stop=\"" + xmltvUtc(nowMs + 1800 * 1000)
        + "\" channel=\"" + channel + "\">" + inner + "</programme>\n";
}

inline QByteArray goodChannelXml(qint64 nowMs)
{
    return "<channel id=\"good.tv\"><display-name>Good Channel</display-name></channel>\n"
        + programmeXml("good.tv", nowMs, "<title>Still Here</title>");
}

inline QByteArray hostileGuide(Hostile kind, qint64 size, qint64 nowMs)
{
    GzipStream gz(kind == Hostile::Deep ? Z_DEFAULT_STRATEGY : Z_RLE);
    gz.add("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n");
    const QByteArray start = "<programme start=\"" + xmltvUtc(nowMs - 1800 * 1000) + "\" stop=\""
        + xmltvUtc(nowMs + 1800 * 1000) + "\" channel=\"big.tv\">";
    switch (kind) {
    case Hostile::Deep:
        // Never closed: the reader must stop long before the end.
        gz.add(goodChannelXml(nowMs)).add(QByteArray("<x>").repeated(1 << 16), size >> 16).add("<x>", size & 0xffff);
        return gz.finish();
    case Hostile::HugeTitle:
        gz.add("<channel id=\"big.tv\"><display-name>Big</display-name></channel>\n" + start + "<title>");
        gz.fill('x', size).add("</title></programme>\n");
        break;
    case Hostile::HugeCDataTitle:
        gz.add("<channel id=\"big.tv\"><display-name>Big</display-name></channel>\n" + start + "<title><![CDATA[");
        gz.fill('x', size).add("]]></title></programme>\n");
        break;
    case Hostile::HugeDisplayName:
        gz.add("<channel id=\"big.tv\"><display-name>").fill('x', size).add("</display-name></channel>\n");
        gz.add(start + "<title>Big Show</title></programme>\n");
        break;
    case Hostile::HugeSkippedDesc:
        gz.add("<channel id=\"big.tv\"><display-name>Big</display-name></channel>\n" + start
               + "<title>Big Show</title><desc>");
        gz.fill('x', size).add("</desc></programme>\n");
        break;
    case Hostile::HugeAttribute:
        gz.add("<channel id=\"big.tv\" note=\"").fill('x', size).add("\"/>\n");
        break;
    case Hostile::HugeComment:
        gz.add("<!-- ").fill('x', size).add(" -->\n");
        break;
    }
    gz.add(goodChannelXml(nowMs)).add("</tv>\n");
    return gz.finish();
}

}  // namespace vistrelo::test
