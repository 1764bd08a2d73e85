#pragma once

#include "guide/channel_match.h"
#include "guide/guide_data.h"

#include <QString>
#include <atomic>

class QIODevice;

namespace vistrelo::guide {

// Guides are large; nothing larger than this is read, however well it compresses.
inline constexpr qint64 kMaxInflatedBytes = 512LL * 1024 * 1024;

// What a read keeps.
struct ReadScope {
    WantedChannels wanted;
    qint64 nowMs = 0;
    qint64 keepBeforeMs = 2LL * 3600 * 1000;   // programmes that ended up to this long ago
    qint64 keepAheadMs = 36LL * 3600 * 1000;   // programmes that start up to this far ahead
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
};

struct ReadReport {
    ReadResult result = ReadResult::Complete;
    QString message;           // for the log
    qint64 skippedProgrammes = 0;  // of wanted channels, but without usable times or title
};

// Reads an XMLTV document from `device` (plain or gzip-compressed, told by its first bytes)
// into `into`, as a stream: neither the compressed nor the inflated text is held whole.
// Keeps channels of `scope.wanted` and their programmes inside the time window. Does not
// call `into.finish()`, so several guides can be read into one.
ReadReport readXmltv(QIODevice& device, const ReadScope& scope, GuideData& into);

}  // namespace vistrelo::guide
