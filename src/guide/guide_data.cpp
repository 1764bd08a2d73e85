#include "guide/guide_data.h"

#include "catalogue/channel_names.h"

#include <QDateTime>
#include <algorithm>

namespace vistrelo::guide {
namespace {

bool readDigits(QStringView text, qsizetype at, int count, int& value)
{
    if (at + count > text.size())
        return false;
    value = 0;
    for (int i = 0; i < count; ++i) {
        const char16_t c = text[at + i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's formula).
qint64 daysFromCivil(int y, int m, int d)
{
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

int daysInMonth(int y, int m)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

QString clock(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString formatLine(const char* label, const Programme& p)
{
    if (!p.hasStop())
        return QString::fromLatin1(label) + QStringLiteral(" from ") + clock(p.start) + u' ' + p.title;
    return QString::fromLatin1(label) + u' ' + clock(p.start) + u'\u2013' + clock(p.stop) + u' ' + p.title;
}

// As the channel's shifted guide times show it.
Programme shifted(Programme p, qint64 shiftMs)
{
    p.start += shiftMs;
    if (p.hasStop())
        p.stop += shiftMs;
    return p;
}

}  // namespace

void CappedText::append(QStringView piece)
{
    for (qsizetype i = 0; i < piece.size() && !cut_; ++i) {
        const QChar c = piece[i];
        if (c.isSpace()) {
            space_ = !text_.isEmpty();
            continue;
        }
        if (text_.size() + (space_ ? 2 : 1) > max_) {
            cut_ = true;
            break;
        }
        if (space_)
            text_.append(u' ');
        space_ = false;
        text_.append(c);
    }
}

QString CappedText::result() const
{
    if (!cut_)
        return text_;
    // Room for the ellipsis, never half a surrogate pair nor a space before it.
    QString out = text_.left(std::max<qsizetype>(0, max_ - 1));
    while (!out.isEmpty() && (out.back().isHighSurrogate() || out.back() == u' '))
        out.chop(1);
    return out + u'\u2026';
}

QString cappedText(QStringView text, qsizetype maxChars)
{
    CappedText capped(maxChars);
    capped.append(text);
    return capped.result();
}

std::optional<qint64> parseXmltvTime(QStringView text)
{
    text = text.trimmed();
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!readDigits(text, 0, 4, y) || !readDigits(text, 4, 2, mo) || !readDigits(text, 6, 2, d))
        return std::nullopt;
    qsizetype at = 8;
    // Hours, minutes and seconds are each optional, but only from the right.
    for (int* part : {&h, &mi, &s}) {
        if (!readDigits(text, at, 2, *part))
            break;
        at += 2;
    }
    if (at < text.size() && text[at].isDigit())
        return std::nullopt;
    if (mo < 1 || mo > 12 || d < 1 || d > daysInMonth(y, mo) || h > 23 || mi > 59 || s > 60)
        return std::nullopt;

    while (at < text.size() && text[at] == u' ')
        ++at;
    int offsetMinutes = 0;
    if (at < text.size()) {
        const QStringView zone = text.mid(at);
        if (zone == u"Z" || zone == u"UTC" || zone == u"GMT") {
            // UTC
        } else if (zone[0] == u'+' || zone[0] == u'-') {
            int oh = 0, om = 0;
            qsizetype minutesAt = 3;
            if (!readDigits(zone, 1, 2, oh))
                return std::nullopt;
            if (zone.size() > 3 && zone[3] == u':')
                minutesAt = 4;
            if (!readDigits(zone, minutesAt, 2, om) || zone.size() != minutesAt + 2 || oh > 14 || om > 59)
                return std::nullopt;
            offsetMinutes = (oh * 60 + om) * (zone[0] == u'-' ? -1 : 1);
        } else {
            return std::nullopt;
        }
    }
    const qint64 seconds = daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s - offsetMinutes * 60;
    return seconds * 1000;
}

void GuideData::addChannel(const QString& id, const QStringList& displayNames, const QString& icon)
{
    const QString key = foldedId(id);
    if (key.isEmpty())
        return;
    if (!programmes_.contains(key))
        programmes_.insert(key, {});
    if (!icon.isEmpty() && !icons_.contains(key))
        icons_.insert(key, icon);
    for (const QString& name : displayNames) {
        const QString normalised = normalisedName(name);
        if (!normalised.isEmpty() && !byName_.contains(normalised))
            byName_.insert(normalised, key);
    }
}

void GuideData::addProgramme(const QString& id, Programme programme)
{
    programmes_[foldedId(id)].append(std::move(programme));
}

void GuideData::finish()
{
    for (QList<Programme>& list : programmes_) {
        std::stable_sort(list.begin(), list.end(),
                         [](const Programme& a, const Programme& b) { return a.start < b.start; });
        // Two guides for one channel, or a guide that repeats itself: the first programme
        // of each start is kept. Guides often let one programme run a minute into the
        // next; the earlier one then ends where the next begins, as one without a stop does.
        QList<Programme> kept;
        kept.reserve(list.size());
        for (Programme& p : list) {
            if (!kept.isEmpty() && p.start == kept.last().start)
                continue;
            if (!kept.isEmpty() && p.start < kept.last().stop)
                kept.last().stop = p.start;
            kept.append(std::move(p));
        }
        list = std::move(kept);
    }
}

QString GuideData::channelFor(const ChannelKey& channel) const
{
    const QString id = foldedId(channel.tvgId);
    if (!id.isEmpty() && programmes_.contains(id))
        return id;
    // Asked on the window's thread for every tool tip: a name far longer than any display
    // name kept matches none, and normalising megabytes would hold the window.
    if (channel.name.size() > 4 * kMaxNameChars)
        return {};
    return byName_.value(normalisedName(catalogue::channelNameOf(channel.name)));
}

const QList<Programme>* GuideData::programmes(const QString& guideId) const
{
    const auto it = programmes_.constFind(foldedId(guideId));
    return it == programmes_.cend() ? nullptr : &*it;
}

NowNext GuideData::nowNext(const ChannelKey& channel, qint64 nowMs) const
{
    NowNext out;
    const QString id = channelFor(channel);
    if (id.isEmpty())
        return out;
    const QList<Programme>* list = programmes(id);
    if (!list)
        return out;
    // The guide's own time that shows as now on this channel.
    const qint64 at = nowMs - channel.shiftMs;
    // First programme that has not ended yet.
    auto it = std::upper_bound(list->cbegin(), list->cend(), at, [](qint64 t, const Programme& p) { return t < p.stop; });
    if (it == list->cend())
        return out;
    if (it->start <= at) {
        out.now = shifted(*it, channel.shiftMs);
        ++it;
    }
    if (it != list->cend())
        out.next = shifted(*it, channel.shiftMs);
    return out;
}

QString GuideData::iconFor(const ChannelKey& channel) const
{
    const QString id = channelFor(channel);
    return id.isEmpty() ? QString() : icons_.value(id);
}

qint64 GuideData::programmeCount() const
{
    qint64 n = 0;
    for (const QList<Programme>& list : programmes_)
        n += list.size();
    return n;
}

QString formatNow(const Programme& programme)
{
    return formatLine("Now", programme);
}

QString formatNext(const Programme& programme)
{
    return formatLine("Next", programme);
}

QString nowNextText(const NowNext& nowNext)
{
    QStringList lines;
    if (nowNext.now)
        lines.append(formatNow(*nowNext.now));
    if (nowNext.next)
        lines.append(formatNext(*nowNext.next));
    return lines.join(u'\n');
}

}  // namespace vistrelo::guide
