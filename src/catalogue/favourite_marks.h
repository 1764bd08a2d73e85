#pragma once

#include "catalogue/channel_tables.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

namespace vistrelo::catalogue {

// The user's own favourite marks and unmarks, kept beside the catalogue: a list download
// replaces the catalogue file with the service's copy, and with it every marker the user set.
inline constexpr char kFavouritesFileName[] = "favourites.txt";

// A channel as the user knows it across list downloads: its stream address and its name
// (the name field without the country after ";").
struct ChannelIdentity {
    QString address;
    QString name;

    static ChannelIdentity of(const CatalogueRow& row);
    static ChannelIdentity of(const ViewRow& row);
    bool isEmpty() const { return address.isEmpty() && name.isEmpty(); }
    friend bool operator==(const ChannelIdentity&, const ChannelIdentity&) = default;
};

// The view row (below `cnt`) that lists `channel`, or -1.
int viewRowOf(const ViewTable& view, int cnt, const ChannelIdentity& channel);

bool isFavourite(const CatalogueRow& row);
bool isFavourite(const ViewRow& row);
// Sets or clears the marker. Clearing empties only a favourite marker; any other text the
// field holds is the service's and stays.
void setFavourite(CatalogueRow& row, bool favourite);

class FavouriteMarks {
public:
    // The user's choice for `channel`: marked, unmarked, or none (the catalogue's marker counts).
    std::optional<bool> choice(const ChannelIdentity& channel) const;
    void setChoice(const ChannelIdentity& channel, bool favourite);
    bool isEmpty() const { return entries_.empty(); }
    int size() const { return static_cast<int>(entries_.size()); }

    // Puts the user's choices on every row of `table`. Returns the number of rows whose
    // marker changed.
    int applyTo(MasterTable& table) const;

    // The file's text: a comment line, then one line per channel, "+" (marked) or "-"
    // (unmarked), the stream address and the name, separated by tabs. Tabs, line breaks and
    // backslashes inside a field are written as "\t", "\n", "\r" and "\\".
    QByteArray toText() const;
    // Lines it cannot read are skipped; a later line for the same channel wins. Past
    // kMaxListEntries channels, lines for further ones are skipped too.
    static FavouriteMarks fromText(const QByteArray& text);

    // A missing or unreadable file holds no marks.
    static FavouriteMarks readFile(const QString& path);
    // Replaces the file in one step: a reader sees the old file or the new one, never a part.
    bool writeFile(const QString& path, QString* error = nullptr);
    // Saves the choice made for `channel`: one line added to the end of the file as it was
    // read or written last, so that a toggle costs one line, not the whole file. The file is
    // written whole instead when it changed since, when lines that later ones replace make up
    // most of it, or when it held more channels than are kept. A line that cannot be added
    // whole is taken back: the file stays as it was.
    bool saveChoice(const QString& path, const ChannelIdentity& channel, QString* error = nullptr);

private:
    struct Entry {
        ChannelIdentity channel;
        bool favourite = false;
    };
    static QString keyOf(const ChannelIdentity& channel);
    void takeLine(QStringView line);
    bool appendLine(const QString& path, const Entry& entry, QString* error);
    std::vector<Entry> entries_;  // in the order first chosen
    QHash<QString, std::size_t> index_;
    // The file as read or written last: its size and its lines of marks (-1: not known), and
    // whether it named more channels than were kept.
    qint64 fileSize_ = -1;
    qsizetype fileLines_ = -1;
    bool fileCapped_ = false;
};

}  // namespace vistrelo::catalogue
