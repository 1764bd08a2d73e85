/*
 * Turns fetched bytes into a logo picture, and a logo into what a button shows. decodeLogo tells
 * SVG from raster with looksLikeSvg. An SVG must pass isSelfContainedSvg's walk over every XML
 * token before Qt's renderer sees it, and is then rendered to the box. A raster picture of a
 * listed format has its header size checked against kMaxSourceSide before pixels are decoded.
 * platedLogo centres a logo in an area and paints a light rounded plate behind it when any pixel
 * is not fully opaque.
 */
#include "logos/logo_image.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <algorithm>

namespace vistrelo::logos {
namespace {

// The light plate's colour, painted behind logos that let the face through.
const QColor kPlate(244, 244, 240);

// Stores the reason when the caller asked for one and returns false, so a check can end with
// return fail(...).
bool fail(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Example: 300x100 into 128x128 without enlarge gives 128x42, since integer scaling truncates,
// while 64x64 stays 64x64. expandedTo keeps a sliver visible: 4096x1 gives 128x1, not 128x0.
QSize fitted(QSize size, QSize box, bool enlarge)
{
    if (size.isEmpty())
        return {};
    if (!enlarge && size.width() <= box.width() && size.height() <= box.height())
        return size;
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

// An embedded picture of an SVG: only data: images, and only of a size we would decode.
bool isHarmlessDataImage(QStringView reference)
{
    // Only base64 data: URLs of images pass. The embedded picture's header is probed without
    // decoding its pixels.
    if (!reference.startsWith(u"data:image/", Qt::CaseInsensitive))
        return false;
    const qsizetype comma = reference.indexOf(u',');
    if (comma < 0 || !reference.left(comma).endsWith(u";base64", Qt::CaseInsensitive))
        return false;
    // Example: a 5000x10 embedded PNG fails on its width. An embedded SVG fails whatever its size,
    // so no nested SVG reaches the renderer.
    QByteArray data = QByteArray::fromBase64(reference.mid(comma + 1).toLatin1());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    return size.isValid() && size.width() <= kMaxSourceSide && size.height() <= kMaxSourceSide
           && reader.format() != "svg" && reader.format() != "svgz";
}

// A reference inside the SVG: to one of its own elements, or an embedded picture.
bool isOwnReference(QStringView value)
{
    // "#id" points inside the same document; anything else must be an embedded data image that
    // passes the probe.
    const QStringView v = value.trimmed();
    return v.startsWith(u'#') || isHarmlessDataImage(v);
}

// Every url(...) in a style or attribute value names one of the SVG's own elements.
bool urlsAreOwn(QStringView value)
{
    qsizetype at = 0;
    for (;;) {
        // Each url( is checked in turn: an opening quote is skipped, and any target not starting
        // with # fails. @import is refused wherever it appears, with url() or without.
        at = value.indexOf(u"url(", at, Qt::CaseInsensitive);
        if (at < 0)
            return !value.contains(u"@import", Qt::CaseInsensitive);
        QStringView rest = value.mid(at + 4).trimmed();
        if (rest.startsWith(u'\'') || rest.startsWith(u'"'))
            rest = rest.mid(1);
        if (!rest.startsWith(u'#'))
            return false;
        at += 4;
    }
}

}  // namespace

bool looksLikeSvg(const QByteArray& bytes)
{
    // PNG, JPEG, GIF and WebP begin with binary signatures, never with markup.
    QByteArray head = bytes.left(1024);
    // A UTF-8 byte order mark is dropped first, so a file beginning with one is still seen as SVG.
    if (head.startsWith("\xEF\xBB\xBF"))
        head = head.mid(3);
    // Any markup containing "<svg" in its first 1024 bytes counts; the strict checks come later in
    // isSelfContainedSvg.
    return head.trimmed().startsWith('<') && head.contains("<svg");
}

bool isSelfContainedSvg(const QByteArray& bytes, QString* why)
{
    // depth counts the elements open at this point, and elements counts every start tag seen, so
    // both limits hold whatever the document's shape.
    QXmlStreamReader xml(bytes);
    int depth = 0;
    int elements = 0;
    bool sawSvg = false;
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        // Any DTD is refused outright, together with any entity reference.
        case QXmlStreamReader::DTD:
            return fail(why, QStringLiteral("a document type declaration"));
        case QXmlStreamReader::EntityReference:
            return fail(why, QStringLiteral("an entity reference"));
        case QXmlStreamReader::ProcessingInstruction:
            return fail(why, QStringLiteral("a processing instruction"));
        case QXmlStreamReader::StartElement: {
            if (++depth > kMaxSvgDepth)
                return fail(why, QStringLiteral("nested deeper than %1").arg(kMaxSvgDepth));
            if (++elements > kMaxSvgElements)
                return fail(why, QStringLiteral("more than %1 elements").arg(kMaxSvgElements));
            // The root element must be svg. sawSvg catches a document with no element at all.
            if (depth == 1) {
                if (xml.name() != u"svg")
                    return fail(why, QStringLiteral("not an SVG"));
                sawSvg = true;
            }
            const QStringView name = xml.name();
            // name() is the local name, so a namespace prefix does not hide these elements.
            if (name == u"script" || name == u"foreignObject")
                return fail(why, QStringLiteral("a %1 element").arg(name));
            for (const QXmlStreamAttribute& attribute : xml.attributes()) {
                const QStringView attributeName = attribute.name();
                // Matched by local name, so xlink:href is covered too. Every attribute value,
                // whatever its name, is also scanned for url().
                if (attributeName == u"href" && !isOwnReference(attribute.value()))
                    return fail(why, QStringLiteral("a reference outside the picture"));
                if (!urlsAreOwn(attribute.value()))
                    return fail(why, QStringLiteral("a url() outside the picture"));
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            // Text of <style> elements: style sheets may name outside files too.
            if (!urlsAreOwn(xml.text()))
                return fail(why, QStringLiteral("a url() outside the picture"));
            break;
        default:
            break;
        }
    }
    // A parse error ends the loop early, so it is reported before the sawSvg check.
    if (xml.hasError())
        return fail(why, QStringLiteral("not well-formed: %1").arg(xml.errorString()));
    if (!sawSvg)
        return fail(why, QStringLiteral("not an SVG"));
    return true;
}

QImage decodeLogo(const QByteArray& bytes, int side, QString* why)
{
    return decodeLogo(bytes, QSize(side, side), why);
}

QImage decodeLogo(const QByteArray& bytes, QSize box, QString* why)
{
    if (bytes.isEmpty() || box.isEmpty()) {
        fail(why, QStringLiteral("nothing to decode"));
        return {};
    }
    if (looksLikeSvg(bytes)) {
        if (!isSelfContainedSvg(bytes, why))
            return {};
        QSvgRenderer svg(bytes);
        if (!svg.isValid()) {
            fail(why, QStringLiteral("an SVG that does not render"));
            return {};
        }
        // The size comes from the viewBox, then the default size, then the box itself. Example: a
        // 200x50 viewBox in a 128x128 box renders at 128x32.
        QSizeF natural = svg.viewBoxF().size();
        if (natural.isEmpty())
            natural = svg.defaultSize();
        if (natural.isEmpty())
            natural = QSizeF(box);
        const QSize size = natural.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // Cleared first, so whatever the SVG leaves unpainted stays transparent and later gets the
        // plate.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        svg.render(&painter);
        painter.end();
        return image;
    }

    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The format is judged from the bytes, not from any name, and must be one of these. Anything
    // else is refused before decoding.
    reader.setDecideFormatFromContent(true);
    static const QList<QByteArray> kFormats{"png", "jpeg", "jpg", "gif", "webp"};
    if (!kFormats.contains(reader.format().toLower())) {
        fail(why, QStringLiteral("not a picture of a known kind"));
        return {};
    }
    // This size is read from the header only; nothing is decoded yet.
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) {
        fail(why, QStringLiteral("a picture without a size"));
        return {};
    }
    if (size.width() > kMaxSourceSide || size.height() > kMaxSourceSide) {
        fail(why, QStringLiteral("a picture of %1 x %2").arg(size.width()).arg(size.height()));
        return {};
    }
    // JPEG can scale while it decodes; for the rest this is one smooth scaling.
    reader.setScaledSize(fitted(size, box, false));
    reader.setQuality(100);
    QImage image = reader.read();
    if (image.isNull()) {
        fail(why, reader.errorString());
        return {};
    }
    // Raster and SVG logos both leave in premultiplied ARGB.
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QSize fittedSize(QSize size, QSize box)
{
    // Unlike fitted, this enlarges too: 64x64 into 128x128 gives 128x128.
    if (size.isEmpty() || box.isEmpty())
        return {};
    return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage platedLogo(const QImage& logo, int side)
{
    return platedLogo(logo, QSize(side, side));
}

QImage platedLogo(const QImage& logo, QSize area)
{
    if (logo.isNull() || area.isEmpty())
        return {};
    QImage out(area, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    const QSize size = fittedSize(logo.size(), area);
    // Centred with integer division: a 128x42 logo in a 128x128 area sits at (0, 43).
    const QRect box(QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (logo.hasAlphaChannel()) {
        // Only behind a logo that lets the face through anywhere: an opaque one covers it.
        const QImage opaque = logo.convertToFormat(QImage::Format_ARGB32);
        bool seeThrough = false;
        for (int y = 0; y < opaque.height() && !seeThrough; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(opaque.constScanLine(y));
            for (int x = 0; x < opaque.width(); ++x) {
                if (qAlpha(line[x]) < 255) {
                    seeThrough = true;
                    break;
                }
            }
        }
        if (seeThrough) {
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath plate;
            // Rounded by 3 pixels and only as large as the logo's fitted box, so the rest of the
            // area stays transparent.
            plate.addRoundedRect(QRectF(box), 3, 3);
            painter.fillPath(plate, kPlate);
        }
    }
    // Scaled only when the fitted size differs, with smooth filtering, because drawing at a point
    // would otherwise use the logo's own size.
    painter.drawImage(box.topLeft(),
                      logo.size() == size ? logo : logo.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return out;
}

}  // namespace vistrelo::logos
