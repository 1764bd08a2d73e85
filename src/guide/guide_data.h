#pragma once

#include "guide/channel_match.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace vistrelo::guide {

// The longest texts kept, in characters (UTF-16 units); longer ones end in "…". No real
// guide comes near them, and no label has room for more.
inline constexpr qsizetype kMaxNameChars = 300;   // display names
inline constexpr qsizetype kMaxTitleChars = 300;  // titles and sub-titles
inline constexpr qsizetype kMaxDescriptionChars = 2000;

// `text` with runs of white space as one space and none at either end, cut to `maxChars`
// with "…" as its last character when it is longer. Looks at no more of `text` than it
// needs, so a huge text costs no more than a short one.
QString cappedText(QStringView text, qsizetype maxChars);

// The same, built from pieces as they come (an XML text arrives in several).
class CappedText {
public:
    explicit CappedText(qsizetype maxChars) : max_(maxChars) {}
    void append(QStringView piece);
    bool isCut() const { return cut_; }
    QString result() const;

private:
    qsizetype max_;
    QString text_;
    bool space_ = false;  // white space seen since the last character kept
    bool cut_ = false;
};

// One programme; times in milliseconds since the epoch (UTC).
struct Programme {
    qint64 start = 0;
    qint64 stop = 0;
    QString title;
    bool operator==(const Programme&) const = default;
};

struct NowNext {
    std::optional<Programme> now;
    std::optional<Programme> next;
};

// An XMLTV time ("20261213190000 +0100": local time of the source and its offset; minutes,
// seconds and offset may be left out, no offset meaning UTC) as milliseconds since the epoch.
std::optional<qint64> parseXmltvTime(QStringView text);

// The programmes kept from one or more guides, by guide channel, and the display names
// that lead to them.
class GuideData {
public:
    // Adds a guide channel and its display names (the first guide to name one keeps it).
    void addChannel(const QString& id, const QStringList& displayNames);
    void addProgramme(const QString& id, Programme programme);
    // Orders each channel's programmes, drops repeats and ends each where the next begins;
    // call once after adding.
    void finish();

    // The guide channel of a list channel: its tvg-id when the guide has it, else its name.
    QString channelFor(const ChannelKey& channel) const;
    // The programme running at `nowMs` and the one after it.
    NowNext nowNext(const ChannelKey& channel, qint64 nowMs) const;
    const QList<Programme>* programmes(const QString& guideId) const;

    int channelCount() const { return int(programmes_.size()); }
    qint64 programmeCount() const;
    bool isEmpty() const { return programmes_.isEmpty(); }

private:
    QHash<QString, QList<Programme>> programmes_;  // by folded guide id
    QHash<QString, QString> byName_;              // normalised display name -> folded id
};

// "Now 19:00–20:00 Title" and "Next 20:00–21:30 Title", in local time.
QString formatNow(const Programme& programme);
QString formatNext(const Programme& programme);
// Both lines, one per line; empty when there is neither.
QString nowNextText(const NowNext& nowNext);

}  // namespace vistrelo::guide
