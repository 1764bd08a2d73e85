#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace vistrelo::catalogue {

// The channel database file, relative to the working folder.
inline constexpr char kCatalogueFileName[] = "uninit.dll";

inline constexpr QChar kRecordSeparator = u'}';
inline constexpr QChar kFieldSeparator = u'`';

// Reads the one item the file holds: a UTF-8 byte-order mark and then leading spaces and
// tabs are skipped; an item that starts with a double quote runs to the next double quote,
// any other runs to the end of its line. Commas are part of the item: stream addresses may
// contain them.
QString readCatalogueItem(const QByteArray& bytes);

// Whether the item of `bytes` lists a channel, as holdsChannel(readCatalogueItem(bytes))
// says, decoding only as far as the first record that does.
bool itemListsChannel(const QByteArray& bytes);

// The file is single-byte text on older installs and UTF-8 on newer ones, and a hand-edited
// one may mix both. Each field (the text between "}" and "`"; a name apart from its country
// after ";") that is valid UTF-8 is read as such, any other as Latin-1 so that no byte is
// lost. Also serves for one field alone.
QString decodeCatalogueText(const QByteArray& bytes);

// The item as written: the text followed by CR LF. Text that would not read back the same
// (a line break, or leading spaces, quote or byte-order mark) is put in double quotes, or,
// when it holds a quote itself, behind an empty record.
QByteArray encodeCatalogueLine(const QString& text);

// The item of the file at `path`, or nothing when the file is missing or unreadable.
std::optional<QString> readCatalogueFile(const QString& path);

enum class SaveResult { Saved, Missing, Failed };

// Replaces an existing file at `path` with `text` as one line. The old file stays whole
// until the new one is complete. A missing file is not created.
SaveResult replaceCatalogueFile(const QString& path, const QString& text, QString* error = nullptr);

}  // namespace vistrelo::catalogue
