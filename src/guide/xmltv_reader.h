#pragma once

#include "guide/channel_match.h"
#include "guide/guide_data.h"

#include <QString>
#include <atomic>

class QIODevice;

namespace vistrelo::guide {

// Guides are large; nothing larger than this is read, however well it compresses.
inline constexpr qint64 kMaxInflatedBytes = 512LL * 1024 * 1024;
// Real guides nest four or five levels deep; a guide nested deeper is not read on (the XML
// reader's memory grows with every level).
inline constexpr int kMaxDepth = 32;
// What the XML reader may hold of one token: a run of text past this is left out (no kept
// text comes near it, entities and all), and a longer tag or comment ends the read.
inline constexpr qint64 kMaxTextRunUnits = 32 * 1024;
inline constexpr qint64 kMaxMarkupUnits = 1024 * 1024;
// Display names kept of one guide channel.
inline constexpr int kMaxDisplayNames = 32;
// A channel icon's address longer than this is not kept.
inline constexpr qsizetype kMaxIconChars = 2048;
// A programme without a stop may run on for this long (until the channel's next one).
inline constexpr qint64 kOpenProgrammeMs = 24LL * 3600 * 1000;

// The desktop's language as XMLTV's "lang" attributes name languages ("de", "en").
QString desktopLanguage();

// What a read keeps.
struct ReadScope {
    WantedChannels wanted;
    qint64 nowMs = 0;
    // Programmes that ended up to this long ago, and that start up to this far ahead (both
    // widened by the largest shift of a wanted channel).
    qint64 keepBeforeMs = 2LL * 3600 * 1000;
    qint64 keepAheadMs = 36LL * 3600 * 1000;
    // Titles, sub-titles and descriptions in this language are taken over the first one.
    QString language = desktopLanguage();
    qint64 maxInflatedBytes = kMaxInflatedBytes;
    // Set from another thread to end the read early (the result is then Cancelled).
    const std::atomic<bool>* cancel = nullptr;
};

enum class ReadResult {
    Complete,
    NotXmltv,   // well-formed, but no <tv> document
    XmlError,   // not well-formed, or cut short: what came before the fault is kept
    GzipError,  // a damaged compressed stream
    TooLarge,   // more than the inflated cap
    Cancelled,
    TooDeep,        // nested deeper than kMaxDepth: what came before is kept
    MarkupTooLong,  // a tag, comment or declaration longer than kMaxMarkupUnits
};

// A result that says the guide itself is at fault (not a cancelled read): such a guide is
// not worth keeping.
bool isBadGuide(ReadResult result);

struct ReadReport {
    ReadResult result = ReadResult::Complete;
    QString message;           // for the log
    qint64 skippedProgrammes = 0;  // of wanted channels, but without usable times or title
};

// Reads an XMLTV document from `device` (plain or gzip-compressed, told by its first bytes)
// into `into`, as a stream: neither the compressed nor the inflated text is held whole, nor
// any one text or element (see MarkupGuard); kept texts are capped (see guide_data.h).
// Keeps channels of `scope.wanted` and their programmes inside the time window. Does not
// call `into.finish()`, so several guides can be read into one.
ReadReport readXmltv(QIODevice& device, const ReadScope& scope, GuideData& into);

}  // namespace vistrelo::guide
