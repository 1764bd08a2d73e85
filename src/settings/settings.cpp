/*
 * Reads and writes the program's settings through QSettings under fixed organisation and
 * application names, with typed keys. Text, bool and int reads go through readText. There, a value
 * that QSettings returns as a string list (an unquoted value with commas) is read again from the
 * INI files themselves: rawIniValue finds the key's raw text and unescapedIniText decodes it the
 * way QSettings would, so the commas are kept. Values of any other stored type are refused with a
 * warning and the caller's fallback is used. Store marks each write and syncs on destruction when
 * something changed.
 */
#include "settings/settings.h"

#include <QFile>
#include <QSettings>
#include <QStringDecoder>
#include <QStringList>
#include <QVariant>

namespace vistrelo::settings {
namespace {

const QString kOrganisation = QStringLiteral("Vistrelo");
const QString kApplication = QStringLiteral("Vistrelo");

// Group "Provider" and name "Server" give "Provider/Server".
QString pathOf(const char* group, const char* name)
{
    return QLatin1String(group) + u'/' + QLatin1String(name);
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

// Gives the value of a hex digit and -1 for anything else; this is the stop test of a \x escape.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// A key as QSettings names it: "\" stands for "/". Keys with "%" escapes are not ours.
QString unescapedKey(QByteArrayView raw)
{
    // For example, "Provider\Server" gives "Provider/Server".
    return QString::fromUtf8(raw.trimmed()).replace(u'\\', u'/');
}

// The text after "=" of `wanted` ("group/name") in INI data, as written, split into lines
// the way QSettings splits them: a line break inside quotes or after "\" does not end the
// line; a ";" outside quotes starts a comment. The last occurrence counts, as for QSettings.
std::optional<QByteArray> rawIniValue(QByteArrayView data, const QString& wanted)
{
    // A UTF-8 byte order mark at the start is skipped.
    if (data.startsWith("\xEF\xBB\xBF"))
        data = data.sliced(3);
    QString section;
    std::optional<QByteArray> found;
    const qsizetype size = data.size();
    qsizetype pos = 0;
    while (pos < size) {
        // Each pass reads one logical line, after first skipping leading blanks and empty lines.
        while (pos < size && (isBlank(data[pos]) || isLineBreak(data[pos])))
            ++pos;
        const qsizetype start = pos;
        qsizetype equals = -1;
        bool inQuotes = false;
        while (pos < size) {
            const char c = data[pos];
            if (isLineBreak(c) && !inQuotes)
                break;
            if (c == ';' && !inQuotes)
                break;
            ++pos;
            // The first "=" on the line ends the key, even inside quotes; any later "=" belongs to
            // the value.
            if (c == '=' && equals < 0) {
                equals = pos - 1;
            } else if (c == '"') {
                inQuotes = !inQuotes;
            } else if (c == '\\' && pos < size) {
                const char next = data[pos++];
                if (pos < size && isLineBreak(next) && isLineBreak(data[pos]) && data[pos] != next)
                    ++pos;
            }
        }
        // pos stops at the line break or the ";" that ended the line, so the skip below drops the
        // comment text that follows.
        const QByteArrayView line = data.sliced(start, pos - start);
        // The rest of a line after ";" is a comment.
        while (pos < size && !isLineBreak(data[pos]))
            ++pos;
        if (line.isEmpty())
            continue;
        // A section header prefixes the keys that follow. [General] means top-level keys and
        // [%General] names a group called General. For example, "[Provider]" followed by
        // "Server=x" matches "Provider/Server".
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            section = QString::fromUtf8(line.sliced(1, (close < 0 ? line.size() : close) - 1).trimmed());
            if (section.compare(u"general", Qt::CaseInsensitive) == 0)
                section.clear();
            else if (section.compare(u"%general", Qt::CaseInsensitive) == 0)
                section.remove(0, 1);
            continue;
        }
        // A line without "=" is not a key.
        if (equals < 0)
            continue;
        QString name = unescapedKey(line.first(equals - start));
        if (!section.isEmpty())
            name = section + u'/' + name;
        // A later match replaces an earlier one.
        if (name == wanted)
            found = line.sliced(equals - start + 1).toByteArray();
    }
    return found;
}

std::optional<QString> rawFileValue(const QString& fileName, const QString& wanted)
{
    QFile file(fileName);
    // A file that cannot be opened, or that lacks the key, gives nothing, so the caller tries the
    // next file.
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const std::optional<QByteArray> raw = rawIniValue(file.readAll(), wanted);
    if (!raw)
        return std::nullopt;
    QString text = unescapedIniText(*raw);
    // "@" opens a typed value; QSettings doubles it for text that starts with one.
    if (text.startsWith(u"@@"))
        text.remove(0, 1);
    return text;
}

// The files QSettings reads for the program, in the order it looks in them: the user's own,
// then the organisation-wide and the system ones.
QStringList settingsFiles(const QSettings& settings)
{
    // These QSettings objects are built only to ask for their file names.
    return {settings.fileName(), QSettings(QSettings::UserScope, kOrganisation).fileName(),
            QSettings(QSettings::SystemScope, kOrganisation, kApplication).fileName(),
            QSettings(QSettings::SystemScope, kOrganisation).fileName()};
}

std::optional<bool> boolFrom(const QString& text)
{
    // Case and surrounding blanks are ignored, e.g. " Yes " gives true; any other word gives
    // nothing, and the caller then warns.
    const QString word = text.trimmed().toLower();
    if (word == u"true" || word == u"yes" || word == u"on" || word == u"1")
        return true;
    if (word == u"false" || word == u"no" || word == u"off" || word == u"0")
        return false;
    return std::nullopt;
}

void warnRefused(const char* group, const char* name, const char* what, const QString& fallback)
{
    qWarning("Vistrelo: setting %s/%s is not %s; %s is used instead.", group, name, what, qUtf8Printable(fallback));
}

}  // namespace

// Decodes a raw INI value. Leading blanks are dropped, quotes are removed and their contents kept,
// C-style escapes become characters, and each plain run is decoded as UTF-8 in one piece so
// multi-byte characters are not split. keep marks the end of the text that trailing-blank trimming
// may not cut; it moves past each quoted run, escape and closing quote. Example: `a, "b "  ` gives
// `a, b `, where the quoted blank stays and the blanks after the quote go.
QString unescapedIniText(QByteArrayView raw)
{
    QString out;
    QStringDecoder fromUtf8(QStringDecoder::Utf8);
    const qsizetype size = raw.size();
    qsizetype i = 0;
    while (i < size && isBlank(raw[i]))
        ++i;
    // Blanks at the end are dropped, but not those that are quoted or escaped.
    qsizetype keep = 0;
    bool inQuotes = false;
    while (i < size) {
        const char c = raw[i];
        if (c == '"') {
            inQuotes = !inQuotes;
            ++i;
            // QSettings drops the blanks after a closing quote.
            while (!inQuotes && i < size && isBlank(raw[i]))
                ++i;
            keep = out.size();
            continue;
        }
        if (c != '\\') {
            qsizetype j = i + 1;
            while (j < size && raw[j] != '\\' && raw[j] != '"')
                ++j;
            out += fromUtf8(raw.sliced(i, j - i));
            if (inQuotes)
                keep = out.size();
            i = j;
            continue;
        }
        ++i;
        if (i >= size)
            break;
        const char e = raw[i++];
        switch (e) {
        case 'a': out += u'\a'; break;
        case 'b': out += u'\b'; break;
        case 'f': out += u'\f'; break;
        case 'n': out += u'\n'; break;
        case 'r': out += u'\r'; break;
        case 't': out += u'\t'; break;
        case 'v': out += u'\v'; break;
        case '"':
        case '?':
        case '\'':
        case '\\': out += QLatin1Char(e); break;
        case 'x': {
            char16_t value = 0;
            while (i < size && hexValue(raw[i]) >= 0)
                value = char16_t((value << 4) + hexValue(raw[i++]));
            out += QChar(value);
            break;
        }
        case '\n':
        case '\r':
            // A line continued on the next one.
            if (i < size && isLineBreak(raw[i]) && raw[i] != e)
                ++i;
            break;
        default:
            // "\101" gives 'A' (1·64+0·8+1 = 65).
            if (e >= '0' && e <= '7') {
                char16_t value = char16_t(e - '0');
                while (i < size && raw[i] >= '0' && raw[i] <= '7')
                    value = char16_t((value << 3) + (raw[i++] - '0'));
                out += QChar(value);
            }
            // Any other escaped character is dropped, as QSettings drops it.
            break;
        }
        // An escaped blank, e.g. a "\t" at the end, is protected from trimming.
        keep = out.size();
    }
    qsizetype end = out.size();
    while (end > keep && (out[end - 1] == u' ' || out[end - 1] == u'\t'))
        --end;
    out.truncate(end);
    return out;
}

Store::Store()
    : settings_(std::make_unique<QSettings>(kOrganisation, kApplication))
{
}

Store::~Store()
{
    // Writes that were never synced are flushed here; a failure is only logged by sync.
    if (changed_)
        sync();
}

QString Store::fileName() const
{
    return settings_->fileName();
}

bool Store::contains(const char* group, const char* name) const
{
    return settings_->contains(pathOf(group, name));
}

void Store::remove(const char* group, const char* name)
{
    settings_->remove(pathOf(group, name));
    changed_ = true;
}

void Store::writeValue(const char* group, const char* name, const QVariant& value)
{
    settings_->setValue(pathOf(group, name), value);
    changed_ = true;
}

bool Store::sync()
{
    // changed_ is cleared before the attempt, so the destructor does not try a failed write again.
    changed_ = false;
    settings_->sync();
    // Only an access error counts as failure; a format error in the file still returns true.
    if (settings_->status() != QSettings::AccessError)
        return true;
    qWarning("Vistrelo: the settings could not be written to %s.", qUtf8Printable(settings_->fileName()));
    return false;
}

std::optional<QString> Store::readText(const char* group, const char* name, const QString& fallback) const
{
    const QString path = pathOf(group, name);
    // A missing key gives nothing, so read falls back without a warning.
    if (!settings_->contains(path))
        return std::nullopt;
    const QVariant value = settings_->value(path);
    switch (value.typeId()) {
    case QMetaType::QString:
    // What this process wrote itself is kept with its own type until the file is read again.
    case QMetaType::Bool:
    case QMetaType::Int:
        return value.toString();
    case QMetaType::QStringList:
        // QSettings splits an unquoted value at its commas; the file has it whole.
        for (const QString& file : settingsFiles(*settings_)) {
            if (std::optional<QString> text = rawFileValue(file, path))
                return text;
        }
        // Rejoining the list with "," is the last resort when no file gives the raw text.
        return value.toStringList().join(u',');
    default:
        // "@Variant(...)", "@ByteArray(...)", ...: left by another program, not the user's text.
        warnRefused(group, name, "plain text", fallback);
        return std::nullopt;
    }
}

template <SettingType T>
T Store::read(const Key<T>& key, const T& fallback) const
{
    if constexpr (std::same_as<T, QString>) {
        // The quoted fallback is used only in the warning text; the unquoted fallback is what is
        // returned.
        return readText(key.group, key.name, u'"' + fallback + u'"').value_or(fallback);
    } else if constexpr (std::same_as<T, QByteArray>) {
        // Bytes are read directly rather than through readText; an absent key (UnknownType) gives
        // the fallback without a warning.
        const QVariant value = settings_->value(pathOf(key.group, key.name));
        switch (value.typeId()) {
        case QMetaType::UnknownType:
            return fallback;
        case QMetaType::QByteArray:
        case QMetaType::QString:
            return value.toByteArray();
        default:
            warnRefused(key.group, key.name, "bytes", QStringLiteral("the built-in value"));
            return fallback;
        }
    } else {
        // The warning shows the fallback as QVariant writes it, e.g. "true" or "30".
        const QString fallbackText = QVariant(fallback).toString();
        const std::optional<QString> text = readText(key.group, key.name, fallbackText);
        if (!text)
            return fallback;
        if constexpr (std::same_as<T, bool>) {
            if (const std::optional<bool> value = boolFrom(*text))
                return *value;
            warnRefused(key.group, key.name, "true or false", fallbackText);
        } else {
            bool ok = false;
            // Blanks around the number are allowed: " 42 " gives 42, while "42x" falls back with a
            // warning.
            const int value = text->trimmed().toInt(&ok);
            if (ok)
                return value;
            warnRefused(key.group, key.name, "a whole number", fallbackText);
        }
        return fallback;
    }
}

template <SettingType T>
void Store::write(const Key<T>& key, const T& value)
{
    // The value is stored with its own QVariant type, so a Bool or Int written in this run reads
    // back through readText's typed cases.
    writeValue(key.group, key.name, QVariant::fromValue(value));
}

// These explicit instantiations are the only types read and write can be used with, since the
// template bodies live in this file.
template QString Store::read(const Key<QString>&, const QString&) const;
template bool Store::read(const Key<bool>&, const bool&) const;
template int Store::read(const Key<int>&, const int&) const;
template QByteArray Store::read(const Key<QByteArray>&, const QByteArray&) const;
template void Store::write(const Key<QString>&, const QString&);
template void Store::write(const Key<bool>&, const bool&);
template void Store::write(const Key<int>&, const int&);
template void Store::write(const Key<QByteArray>&, const QByteArray&);

}  // namespace vistrelo::settings
