#pragma once

#include "guide/channel_match.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <limits>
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

// The stop of a programme the guide gives none for and after which its channel has
// nothing: it runs on.
inline constexpr qint64 kOpenEnd = std::numeric_limits<qint64>::max();

// One programme; times in milliseconds since the epoch (UTC). A programme the guide gives
// no stop for ends where the channel's next one begins.
struct Programme {
    qint64 start = 0;
    qint64 stop = kOpenEnd;
    QString title;
    QString subTitle{};
    QString description{};  // its first line
    bool hasStop() const { return stop != kOpenEnd; }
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
// that lead to them. A big guide keeps hundreds of thousands of programmes: they are held
// compactly (their texts as UTF-8, side by side per channel) and made into Programme
// values only when asked for.
class GuideData {
public:
    // Adds a guide channel, its display names and its icon's address (the first guide to
    // name one keeps it).
    void addChannel(const QString& id, const QStringList& displayNames, const QString& icon = {});
    void addProgramme(const QString& id, const Programme& programme);
    // Orders each channel's programmes, drops repeats and ends each where the next begins;
    // call once after adding.
    void finish();

    // The guide channel of a list channel: its tvg-id when the guide has it, else its name.
    QString channelFor(const ChannelKey& channel) const;
    // The programme running at `nowMs` and the one after it, moved by the channel's shift.
    NowNext nowNext(const ChannelKey& channel, qint64 nowMs) const;
    // The address of the guide's icon for a list channel; empty when it has none. A logo
    // the playlist gives (tvg-logo) comes first.
    QString iconFor(const ChannelKey& channel) const;
    // A guide channel's programmes in order; nothing for a channel the guide lacks.
    std::optional<QList<Programme>> programmes(const QString& guideId) const;

    int channelCount() const { return int(programmes_.size()); }
    qint64 programmeCount() const;
    bool isEmpty() const { return programmes_.isEmpty(); }

private:
    // A programme as kept: its times, and where its texts lie in its channel's texts.
    struct Entry {
        qint64 start;
        qint64 stop;
        quint32 at;
        quint32 titleBytes;
        quint32 subTitleBytes;
        quint32 descriptionBytes;
    };
    struct Channel {
        QList<Entry> entries;
        QByteArray texts;  // UTF-8
    };
    static Programme programmeOf(const Channel& channel, const Entry& entry);

    QHash<QString, Channel> programmes_;  // by folded guide id
    QHash<QString, QString> byName_;      // normalised display name -> folded id
    QHash<QString, QString> icons_;       // by folded guide id
};

// "Now 19:00–20:00 Title" and "Next 20:00–21:30 Title", in local time; "Next from 21:30
// Title" for a programme that runs on.
QString formatNow(const Programme& programme);
QString formatNext(const Programme& programme);
// Both lines, one per line; empty when there is neither.
QString nowNextText(const NowNext& nowNext);

}  // namespace vistrelo::guide
