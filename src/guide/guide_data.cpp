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

// Appends `text` as UTF-8 (a lone surrogate as U+FFFD, as Qt's own conversion does);
// returns the bytes appended.
qsizetype appendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype from = out.size();
    out.resize(from + 3 * text.size());
    auto* o = reinterpret_cast<uchar*>(out.data() + from);
    const char16_t* p = text.utf16();
    const char16_t* const end = p + text.size();
    while (p != end) {
        char32_t c = *p++;
        if (c < 0x80) {
            *o++ = uchar(c);
            continue;
        }
        if (c < 0x800) {
            *o++ = uchar(0xc0 | (c >> 6));
            *o++ = uchar(0x80 | (c & 0x3f));
            continue;
        }
        if (QChar::isHighSurrogate(c) && p != end && QChar::isLowSurrogate(*p)) {
            c = QChar::surrogateToUcs4(char16_t(c), *p++);
            *o++ = uchar(0xf0 | (c >> 18));
            *o++ = uchar(0x80 | ((c >> 12) & 0x3f));
        } else {
            if (QChar::isSurrogate(c))
                c = 0xfffd;
            *o++ = uchar(0xe0 | (c >> 12));
        }
        *o++ = uchar(0x80 | ((c >> 6) & 0x3f));
        *o++ = uchar(0x80 | (c & 0x3f));
    }
    const qsizetype written = reinterpret_cast<char*>(o) - (out.data() + from);
    out.truncate(from + written);
    return written;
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
    const QChar* p = piece.begin();
    const QChar* const end = piece.end();
    while (p != end && !cut_) {
        if (p->isSpace()) {
            space_ = !text_.isEmpty();
            ++p;
            continue;
        }
        // A run without white space goes in whole, or as much of it as fits.
        const QChar* runEnd = p + 1;
        while (runEnd != end && !runEnd->isSpace())
            ++runEnd;
        const qsizetype room = max_ - text_.size() - (space_ ? 1 : 0);
        if (room <= 0) {
            cut_ = true;
            break;
        }
        if (text_.isEmpty())
            text_.reserve(std::min<qsizetype>(max_, end - p));  // most texts come in one piece
        if (space_)
            text_.append(u' ');
        space_ = false;
        const qsizetype n = std::min<qsizetype>(runEnd - p, room);
        text_.append(p, n);
        cut_ = n < runEnd - p;
        p = runEnd;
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

void GuideData::addProgramme(const QString& id, const Programme& programme)
{
    Channel& channel = programmes_[foldedId(id)];
    const qsizetype at = channel.texts.size();
    const qsizetype title = appendUtf8(channel.texts, programme.title);
    const qsizetype subTitle = appendUtf8(channel.texts, programme.subTitle);
    const qsizetype description = appendUtf8(channel.texts, programme.description);
    if (channel.texts.size() > qsizetype(std::numeric_limits<quint32>::max())) {
        // Past what an entry can point into (no real guide comes near): kept without texts.
        channel.texts.truncate(at);
        channel.entries.append({programme.start, programme.stop, 0, 0, 0, 0});
        return;
    }
    channel.entries.append({programme.start, programme.stop, quint32(at), quint32(title), quint32(subTitle),
                            quint32(description)});
}

Programme GuideData::programmeOf(const Channel& channel, const Entry& entry)
{
    const char* texts = channel.texts.constData() + entry.at;
    Programme p;
    p.start = entry.start;
    p.stop = entry.stop;
    p.title = QString::fromUtf8(texts, entry.titleBytes);
    texts += entry.titleBytes;
    p.subTitle = QString::fromUtf8(texts, entry.subTitleBytes);
    texts += entry.subTitleBytes;
    p.description = QString::fromUtf8(texts, entry.descriptionBytes);
    return p;
}

void GuideData::finish()
{
    for (Channel& channel : programmes_) {
        QList<Entry>& list = channel.entries;
        std::stable_sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.start < b.start; });
        // Two guides for one channel, or a guide that repeats itself: the first programme
        // of each start is kept. Guides often let one programme run a minute into the
        // next; the earlier one then ends where the next begins, as one without a stop does.
        qsizetype kept = 0;
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Entry& p = list[i];
            if (kept > 0 && p.start == list[kept - 1].start)
                continue;
            if (kept > 0 && p.start < list[kept - 1].stop)
                list[kept - 1].stop = p.start;
            list[kept++] = p;
        }
        if (kept < list.size()) {
            // The texts of the programmes dropped go too.
            list.resize(kept);
            QByteArray texts;
            for (Entry& e : list) {
                const qsizetype bytes = qsizetype(e.titleBytes) + e.subTitleBytes + e.descriptionBytes;
                const qsizetype at = texts.size();
                texts.append(channel.texts.constData() + e.at, bytes);
                e.at = quint32(at);
            }
            channel.texts = std::move(texts);
        }
        // What grew by doubling while the guide was read is given back.
        list.squeeze();
        channel.texts.squeeze();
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

std::optional<QList<Programme>> GuideData::programmes(const QString& guideId) const
{
    const auto it = programmes_.constFind(foldedId(guideId));
    if (it == programmes_.cend())
        return std::nullopt;
    QList<Programme> out;
    out.reserve(it->entries.size());
    for (const Entry& e : it->entries)
        out.append(programmeOf(*it, e));
    return out;
}

NowNext GuideData::nowNext(const ChannelKey& channel, qint64 nowMs) const
{
    NowNext out;
    const QString id = channelFor(channel);
    if (id.isEmpty())
        return out;
    const auto found = programmes_.constFind(id);
    if (found == programmes_.cend())
        return out;
    const QList<Entry>& list = found->entries;
    // The guide's own time that shows as now on this channel.
    const qint64 at = nowMs - channel.shiftMs;
    // First programme that has not ended yet.
    auto it = std::upper_bound(list.cbegin(), list.cend(), at, [](qint64 t, const Entry& p) { return t < p.stop; });
    if (it == list.cend())
        return out;
    if (it->start <= at) {
        out.now = shifted(programmeOf(*found, *it), channel.shiftMs);
        ++it;
    }
    if (it != list.cend())
        out.next = shifted(programmeOf(*found, *it), channel.shiftMs);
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
    for (const Channel& channel : programmes_)
        n += channel.entries.size();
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
