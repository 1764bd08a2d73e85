#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace vistrelo::logos {

// A picture claiming more than this on either side is refused before it is decoded.
inline constexpr int kMaxSourceSide = 4096;
// An SVG nested deeper than this, or of more elements, is refused.
inline constexpr int kMaxSvgDepth = 48;
inline constexpr int kMaxSvgElements = 20000;

// Decodes a logo (PNG, JPEG, GIF, WebP or SVG) to fit a `side` x `side` box, keeping its
// aspect: a raster picture is only ever made smaller, an SVG is rendered at that size. The
// size is read first and a picture larger than kMaxSourceSide refused undecoded; an SVG is
// read only when it is self-contained (isSelfContainedSvg). A null image when it is none of
// these or is refused; `why` says which, for a log. Safe on any thread.
QImage decodeLogo(const QByteArray& bytes, int side, QString* why = nullptr);
// The same, fitted to `box`.
QImage decodeLogo(const QByteArray& bytes, QSize box, QString* why = nullptr);

// True when `bytes` look like SVG (after any XML prologue, an <svg> element).
bool looksLikeSvg(const QByteArray& bytes);

// An SVG that references nothing outside itself (no href or url() but "#..." and data:
// images, no DTD, no style sheet instruction) and whose nesting and size stay within the
// bounds above. Qt's SVG renderer would otherwise read files a hostile logo names.
bool isSelfContainedSvg(const QByteArray& bytes, QString* why = nullptr);

// What a channel button shows: a `side` x `side` picture with the logo fitted and centred,
// on a light plate wherever the logo lets the face through, so that a dark logo shows on a
// dark face. Transparent around the logo's box.
QImage platedLogo(const QImage& logo, QSize box);
QImage platedLogo(const QImage& logo, int side);

// `size` made to fit `box` keeping its aspect (never smaller than 1 x 1).
QSize fittedSize(QSize size, QSize box);

}  // namespace vistrelo::logos
