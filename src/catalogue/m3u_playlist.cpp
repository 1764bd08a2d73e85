#include "catalogue/m3u_playlist.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "playback/stream_address.h"

#include <QHash>
#include <QLocale>
#include <QStringDecoder>
#include <QUrl>
#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace vistrelo::catalogue {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// Whether `text` starts with `lower` (ASCII, lower case), case ignored as QString
// compares. Text in ASCII is compared here; other text by Qt, whose case folding takes some
// letters outside ASCII ("ſ", the Kelvin sign) for ASCII ones.
bool startsWithFolded(QStringView text, QLatin1StringView lower)
{
    if (text.size() < lower.size())
        return false;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80)
            return text.startsWith(lower, Qt::CaseInsensitive);
        if ((c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c) != char16_t(lower[i].unicode()))
            return false;
    }
    return true;
}

bool equalsFolded(QStringView text, QLatin1StringView lower)
{
    return text.size() == lower.size() && startsWithFolded(text, lower);
}

// The text after `tag` when `line` starts with it, case ignored.
bool takeTag(QStringView line, QLatin1StringView tag, QStringView* rest)
{
    if (!startsWithFolded(line, tag))
        return false;
    *rest = line.mid(tag.size());
    return true;
}

// An attribute as its line wrote it: views into the playlist's decoded text.
struct AttributeView {
    QStringView key;
    QStringView value;
};
using AttributeViews = std::vector<AttributeView>;

// Reads `key=value` pairs from `text` at `pos` up to the first comma outside quotes (left
// at `pos`) or the end, into `out`. Values may be double-quoted, single-quoted or bare; a
// bare value ends at a blank or a comma. Words without "=" are skipped.
void readAttributes(QStringView text, qsizetype& pos, AttributeViews& out)
{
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
        QStringView value;
        const QChar quote = pos < n ? text[pos] : QChar();
        const qsizetype closing = (quote == u'"' || quote == u'\'') ? text.indexOf(quote, pos + 1) : -1;
        if (closing >= 0) {
            value = text.mid(pos + 1, closing - pos - 1);
            pos = closing + 1;
        } else {
            // Bare, or a quote that never closes: up to the next blank or comma.
            if (quote == u'"' || quote == u'\'')
                ++pos;
            const qsizetype start = pos;
            while (pos < n && text[pos] != u',' && !isBlank(text[pos]))
                ++pos;
            value = text.mid(start, pos - start);
        }
        if (!key.isEmpty())
            out.push_back({key, value});
    }
}

M3uAttributes ownedAttributes(const AttributeViews& views)
{
    M3uAttributes attributes;
    for (const AttributeView& attribute : views)
        attributes.append({attribute.key.toString(), attribute.value.toString()});
    return attributes;
}

// The attributes the conversion reads.
enum class Known {
    TvgName, TvgCountry, GroupTitle, TvgId, TvgLogo, Catchup, CatchupSource, CatchupDays, Timeshift, TvgShift,
    UserAgent, HttpUserAgent, Referrer, HttpReferrer, Referer, HttpReferer, Count
};
constexpr QLatin1StringView kKnownNames[] = {
    "tvg-name"_L1, "tvg-country"_L1, "group-title"_L1, "tvg-id"_L1, "tvg-logo"_L1, "catchup"_L1, "catchup-source"_L1,
    "catchup-days"_L1, "timeshift"_L1, "tvg-shift"_L1, "user-agent"_L1, "http-user-agent"_L1, "referrer"_L1,
    "http-referrer"_L1, "referer"_L1, "http-referer"_L1};
static_assert(std::size(kKnownNames) == std::size_t(Known::Count));

// The values of the known attributes, each the first of its name (case ignored, as
// m3uAttribute does); a null view for one the line does not give. One pass over the line's
// attributes instead of one per name.
class KnownAttributes {
public:
    KnownAttributes() = default;
    explicit KnownAttributes(const AttributeViews& attributes)
    {
        for (const AttributeView& attribute : attributes) {
            for (std::size_t k = 0; k < std::size(kKnownNames); ++k) {
                if (!found_[k] && equalsFolded(attribute.key, kKnownNames[k])) {
                    values_[k] = attribute.value;
                    found_[k] = true;
                }
            }
        }
    }
    QStringView operator[](Known key) const { return values_[std::size_t(key)]; }

private:
    std::array<QStringView, std::size_t(Known::Count)> values_{};
    std::array<bool, std::size_t(Known::Count)> found_{};
};

// What the lines of one entry said about it: views into the decoded playlist, or into the
// reader's own strings where a value had to be rewritten. A conversion composes its record
// straight from them; only a parse copies them into an M3uEntry.
struct EntryView {
    QStringView title;  // after the first comma outside quotes of "#EXTINF"
    AttributeViews attributes;
    QStringView group;
    QStringView address;
    QStringView userAgent;
    QStringView referrer;
    const M3uAttributes* headers = nullptr;
    KnownAttributes known;  // of `attributes`, once the address line is read
};

M3uEntry ownedEntry(const EntryView& view)
{
    M3uEntry entry;
    entry.title = view.title.toString();
    entry.address = view.address.toString();
    entry.attributes = ownedAttributes(view.attributes);
    entry.group = view.group.toString();
    entry.userAgent = view.userAgent.toString();
    entry.referrer = view.referrer.toString();
    if (view.headers)
        entry.headers = *view.headers;
    return entry;
}

// "#EXTINF:<duration> <attributes>,<title>", given the text after the colon.
void readExtInf(QStringView text, EntryView& entry)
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
    readAttributes(text, pos, entry.attributes);
    if (pos < n && text[pos] == u',')
        entry.title = text.mid(pos + 1).trimmed();
}

// What an address's "|" suffix says.
struct HeaderSuffix {
    QString userAgent;
    QString referrer;
    M3uAttributes others;
};

// Some playlists put the request headers after the address:
// "<address>|User-Agent=...&Referer=...&Origin=...", keys in any case, values percent-encoded.
HeaderSuffix takeHeaderSuffix(QStringView& address)
{
    HeaderSuffix headers;
    const qsizetype bar = address.indexOf(u'|');
    if (bar < 0)
        return headers;
    const QStringView suffix = address.mid(bar + 1);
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
    address = address.left(bar).trimmed();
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

// A relative address resolved against the playlist's location (kept in `resolved`); any
// other as it is.
QStringView resolvedAddress(QStringView address, const QUrl& location, QString& resolved)
{
    if (location.isEmpty() || schemeLength(address) > 0)
        return address;
    const QUrl relative(address.toString(), QUrl::TolerantMode);
    if (!relative.isValid())
        return address;
    resolved = location.resolved(relative).toString(QUrl::FullyEncoded);
    return resolved;
}

// "#EXTVLCOPT:http-user-agent=\"Mozilla/5.0 ...\"": one pair of double quotes around the value
// is no part of it.
QStringView optionValue(QStringView value)
{
    value = value.trimmed();
    if (value.size() >= 2 && value.front() == u'"' && value.back() == u'"')
        value = value.sliced(1, value.size() - 2);
    return value;
}

QStringView firstNonEmpty(std::initializer_list<QStringView> values)
{
    for (const QStringView value : values) {
        if (!value.isEmpty())
            return value;
    }
    return {};
}

// Calls `take` with the playlist's text a block of whole lines at a time, decoded into one
// buffer that each block reuses: the whole playlist as UTF-16 would cost twice its size at
// once. A block that is valid UTF-8 is decoded as such; in one that is not, each line is
// decoded on its own (see decodeCatalogueText). Line ends are ASCII, so a line decodes the
// same way alone as within any valid block. A leading byte-order mark is no part of the text.
template <typename Take>
void forEachBlock(const QByteArray& bytes, Take&& take)
{
    constexpr qsizetype kBlockBytes = 64 * 1024;
    const qsizetype start = bytes.startsWith(kUtf8Bom) ? qsizetype(sizeof kUtf8Bom - 1) : 0;
    const QByteArrayView body = QByteArrayView(bytes).sliced(start);
    const char* data = body.data();
    const qsizetype n = body.size();
    QString buffer;
    qsizetype pos = 0;
    while (pos < n) {
        // Up to a line end, so that neither a line nor a UTF-8 sequence is cut.
        qsizetype cut = std::min(pos + kBlockBytes, n);
        while (cut < n && data[cut - 1] != '\n' && data[cut - 1] != '\r')
            ++cut;
        const QByteArrayView block = body.sliced(pos, cut - pos);
        pos = cut;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        buffer.resize(utf8.requiredSpace(block.size()));
        const QChar* end = utf8.appendToBuffer(buffer.data(), block);
        if (!utf8.hasError()) {
            take(QStringView(buffer.constData(), end));
            continue;
        }
        // Decoding adds no line end, so the lines read back the same from the text joined.
        buffer.clear();
        qsizetype line = 0;
        while (line < block.size()) {
            qsizetype lineEnd = line;
            while (lineEnd < block.size() && block[lineEnd] != '\n' && block[lineEnd] != '\r')
                ++lineEnd;
            if (lineEnd > line) {
                buffer += decodeCatalogueText(QByteArray::fromRawData(block.data() + line, lineEnd - line));
                buffer += u'\n';
            }
            line = lineEnd + 1;
        }
        take(QStringView(buffer));
    }
}

// Calls `take` with each line of `text`; CR LF, LF and CR all end a line. Blank lines are
// left out.
template <typename Take>
void forEachLine(QStringView text, Take&& take)
{
    const QChar* data = text.data();
    const qsizetype n = text.size();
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
QString lastPathPart(QStringView address)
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
    return (host.isEmpty() ? address : host).toString();
}

// A name or country as the catalogue can hold it: "}" ends a record, "`" a field and ";"
// starts the country, so none of them may appear as text; nor may a line break (a bare
// address's name is decoded from its path, where "%0A" is one), which would end the file's
// one line. Then blanks trimmed.
QChar cleanNameChar(QChar c)
{
    if (c.unicode() < 0x20 || c.unicode() == 0x7f)
        return u' ';
    if (c == u'}')
        return u')';
    if (c == u'`')
        return u'\'';
    if (c == u';')
        return u',';
    return c;
}

// The part of `text` a cleaned name keeps: what is left once the blanks it starts and ends
// with, as cleaned, are trimmed.
QStringView cleanNameSpan(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && cleanNameChar(text[begin]).isSpace())
        ++begin;
    while (end > begin && cleanNameChar(text[end - 1]).isSpace())
        --end;
    return text.sliced(begin, end - begin);
}

// Appends to a QString through a pointer. A record is written in many small pieces, and a
// call of QString's own append costs more than most of them: the string is grown ahead in
// large steps instead, and cut to what was written at the end.
class TextWriter {
public:
    explicit TextWriter(QString& text) : text_(text), size_(text.size()) { grow(0); }
    ~TextWriter() { text_.truncate(size_); }
    TextWriter(const TextWriter&) = delete;
    TextWriter& operator=(const TextWriter&) = delete;

    // Room for `n` more characters, written through the pointer returned, then handed back
    // with advance().
    QChar* room(qsizetype n)
    {
        if (end_ - size_ < n)
            grow(n);
        return data_ + size_;
    }
    void advance(const QChar* to) { size_ = to - data_; }
    void append(QChar c) { *room(1) = c, ++size_; }
    void append(QStringView s)
    {
        std::copy(s.begin(), s.end(), room(s.size()));
        size_ += s.size();
    }
    void append(QLatin1StringView s)
    {
        QChar* to = room(s.size());
        for (const char c : s)
            *to++ = QLatin1Char(c);
        size_ += s.size();
    }
    bool wroteAnything() const { return size_ > 0; }

private:
    void grow(qsizetype n)
    {
        end_ = std::max({size_ + n, qsizetype(size_ * 3 / 2), qsizetype(1024)});
        text_.resize(end_);
        data_ = text_.data();
    }

    QString& text_;
    QChar* data_ = nullptr;
    qsizetype size_;
    qsizetype end_ = 0;
};

// Appends a span of cleanNameSpan with its characters cleaned.
void appendCleanName(TextWriter& out, QStringView span)
{
    QChar* to = out.room(span.size());
    for (const QChar c : span)
        *to++ = cleanNameChar(c);
    out.advance(to);
}

QString cleanAddress(QStringView address)
{
    QString cleaned = address.toString();
    return cleaned.replace(u'}', QStringLiteral("%7D")).replace(u'`', QStringLiteral("%60"));
}

// As QUrl::toPercentEncoding does it (UTF-8, everything but letters, digits and "-._~"
// encoded), straight into `out`.
void appendPercentEncoded(TextWriter& out, QStringView value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const auto plain = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-'
               || c == u'.' || c == u'_' || c == u'~';
    };
    const auto ascii = std::all_of(value.begin(), value.end(), [](QChar c) { return c.unicode() < 0x80; });
    // Other text as the UTF-8 it is sent as.
    const QByteArray utf8 = ascii ? QByteArray() : value.toUtf8();
    QChar* to = out.room((ascii ? value.size() : utf8.size()) * 3);
    const auto encode = [&](uchar c) {
        if (plain(c)) {
            *to++ = QLatin1Char(char(c));
        } else {
            *to++ = u'%';
            *to++ = QLatin1Char(kHex[c >> 4]);
            *to++ = QLatin1Char(kHex[c & 15]);
        }
    };
    if (ascii) {
        for (const QChar c : value)
            encode(static_cast<uchar>(c.unicode()));
    } else {
        for (const char byte : utf8)
            encode(static_cast<uchar>(byte));
    }
    out.advance(to);
}

constexpr QLatin1StringView kExtrasUserAgent("user-agent");
constexpr QLatin1StringView kExtrasReferrer("referrer");
constexpr QLatin1StringView kExtrasTvgId("tvg-id");
constexpr QLatin1StringView kExtrasTvgLogo("tvg-logo");
constexpr QLatin1StringView kExtrasHeader("http-header");
constexpr QLatin1StringView kExtrasCatchup("catchup");
constexpr QLatin1StringView kExtrasCatchupSource("catchup-source");
constexpr QLatin1StringView kExtrasCatchupDays("catchup-days");
constexpr QLatin1StringView kExtrasTimeshift("timeshift");
constexpr QLatin1StringView kExtrasTvgShift("tvg-shift");

// ChannelExtras as views, so that a conversion composes the field without copying values.
struct ExtrasView {
    QStringView userAgent;
    QStringView referrer;
    QStringView tvgId;
    QStringView tvgLogo;
    const M3uAttributes* headers = nullptr;
    QStringView catchup;
    QStringView catchupSource;
    QStringView catchupDays;
    QStringView timeshift;
    QStringView tvgShift;

    // Whether composing writes anything: a header without a name is left out.
    bool composesNothing() const
    {
        const bool header = headers && std::any_of(headers->begin(), headers->end(),
                                                   [](const auto& h) { return !h.first.isEmpty(); });
        return !header && userAgent.isEmpty() && referrer.isEmpty() && tvgId.isEmpty() && tvgLogo.isEmpty()
               && catchup.isEmpty() && catchupSource.isEmpty() && catchupDays.isEmpty() && timeshift.isEmpty()
               && tvgShift.isEmpty();
    }
};

// The extras field (see composeExtras), appended to `out`.
void appendExtras(TextWriter& out, const ExtrasView& extras)
{
    bool first = true;
    const auto separate = [&] {
        if (!first)
            out.append(u'&');
        first = false;
    };
    const auto add = [&](QLatin1StringView key, QStringView value) {
        if (value.isEmpty())
            return;
        separate();
        out.append(key);
        out.append(u'=');
        appendPercentEncoded(out, value);
    };
    add(kExtrasUserAgent, extras.userAgent);
    add(kExtrasReferrer, extras.referrer);
    add(kExtrasTvgId, extras.tvgId);
    add(kExtrasTvgLogo, extras.tvgLogo);
    if (extras.headers) {
        for (const auto& [name, value] : *extras.headers) {
            if (name.isEmpty())
                continue;
            separate();
            out.append(kExtrasHeader);
            out.append(u'=');
            appendPercentEncoded(out, name);
            out.append(u':');
            appendPercentEncoded(out, value);
        }
    }
    add(kExtrasCatchup, extras.catchup);
    add(kExtrasCatchupSource, extras.catchupSource);
    add(kExtrasCatchupDays, extras.catchupDays);
    add(kExtrasTimeshift, extras.timeshift);
    add(kExtrasTvgShift, extras.tvgShift);
}

// Country names by their playlist code, looked up once per code and conversion.
using CountryNames = QHash<QString, QString>;

void appendRecord(TextWriter& text, const EntryView& entry, CountryNames& countries)
{
    const KnownAttributes& attributes = entry.known;
    QString bareName;
    QStringView name = cleanNameSpan(entry.title);
    if (name.isEmpty())
        name = cleanNameSpan(attributes[Known::TvgName]);
    if (name.isEmpty()) {
        bareName = lastPathPart(entry.address);
        name = cleanNameSpan(bareName);
    }

    const QStringView codes = attributes[Known::TvgCountry];
    QString countryText;
    if (!codes.isEmpty()) {
        const QString key = codes.toString();
        auto found = countries.constFind(key);
        if (found != countries.constEnd())
            countryText = *found;
        else if (countries.size() < kMaxListGroups)  // a hostile list may carry a code per entry
            countryText = *countries.insert(key, countryName(key));
        else
            countryText = countryName(key);
    }
    QStringView country = countryText;
    if (country.isEmpty())
        country = attributes[Known::GroupTitle];
    if (country.trimmed().isEmpty())
        country = entry.group;
    country = cleanNameSpan(country);

    QString cleanedAddress;
    QStringView address = entry.address;
    if (address.contains(u'}') || address.contains(u'`')) {
        cleanedAddress = cleanAddress(address);
        address = cleanedAddress;
    }
    const bool playable = playback::mayBePlayable(address);
    ExtrasView extras;
    extras.userAgent = entry.userAgent;
    extras.referrer = entry.referrer;
    extras.tvgId = attributes[Known::TvgId];
    extras.tvgLogo = attributes[Known::TvgLogo];
    extras.headers = entry.headers;
    extras.catchup = attributes[Known::Catchup];
    extras.catchupSource = attributes[Known::CatchupSource];
    extras.catchupDays = attributes[Known::CatchupDays];
    extras.timeshift = attributes[Known::Timeshift];
    extras.tvgShift = attributes[Known::TvgShift];

    appendCleanName(text, name);
    if (!country.isEmpty()) {
        text.append(u';');
        appendCleanName(text, country);
    }
    text.append(kFieldSeparator);
    text.append(address);
    text.append(kFieldSeparator);
    if (!playable)
        text.append(kNeverPlayedType);
    text.append(kFieldSeparator);
    if (!extras.composesNothing()) {
        text.append(kFieldSeparator);
        appendExtras(text, extras);
    }
}

}  // namespace

QString catalogueNameText(QString text)
{
    const QStringView span = cleanNameSpan(text);
    QString out(span.size(), Qt::Uninitialized);
    std::transform(span.begin(), span.end(), out.begin(), cleanNameChar);
    return out;
}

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

// Reads the playlist line by line, handing each complete entry to `take`. The entry's views
// hold until `take` returns.
template <typename Take>
void readPlaylist(const QByteArray& bytes, const QUrl& location, M3uAttributes* header, Take&& take)
{
    // What the lines before an address said about it.
    EntryView pending;
    bool hasExtInf = false;
    QStringView optionUserAgent;
    QStringView optionReferrer;
    QString resolved;
    // The buffer a block was decoded into goes to the next: what the lines read so far said
    // about the entry to come is copied out of it first.
    QString carried;
    const auto carry = [&] {
        std::vector<QStringView*> views = {&pending.title, &pending.group, &optionUserAgent, &optionReferrer};
        for (AttributeView& attribute : pending.attributes) {
            views.push_back(&attribute.key);
            views.push_back(&attribute.value);
        }
        qsizetype total = 0;
        for (const QStringView* view : views)
            total += view->size();
        QString next;
        next.reserve(total);
        for (QStringView* view : views) {
            if (view->isNull())
                continue;
            const qsizetype at = next.size();
            next.append(*view);
            *view = QStringView(next.constData() + at, view->size());
        }
        carried = std::move(next);
    };
    const auto reset = [&] {
        pending.title = {};
        pending.attributes.clear();
        pending.group = {};
        hasExtInf = false;
        optionUserAgent = {};
        optionReferrer = {};
    };

    const auto readLine = [&](QStringView raw) {
        // Files joined end to end bring their byte-order marks along into the middle.
        while (!raw.isEmpty() && raw.front() == QChar(0xFEFF))
            raw = raw.sliced(1);
        const QStringView line = raw.trimmed();
        if (line.isEmpty())
            return;
        QStringView rest;
        if (line.startsWith(u'#')) {
            if (takeTag(line, "#extm3u"_L1, &rest)) {
                // Lists glued together: what the first said about an entry it never gave
                // does not carry over to the second.
                reset();
                if (header) {
                    qsizetype pos = 0;
                    AttributeViews attributes;
                    readAttributes(rest, pos, attributes);
                    header->append(ownedAttributes(attributes));
                }
            } else if (takeTag(line, "#extinf:"_L1, &rest)) {
                pending.attributes.clear();
                pending.title = {};
                readExtInf(rest, pending);
                hasExtInf = true;
            } else if (takeTag(line, "#extgrp:"_L1, &rest)) {
                pending.group = rest.trimmed();
            } else if (takeTag(line, "#extvlcopt:"_L1, &rest)) {
                QStringView value;
                if (takeTag(rest, "http-user-agent="_L1, &value))
                    optionUserAgent = optionValue(value);
                else if (takeTag(rest, "http-referrer="_L1, &value) || takeTag(rest, "http-referer="_L1, &value))
                    optionReferrer = optionValue(value);
            }
            return;
        }
        // Without an information line before it, only an address is an entry: real lists
        // carry banners ("===== News =====") and notes between their entries.
        if (!hasExtInf && !isAbsoluteAddress(line))
            return;
        QStringView address = line;
        const HeaderSuffix suffix = takeHeaderSuffix(address);
        pending.address = resolvedAddress(address, location, resolved);
        // The most specific place wins: the address's own suffix, then the player option,
        // then the information line's attribute.
        pending.known = KnownAttributes(pending.attributes);
        const KnownAttributes& attributes = pending.known;
        pending.userAgent = firstNonEmpty({suffix.userAgent, optionUserAgent, attributes[Known::UserAgent],
                                           attributes[Known::HttpUserAgent]});
        pending.referrer = firstNonEmpty({suffix.referrer, optionReferrer, attributes[Known::Referrer],
                                          attributes[Known::HttpReferrer], attributes[Known::Referer],
                                          attributes[Known::HttpReferer]});
        pending.headers = &suffix.others;
        take(std::as_const(pending));
        reset();
        pending.headers = nullptr;
    };
    forEachBlock(bytes, [&](QStringView block) {
        forEachLine(block, readLine);
        carry();
    });
}

}  // namespace

M3uPlaylist parseM3u(const QByteArray& bytes, const QUrl& location)
{
    M3uPlaylist playlist;
    readPlaylist(bytes, location, &playlist.header,
                 [&](const EntryView& entry) { playlist.entries.push_back(ownedEntry(entry)); });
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
    {
        TextWriter out(text);
        readPlaylist(bytes, location, header, [&](const EntryView& entry) {
            if (converted == kMaxListEntries) {
                more = true;
                return;
            }
            ++converted;
            if (out.wroteAnything())
                out.append(kRecordSeparator);
            appendRecord(out, entry, countries);
        });
    }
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
    {
        TextWriter out(field);
        appendExtras(out, {extras.userAgent, extras.referrer, extras.tvgId, extras.tvgLogo, &extras.headers,
                           extras.catchup, extras.catchupSource, extras.catchupDays, extras.timeshift,
                           extras.tvgShift});
    }
    return field;
}

namespace {

// A value as composeExtras encoded it. Not QUrl::fromPercentEncoding: it drops a leading
// byte-order mark, which a value may well start with after a conversion.
QString decodedExtra(QStringView text)
{
    // Most values are plain ASCII with nothing encoded: they are what they say.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80 && c != u'%'; }))
        return text.toString();
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return QString(utf8.decode(QByteArray::fromPercentEncoding(text.toUtf8())));
}

}  // namespace

GuideExtras parseGuideExtras(const QString& field)
{
    GuideExtras out;
    for (QStringView pair : QStringView(field).tokenize(u'&', Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(u'=');
        if (eq <= 0)
            continue;
        const QStringView key = pair.left(eq);
        if (key == kExtrasTvgId)
            out.tvgId = decodedExtra(pair.mid(eq + 1));
        else if (key == kExtrasTvgShift)
            out.tvgShift = decodedExtra(pair.mid(eq + 1));
    }
    return out;
}

ChannelExtras parseExtras(const QString& field)
{
    ChannelExtras extras;
    const auto decoded = decodedExtra;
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
