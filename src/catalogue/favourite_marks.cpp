#include "catalogue/favourite_marks.h"

#include "catalogue/channel_names.h"
#include "files/whole_file.h"

#include <QFile>
#include <algorithm>

namespace vistrelo::catalogue {

namespace {

constexpr char kHeader[] =
    "# Vistrelo favourites: \"+\" marked, \"-\" unmarked by you; stream address; name (tab-separated)\n";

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
    return {row[Column::Address].trimmed(), channelNameOf(row[Column::Name]).toString()};
}

ChannelIdentity ChannelIdentity::of(const ViewRow& row)
{
    return {row[ViewColumn::Address].trimmed(), channelNameOf(row[ViewColumn::Name]).toString()};
}

int viewRowOf(const ViewTable& view, int cnt, const ChannelIdentity& channel)
{
    const int last = std::min(cnt, kTableRows);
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
    index_.insert(key, entries_.size());
    entries_.push_back({channel, favourite});
}

int FavouriteMarks::applyTo(MasterTable& table, int rows, OverflowRows& overflow) const
{
    if (entries_.empty())
        return 0;
    int changed = 0;
    const auto apply = [&](CatalogueRow& row) {
        const std::optional<bool> chosen = choice(ChannelIdentity::of(row));
        if (!chosen || *chosen == isFavourite(row))
            return;
        setFavourite(row, *chosen);
        ++changed;
    };
    const int last = std::min(rows, kTableRows);
    for (int i = 0; i < last; ++i)
        apply(table[static_cast<std::size_t>(i)]);
    for (CatalogueRow& row : overflow)
        apply(row);
    return changed;
}

QByteArray FavouriteMarks::toText() const
{
    QString text = QString::fromLatin1(kHeader);
    for (const Entry& entry : entries_) {
        text += entry.favourite ? u'+' : u'-';
        text += u'\t' + escapeField(entry.channel.address) + u'\t' + escapeField(entry.channel.name) + u'\n';
    }
    return text.toUtf8();
}

FavouriteMarks FavouriteMarks::fromText(const QByteArray& text)
{
    FavouriteMarks marks;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const QStringList fields = line.split(u'\t');
        if (fields.size() != 3 || (fields[0] != u"+" && fields[0] != u"-"))
            continue;
        const ChannelIdentity channel{unescapeField(fields[1]), unescapeField(fields[2])};
        if (channel.isEmpty())
            continue;
        marks.setChoice(channel, fields[0] == u"+");
    }
    return marks;
}

FavouriteMarks FavouriteMarks::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return fromText(file.readAll());
}

bool FavouriteMarks::writeFile(const QString& path, QString* error) const
{
    return files::replaceFileWith(path, toText(), error);
}

}  // namespace vistrelo::catalogue
