/*
 * Keeps the user's favourite choices per channel (trimmed address plus name without its country)
 * and stores them as a tab-separated text file. setChoice keeps one entry per channel in a vector,
 * found through a hash on a NUL-joined key, so a later choice overwrites the earlier one in place.
 * applyTo stamps those choices onto a freshly loaded master table. readFile and fromText parse
 * lines through takeLine and record the file's size and line count; saveChoice checks that record
 * to append one line when the file is as last seen, and otherwise rewrites it whole through
 * writeFile.
 */
#include "catalogue/favourite_marks.h"

#include "catalogue/channel_names.h"
#include "files/whole_file.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace vistrelo::catalogue {

namespace {

constexpr char kHeader[] =
    "# Vistrelo favourites: \"+\" marked, \"-\" unmarked by you; stream address; name (tab-separated)\n";

// The backslash is escaped too, so a field holding a literal backslash before "t" is written "\\t"
// and reads back unchanged instead of as a tab; output never holds a raw tab or line break, so
// each mark stays one line with exactly two tabs.
QString escapeField(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

QString unescapeField(const QString& field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field.at(i);
        // A lone backslash at the very end has nothing after it and is kept: "ab\" reads back as
        // "ab\".
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar next = field.at(++i);
        switch (next.unicode()) {
        case u't': out += u'\t'; break;
        case u'n': out += u'\n'; break;
        case u'r': out += u'\r'; break;
        default: out += next; break;  // "\\" and anything unknown: the character itself
        }
    }
    return out;
}

}  // namespace

ChannelIdentity ChannelIdentity::of(const CatalogueRow& row)
{
    // Trimming the address and dropping the country part of the name lets a mark survive a list
    // that moved the channel to another country or padded its address.
    return {row[Column::Address].trimmed(), channelNameOf(row[Column::Name]).toString()};
}

ChannelIdentity ChannelIdentity::of(const ViewRow& row)
{
    return {row[ViewColumn::Address].trimmed(), channelNameOf(row[ViewColumn::Name]).toString()};
}

int viewRowOf(const ViewTable& view, int cnt, const ChannelIdentity& channel)
{
    // Bounded by both counts, so a stale `cnt` larger than the view reads no row past its end.
    const int last = std::min(cnt, view.size());
    for (int i = 0; i < last; ++i) {
        if (ChannelIdentity::of(view[static_cast<std::size_t>(i)]) == channel)
            return i;
    }
    return -1;
}

bool isFavourite(const CatalogueRow& row)
{
    return row[Column::Favourite] == kFavouriteMarker;
}

bool isFavourite(const ViewRow& row)
{
    return row[ViewColumn::Favourite] == kFavouriteMarker;
}

void setFavourite(CatalogueRow& row, bool favourite)
{
    if (favourite)
        row[Column::Favourite] = kFavouriteMarker;
    else if (isFavourite(row))
        row[Column::Favourite].clear();
}

// The NUL keeps pairs apart: address "a" with name "bc" and address "ab" with name "c" give
// different keys.
QString FavouriteMarks::keyOf(const ChannelIdentity& channel)
{
    // No field holds a NUL: the catalogue is text.
    return channel.address + QChar(u'\0') + channel.name;
}

std::optional<bool> FavouriteMarks::choice(const ChannelIdentity& channel) const
{
    const auto it = index_.constFind(keyOf(channel));
    if (it == index_.constEnd())
        return std::nullopt;
    return entries_[it.value()].favourite;
}

void FavouriteMarks::setChoice(const ChannelIdentity& channel, bool favourite)
{
    const QString key = keyOf(channel);
    const auto it = index_.constFind(key);
    if (it != index_.constEnd()) {
        entries_[it.value()].favourite = favourite;
        return;
    }
    // The new index is the vector size before push_back, so it names the entry about to be
    // appended; entries keep first-chosen order, which toText writes out.
    index_.insert(key, entries_.size());
    entries_.push_back({channel, favourite});
}

int FavouriteMarks::applyTo(MasterTable& table) const
{
    if (entries_.empty())
        return 0;
    int changed = 0;
    const auto apply = [&](CatalogueRow& row) {
        const std::optional<bool> chosen = choice(ChannelIdentity::of(row));
        // Rows with no choice, or whose marker already matches it, are left alone and not counted.
        if (!chosen || *chosen == isFavourite(row))
            return;
        setFavourite(row, *chosen);
        ++changed;
    };
    for (CatalogueRow& row : table)
        apply(row);
    return changed;
}

namespace {

void writeMarkLine(QString& text, bool favourite, const ChannelIdentity& channel)
{
    text += favourite ? u'+' : u'-';
    text += u'\t' + escapeField(channel.address) + u'\t' + escapeField(channel.name) + u'\n';
}

// Calls `take` with each line of `bytes`, without its line end.
template <typename Take>
void forEachLine(QByteArrayView bytes, Take&& take)
{
    qsizetype start = 0;
    // A last line without "\n" is still passed; a trailing "\n" ends the loop without an empty
    // extra call.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        take(bytes.sliced(start, end - start));
        start = end + 1;
    }
}

}  // namespace

QByteArray FavouriteMarks::toText() const
{
    QString text = QString::fromLatin1(kHeader);
    for (const Entry& entry : entries_)
        writeMarkLine(text, entry.favourite, entry.channel);
    return text.toUtf8();
}

void FavouriteMarks::takeLine(QStringView line)
{
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.isEmpty() || line.startsWith(u'#'))
        return;
    // Counted before the shape check, so rejected lines count too: they take file space that a
    // rewrite would drop, and saveChoice weighs this count against the entries.
    ++fileLines_;
    const qsizetype first = line.indexOf(u'\t');
    const qsizetype second = first < 0 ? -1 : line.indexOf(u'\t', first + 1);
    if (first != 1 || second < 0 || line.indexOf(u'\t', second + 1) >= 0 || (line[0] != u'+' && line[0] != u'-'))
        return;
    const ChannelIdentity channel{unescapeField(line.sliced(2, second - 2).toString()),
                                  unescapeField(line.sliced(second + 1).toString())};
    if (channel.isEmpty())
        return;
    // A file far longer than any list keeps the channels first named in it.
    if (entries_.size() >= std::size_t(kMaxListEntries) && !index_.contains(keyOf(channel))) {
        fileCapped_ = true;
        return;
    }
    setChoice(channel, line[0] == u'+');
}

FavouriteMarks FavouriteMarks::fromText(const QByteArray& text)
{
    FavouriteMarks marks;
    // Starts at 0 rather than -1, so parsed text has a known line count.
    marks.fileLines_ = 0;
    forEachLine(text, [&](QByteArrayView line) { marks.takeLine(QString::fromUtf8(line)); });
    return marks;
}

FavouriteMarks FavouriteMarks::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A list's worth of marks fits in this many times over; what lies past it is not read,
    // so a runaway file cannot take the memory it is large.
    constexpr qint64 kMostBytesRead = 256LL * 1024 * 1024;
    QByteArray text = file.read(kMostBytesRead);
    const bool cut = !file.atEnd();
    // Cut back to the last whole line, so a line split by the limit is not read as a mark; with no
    // "\n" in what was read, nothing is kept.
    if (cut)
        text.truncate(text.lastIndexOf('\n') + 1);
    FavouriteMarks marks = fromText(text);
    // The full size on disk, not the bytes read: saveChoice compares it with the file's current
    // size.
    marks.fileSize_ = file.size();
    if (cut)
        marks.fileCapped_ = true;  // the next save writes what is kept, whole
    return marks;
}

bool FavouriteMarks::writeFile(const QString& path, QString* error)
{
    const QByteArray text = toText();
    if (!files::replaceFileWith(path, text, error))
        return false;
    fileSize_ = text.size();
    // The header line is not counted, matching takeLine, which skips lines starting with "#".
    fileLines_ = qsizetype(entries_.size());
    fileCapped_ = false;
    return true;
}

bool FavouriteMarks::saveChoice(const QString& path, const ChannelIdentity& channel, QString* error)
{
    const auto it = index_.constFind(keyOf(channel));
    // E.g. 10 channels toggled again and again: past 1044 lines the file is rewritten, back to 10
    // lines.
    const bool mostlyReplaced = fileLines_ > 2 * qsizetype(entries_.size()) + 1024;
    // Appends only when the channel has an entry, size and line count are known, nothing was left
    // out on reading, and the file still has the recorded size; a missing file reports size 0 and
    // fails the isFile check.
    if (it == index_.constEnd() || fileSize_ < 0 || fileLines_ < 0 || fileCapped_ || mostlyReplaced
        || QFileInfo(path).size() != fileSize_ || !QFileInfo(path).isFile())
        return writeFile(path, error);
    return appendLine(path, entries_[it.value()], error);
}

bool FavouriteMarks::appendLine(const QString& path, const Entry& entry, QString* error)
{
    QString text;
    writeMarkLine(text, entry.favourite, entry.channel);
    QByteArray line = text.toUtf8();
    // Unbuffered, so that a write the disk refuses is seen here, and taken back whole.
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const qint64 before = file.size();
    if (before > 0) {
        char last = 0;
        if (file.seek(before - 1) && file.getChar(&last) && last != '\n')
            line.prepend('\n');  // a hand-edited file may end without one
    }
    if (!file.seek(before) || file.write(line) != line.size() || !file.flush()) {
        if (error)
            *error = file.errorString();
        // Cuts off whatever part of the line reached the file.
        file.resize(before);
        return false;
    }
    // Includes a prepended "\n", so the recorded size matches the disk.
    fileSize_ = before + line.size();
    ++fileLines_;
    return true;
}

}  // namespace vistrelo::catalogue
