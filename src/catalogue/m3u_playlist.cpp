#include "catalogue/m3u_playlist.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "playback/stream_address.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QUrl>

namespace vistrelo::catalogue {
namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The text after `tag` when `line` starts with it, ASCII case ignored.
bool takeTag(QStringView line, QStringView tag, QStringView* rest)
{
    if (!line.startsWith(tag, Qt::CaseInsensitive))
        return false;
    *rest = line.mid(tag.size());
    return true;
}

// Reads `key=value` pairs from `text` at `pos` up to the first comma outside quotes (left
// at `pos`) or the end. Values may be double-quoted, single-quoted or bare; a bare value
// ends at a blank or a comma. Words without "=" are skipped.
M3uAttributes readAttributes(QStringView text, qsizetype& pos)
{
    M3uAttributes attributes;
    const qsizetype n = text.size();
    while (pos < n) {
        while (pos < n && isBlank(text[pos]))
            ++pos;
        if (pos >= n || text[pos] == u',')
            break;
        const qsizetype keyStart = pos;
        while (pos < n && text[pos] != u'=' && text[pos] != u',' && !isBlank(text[pos]))
            ++pos;
        const QStringView key = text.mid(keyStart, pos - keyStart);
        if (pos >= n || text[pos] != u'=') {
            if (key.isEmpty())
                ++pos;  // never stall on a stray character
            continue;
        }
        ++pos;  // "="
        QString value;
        const QChar quote = pos < n ? text[pos] : QChar();
        const qsizetype closing = (quote == u'"' || quote == u'\'') ? text.indexOf(quote, pos + 1) : -1;
        if (closing >= 0) {
            value = text.mid(pos + 1, closing - pos - 1).toString();
            pos = closing + 1;
        } else {
            // Bare, or a quote that never closes: up to the next blank or comma.
            if (quote == u'"' || quote == u'\'')
                ++pos;
            const qsizetype start = pos;
            while (pos < n && text[pos] != u',' && !isBlank(text[pos]))
                ++pos;
            value = text.mid(start, pos - start).toString();
        }
        if (!key.isEmpty())
            attributes.append({key.toString(), value});
    }
    return attributes;
}

// "#EXTINF:<duration> <attributes>,<title>", given the text after the colon.
void readExtInf(QStringView text, M3uEntry& entry)
{
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n && isBlank(text[pos]))
        ++pos;
    // The duration, unless the line goes straight into attributes.
    qsizetype end = pos;
    while (end < n && text[end] != u',' && !isBlank(text[end]))
        ++end;
    if (!text.mid(pos, end - pos).contains(u'='))
        pos = end;
    entry.attributes = readAttributes(text, pos);
    if (pos < n && text[pos] == u',')
        entry.title = text.mid(pos + 1).trimmed().toString();
}

// What an address's "|" suffix says.
struct HeaderSuffix {
    QString userAgent;
    QString referrer;
    M3uAttributes others;
};

// Some playlists put the request headers after the address:
// "<address>|User-Agent=...&Referer=...&Origin=...", keys in any case, values percent-encoded.
HeaderSuffix takeHeaderSuffix(QString& address)
{
    HeaderSuffix headers;
    const qsizetype bar = address.indexOf(u'|');
    if (bar < 0)
        return headers;
    const QStringView suffix = QStringView(address).mid(bar + 1);
    if (!suffix.contains(u'='))
        return headers;
    for (QStringView pair : suffix.split(u'&')) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = pair.left(eq).trimmed();
        const QString value = QUrl::fromPercentEncoding(pair.mid(eq + 1).trimmed().toUtf8());
        if (key.isEmpty() || value.isEmpty())
            continue;
        if (key.compare(u"User-Agent", Qt::CaseInsensitive) == 0)
            headers.userAgent = value;
        else if (key.compare(u"Referer", Qt::CaseInsensitive) == 0 || key.compare(u"Referrer", Qt::CaseInsensitive) == 0)
            headers.referrer = value;
        else
            headers.others.append({key.toString(), value});
    }
    address.truncate(bar);
    address = address.trimmed();
    return headers;
}

// The length of the scheme `text` starts with ("http" of "http://..."), or 0 when it starts
// with none: a letter, then letters, digits, "+", "-" or ".", then ":".
qsizetype schemeLength(QStringView text)
{
    const auto isLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (text.isEmpty() || !isLetter(text.front()))
        return 0;
    qsizetype i = 1;
    while (i < text.size()
           && (isLetter(text[i]) || (text[i] >= u'0' && text[i] <= u'9') || text[i] == u'+' || text[i] == u'-' || text[i] == u'.'))
        ++i;
    return i < text.size() && text[i] == u':' ? i : 0;
}

// "http://...", "rtmp://...": what a line must look like to be an entry of its own.
bool isAbsoluteAddress(QStringView line)
{
    const qsizetype scheme = schemeLength(line);
    return scheme > 0 && line.sliced(scheme + 1).startsWith(u"//");
}

// A relative address resolved against the playlist's location; any other as it is.
QString resolvedAddress(const QString& address, const QUrl& location)
{
    if (location.isEmpty() || schemeLength(address) > 0)
        return address;
    const QUrl relative(address, QUrl::TolerantMode);
    if (!relative.isValid())
        return address;
    return location.resolved(relative).toString(QUrl::FullyEncoded);
}

// "#EXTVLCOPT:http-user-agent=\"Mozilla/5.0 ...\"": one pair of double quotes around the value
// is no part of it.
QString optionValue(QStringView value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.sliced(1, value.size() - 2);
    return value.toString();
}

QString firstNonEmpty(std::initializer_list<QString> values)
{
    for (const QString& value : values) {
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Calls `take` with each line of the playlist, decoded on its own; CR LF, LF and CR all end
// a line. Blank lines are left out.
template <typename Take>
void forEachLine(const QByteArray& bytes, Take&& take)
{
    const qsizetype start = bytes.startsWith(kUtf8Bom) ? qsizetype(sizeof kUtf8Bom - 1) : 0;
    const QByteArrayView body = QByteArrayView(bytes).sliced(start);
    // Line ends are ASCII, so in text that is valid UTF-8 as a whole every line is valid UTF-8
    // and decodes the same way alone: decode once and cut the text instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString whole = utf8.decode(body);
    if (!utf8.hasError()) {
        const QChar* data = whole.constData();
        const qsizetype n = whole.size();
        qsizetype pos = 0;
        while (pos < n) {
            qsizetype end = pos;
            while (end < n && data[end] != u'\n' && data[end] != u'\r')
                ++end;
            if (end > pos)
                take(QStringView(data + pos, end - pos));
            pos = end + 1;
            if (end < n && data[end] == u'\r' && pos < n && data[pos] == u'\n')
                ++pos;
        }
        return;
    }
    const char* data = body.data();
    const qsizetype n = body.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype end = pos;
        while (end < n && data[end] != '\n' && data[end] != '\r')
            ++end;
        if (end > pos) {
            const QString line = decodeCatalogueText(QByteArray::fromRawData(data + pos, end - pos));
            take(QStringView(line));
        }
        pos = end + 1;
        if (end < n && data[end] == '\r' && pos < n && data[pos] == '\n')
            ++pos;
    }
}

// "US", "us", "US;CA", "uk,ie": the English name of the first code's country, or nothing.
QString countryName(const QString& codes)
{
    QStringView first;
    for (QStringView part : QStringView(codes).split(u';')) {
        for (QStringView code : part.split(u',')) {
            code = code.trimmed();
            if (!code.isEmpty()) {
                first = code;
                break;
            }
        }
        if (!first.isEmpty())
            break;
    }
    if (first.size() != 2)
        return {};
    QString code = first.toString().toUpper();
    if (code == u"UK")  // common in playlists, not an ISO code
        code = QStringLiteral("GB");
    const QLocale::Territory territory = QLocale::codeToTerritory(code);
    if (territory == QLocale::AnyTerritory)
        return {};
    return QLocale::territoryToString(territory);
}

// A bare address is named after the last part of its path, or its host.
QString lastPathPart(const QString& address)
{
    QStringView text(address);
    const qsizetype cut = text.indexOf(u'?');
    if (cut >= 0)
        text = text.left(cut);
    const qsizetype schemeEnd = text.indexOf(u"://");
    QStringView host;
    if (schemeEnd > 0) {
        text = text.mid(schemeEnd + 3);
        const qsizetype slash = text.indexOf(u'/');
        host = slash < 0 ? text : text.left(slash);
        text = slash < 0 ? QStringView() : text.mid(slash);
    }
    const QList<QStringView> parts = text.split(u'/', Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        return QUrl::fromPercentEncoding(parts.last().toUtf8());
    return host.isEmpty() ? address : host.toString();
}

// A name or country as the catalogue can hold it: "}" ends a record, "`" a field and ";"
// starts the country, so none of them may appear as text; nor may a line break (a bare
// address's name is decoded from its path, where "%0A" is one), which would end the file's
// one line.
QString cleanName(QString text)
{
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
        else if (c == u'}')
            c = u')';
        else if (c == u'`')
            c = u'\'';
        else if (c == u';')
            c = u',';
    }
    return text.trimmed();
}

QString cleanAddress(QString address)
{
    if (!address.contains(u'}') && !address.contains(u'`'))
        return address;
    return address.replace(u'}', QStringLiteral("%7D")).replace(u'`', QStringLiteral("%60"));
}

// Country names by their playlist code, looked up once per code and conversion.
using CountryNames = QHash<QString, QString>;

void appendRecord(QString& text, const M3uEntry& entry, CountryNames& countries)
{
    QString name = cleanName(entry.title);
    if (name.isEmpty())
        name = cleanName(m3uAttribute(entry.attributes, u"tvg-name"));
    if (name.isEmpty())
        name = cleanName(lastPathPart(entry.address));

    const QString codes = m3uAttribute(entry.attributes, u"tvg-country");
    QString country;
    if (!codes.isEmpty()) {
        auto found = countries.constFind(codes);
        if (found != countries.constEnd())
            country = *found;
        else if (countries.size() < kMaxListGroups)  // a hostile list may carry a code per entry
            country = *countries.insert(codes, countryName(codes));
        else
            country = countryName(codes);
    }
    if (country.isEmpty())
        country = m3uAttribute(entry.attributes, u"group-title");
    if (country.trimmed().isEmpty())
        country = entry.group;
    country = cleanName(country);

    const QString address = cleanAddress(entry.address);
    const bool playable = playback::mayBePlayable(address);
    ChannelExtras fields;
    fields.userAgent = entry.userAgent;
    fields.referrer = entry.referrer;
    fields.tvgId = m3uAttribute(entry.attributes, u"tvg-id");
    fields.tvgLogo = m3uAttribute(entry.attributes, u"tvg-logo");
    fields.headers = entry.headers;
    fields.catchup = m3uAttribute(entry.attributes, u"catchup");
    fields.catchupSource = m3uAttribute(entry.attributes, u"catchup-source");
    fields.catchupDays = m3uAttribute(entry.attributes, u"catchup-days");
    fields.timeshift = m3uAttribute(entry.attributes, u"timeshift");
    fields.tvgShift = m3uAttribute(entry.attributes, u"tvg-shift");
    const QString extras = composeExtras(fields);

    text += name;
    if (!country.isEmpty()) {
        text += u';';
        text += country;
    }
    text += kFieldSeparator;
    text += address;
    text += kFieldSeparator;
    if (!playable)
        text += kNeverPlayedType;
    text += kFieldSeparator;
    if (!extras.isEmpty()) {
        text += kFieldSeparator;
        text += extras;
    }
}

// As QUrl::toPercentEncoding does it (UTF-8, everything but letters, digits and "-._~"
// encoded), straight into `out`.
void appendPercentEncoded(QString& out, const QString& value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = value.toUtf8();
    QByteArray encoded(utf8.size() * 3, Qt::Uninitialized);
    char* to = encoded.data();
    for (const char byte : utf8) {
        const auto c = static_cast<uchar>(byte);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
                           || c == '.' || c == '_' || c == '~';
        if (plain) {
            *to++ = char(c);
        } else {
            *to++ = '%';
            *to++ = kHex[c >> 4];
            *to++ = kHex[c & 15];
        }
    }
    out += QLatin1StringView(encoded.constData(), to - encoded.constData());
}

const QString kExtrasUserAgent = QStringLiteral("user-agent");
const QString kExtrasReferrer = QStringLiteral("referrer");
const QString kExtrasTvgId = QStringLiteral("tvg-id");
const QString kExtrasTvgLogo = QStringLiteral("tvg-logo");
const QString kExtrasHeader = QStringLiteral("http-header");
const QString kExtrasCatchup = QStringLiteral("catchup");
const QString kExtrasCatchupSource = QStringLiteral("catchup-source");
const QString kExtrasCatchupDays = QStringLiteral("catchup-days");
const QString kExtrasTimeshift = QStringLiteral("timeshift");
const QString kExtrasTvgShift = QStringLiteral("tvg-shift");

}  // namespace

QString m3uAttribute(const M3uAttributes& attributes, QStringView key)
{
    for (const auto& [name, value] : attributes) {
        if (name.size() == key.size() && name.compare(key, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool looksLikeM3u(const QByteArray& bytes)
{
    qsizetype pos = bytes.startsWith(kUtf8Bom) ? qsizetype(sizeof kUtf8Bom - 1) : 0;
    while (pos < bytes.size() && (bytes[pos] == ' ' || bytes[pos] == '\t'))
        ++pos;
    return QByteArrayView(bytes).sliced(pos).startsWith("#EXTM3U");
}

namespace {

// Reads the playlist line by line, handing each complete entry to `take`, which may move
// from it: the entry is reset before the lines of the next one are read.
template <typename Take>
void readPlaylist(const QByteArray& bytes, const QUrl& location, M3uAttributes* header, Take&& take)
{
    // What the lines before an address said about it.
    M3uEntry pending;
    bool hasExtInf = false;
    QString optionUserAgent;
    QString optionReferrer;
    const auto reset = [&] {
        pending.title.clear();
        pending.attributes.clear();
        pending.group.clear();
        hasExtInf = false;
        optionUserAgent.clear();
        optionReferrer.clear();
    };

    forEachLine(bytes, [&](QStringView raw) {
        // Files joined end to end bring their byte-order marks along into the middle.
        while (!raw.isEmpty() && raw.front() == QChar(0xFEFF))
            raw = raw.sliced(1);
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            return;
        QStringView rest;
        if (line.startsWith(u'#')) {
            if (takeTag(line, u"#EXTM3U", &rest)) {
                // Lists glued together: what the first said about an entry it never gave
                // does not carry over to the second.
                reset();
                if (header) {
                    qsizetype pos = 0;
                    header->append(readAttributes(rest, pos));
                }
            } else if (takeTag(line, u"#EXTINF:", &rest)) {
                pending.attributes.clear();
                pending.title.clear();
                readExtInf(rest, pending);
                hasExtInf = true;
            } else if (takeTag(line, u"#EXTGRP:", &rest)) {
                pending.group = rest.trimmed().toString();
            } else if (takeTag(line, u"#EXTVLCOPT:", &rest)) {
                QStringView value;
                if (takeTag(rest, u"http-user-agent=", &value))
                    optionUserAgent = optionValue(value);
                else if (takeTag(rest, u"http-referrer=", &value) || takeTag(rest, u"http-referer=", &value))
                    optionReferrer = optionValue(value);
            }
            return;
        }
        // Without an information line before it, only an address is an entry: real lists
        // carry banners ("===== News =====") and notes between their entries.
        if (!hasExtInf && !isAbsoluteAddress(line))
            return;
        pending.address = line.toString();
        HeaderSuffix suffix = takeHeaderSuffix(pending.address);
        pending.address = resolvedAddress(pending.address, location);
        // The most specific place wins: the address's own suffix, then the player option,
        // then the information line's attribute.
        const M3uAttributes& attributes = pending.attributes;
        pending.userAgent = firstNonEmpty({suffix.userAgent, optionUserAgent, m3uAttribute(attributes, u"user-agent"),
                                           m3uAttribute(attributes, u"http-user-agent")});
        pending.referrer = firstNonEmpty({suffix.referrer, optionReferrer, m3uAttribute(attributes, u"referrer"),
                                          m3uAttribute(attributes, u"http-referrer"), m3uAttribute(attributes, u"referer"),
                                          m3uAttribute(attributes, u"http-referer")});
        pending.headers = std::move(suffix.others);
        take(pending);
        reset();
        pending.headers.clear();
    });
}

}  // namespace

M3uPlaylist parseM3u(const QByteArray& bytes, const QUrl& location)
{
    M3uPlaylist playlist;
    readPlaylist(bytes, location, &playlist.header, [&](M3uEntry& entry) { playlist.entries.push_back(std::move(entry)); });
    return playlist;
}

QString guideAddressesOf(const M3uAttributes& header)
{
    QStringList addresses;
    for (const auto& [name, value] : header) {
        const bool guide = name.compare(u"url-tvg", Qt::CaseInsensitive) == 0
                           || name.compare(u"x-tvg-url", Qt::CaseInsensitive) == 0;
        if (guide && !value.trimmed().isEmpty())
            addresses.append(value.trimmed());
    }
    return addresses.join(u',');
}

QString convertM3u(const QByteArray& bytes, M3uAttributes* header, const QUrl& location, bool* capped)
{
    // Record by record as the entries are read, without keeping them all.
    QString text;
    text.reserve(bytes.size());
    CountryNames countries;
    int converted = 0;
    bool more = false;
    readPlaylist(bytes, location, header, [&](const M3uEntry& entry) {
        if (converted == kMaxListEntries) {
            more = true;
            return;
        }
        ++converted;
        if (!text.isEmpty())
            text += kRecordSeparator;
        appendRecord(text, entry, countries);
    });
    if (capped)
        *capped = more;
    text.squeeze();
    return text;
}

bool ChannelExtras::isEmpty() const
{
    return userAgent.isEmpty() && referrer.isEmpty() && tvgId.isEmpty() && tvgLogo.isEmpty() && headers.isEmpty()
           && catchup.isEmpty() && catchupSource.isEmpty() && catchupDays.isEmpty() && timeshift.isEmpty()
           && tvgShift.isEmpty();
}

QString composeExtras(const ChannelExtras& extras)
{
    QString field;
    const auto add = [&field](const QString& key, const QString& value) {
        if (value.isEmpty())
            return;
        if (!field.isEmpty())
            field += u'&';
        field += key;
        field += u'=';
        appendPercentEncoded(field, value);
    };
    add(kExtrasUserAgent, extras.userAgent);
    add(kExtrasReferrer, extras.referrer);
    add(kExtrasTvgId, extras.tvgId);
    add(kExtrasTvgLogo, extras.tvgLogo);
    for (const auto& [name, value] : extras.headers) {
        if (name.isEmpty())
            continue;
        if (!field.isEmpty())
            field += u'&';
        field += kExtrasHeader;
        field += u'=';
        appendPercentEncoded(field, name);
        field += u':';
        appendPercentEncoded(field, value);
    }
    add(kExtrasCatchup, extras.catchup);
    add(kExtrasCatchupSource, extras.catchupSource);
    add(kExtrasCatchupDays, extras.catchupDays);
    add(kExtrasTimeshift, extras.timeshift);
    add(kExtrasTvgShift, extras.tvgShift);
    return field;
}

ChannelExtras parseExtras(const QString& field)
{
    ChannelExtras extras;
    // Not QUrl::fromPercentEncoding: it drops a leading byte-order mark, which a value may
    // well start with after a conversion.
    const auto decoded = [](QStringView text) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        return QString(utf8.decode(QByteArray::fromPercentEncoding(text.toUtf8())));
    };
    for (QStringView pair : QStringView(field).split(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = pair.left(eq);
        const QStringView raw = pair.mid(eq + 1);
        if (key == kExtrasHeader) {
            // "<name>:<value>", each encoded, so the first colon is the one between them.
            const qsizetype colon = raw.indexOf(u':');
            if (colon > 0)
                extras.headers.append({decoded(raw.left(colon)), decoded(raw.mid(colon + 1))});
            continue;
        }
        const QString value = decoded(raw);
        if (key == kExtrasUserAgent)
            extras.userAgent = value;
        else if (key == kExtrasReferrer)
            extras.referrer = value;
        else if (key == kExtrasTvgId)
            extras.tvgId = value;
        else if (key == kExtrasTvgLogo)
            extras.tvgLogo = value;
        else if (key == kExtrasCatchup)
            extras.catchup = value;
        else if (key == kExtrasCatchupSource)
            extras.catchupSource = value;
        else if (key == kExtrasCatchupDays)
            extras.catchupDays = value;
        else if (key == kExtrasTimeshift)
            extras.timeshift = value;
        else if (key == kExtrasTvgShift)
            extras.tvgShift = value;
    }
    return extras;
}

}  // namespace vistrelo::catalogue
