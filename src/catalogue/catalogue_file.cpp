#include "catalogue/catalogue_file.h"

#include "catalogue/channel_tables.h"
#include "files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>
#include <cstring>

namespace vistrelo::catalogue {

namespace {

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr QChar kZeroWidthNoBreakSpace = u'\uFEFF';

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// Text the plain form would not give back: the reader skips leading spaces and tabs, takes
// a leading quote (or a leading byte-order mark) as markup, and stops at a line end.
bool needsMarkup(const QString& text)
{
    if (text.isEmpty())
        return false;
    const QChar first = text.front();
    return first == u' ' || first == u'\t' || first == u'"' || first == kZeroWidthNoBreakSpace
        || hasLineBreak(text);
}

}  // namespace

namespace {

QString decodeText(QByteArrayView bytes)
{
    // The reader has already skipped the file's byte-order mark; one inside the item is text.
    QStringDecoder whole(QStringDecoder::Utf8,
                         QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = whole.decode(bytes);
    if (!whole.hasError())
        return text;

    // One edited name must not turn every other name into Latin-1: each field, and a name
    // apart from its country, is read on its own. The separators are ASCII, so never part of
    // a UTF-8 sequence.
    const auto isBoundary = [](char c) {
        return c == char(kRecordSeparator.unicode()) || c == char(kFieldSeparator.unicode()) || c == ';';
    };
    text.clear();
    text.reserve(bytes.size());
    qsizetype start = 0;
    while (start <= bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && !isBoundary(bytes[end]))
            ++end;
        const QByteArrayView field(bytes.data() + start, end - start);
        QStringDecoder utf8(QStringDecoder::Utf8,
                            QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        const QString decoded = utf8.decode(field);
        text += utf8.hasError() ? QString::fromLatin1(field) : decoded;
        if (end < bytes.size())
            text += QChar::fromLatin1(bytes[end]);
        start = end + 1;
    }
    return text;
}

// Where the one item of the file lies (see readCatalogueItem); null when there is none.
QByteArrayView itemOf(const QByteArray& bytes)
{
    qsizetype start = bytes.startsWith(kUtf8Bom) ? qsizetype(sizeof kUtf8Bom - 1) : 0;
    while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t'))
        ++start;
    if (start == bytes.size())
        return {};

    const char* const from = bytes.constData() + start;
    const auto left = [&](const char* at) { return std::size_t(bytes.constData() + bytes.size() - at); };
    const char* end;
    if (*from == '"') {
        end = static_cast<const char*>(std::memchr(from + 1, '"', left(from + 1)));
        return QByteArrayView(from + 1, end ? end : bytes.constData() + bytes.size());
    }
    // The first line end of either kind, each looked for at memchr's pace.
    end = static_cast<const char*>(std::memchr(from, '\n', left(from)));
    const char* const bound = end ? end : bytes.constData() + bytes.size();
    const char* const cr = static_cast<const char*>(std::memchr(from, '\r', std::size_t(bound - from)));
    return QByteArrayView(from, cr ? cr : bound);
}

}  // namespace

QString decodeCatalogueText(const QByteArray& bytes)
{
    return decodeText(bytes);
}

QString readCatalogueItem(const QByteArray& bytes)
{
    const QByteArrayView item = itemOf(bytes);
    return item.isNull() ? QString() : decodeText(item);
}

bool itemListsChannel(const QByteArray& bytes)
{
    // Record by record: a list's first record is nearly always a channel, and the whole of
    // a big list decoded would cost twice its size. A record decodes alone as it does within
    // the item, the separators being ASCII.
    const QByteArrayView item = itemOf(bytes);
    qsizetype start = 0;
    while (start < item.size()) {
        qsizetype end = item.indexOf(char(kRecordSeparator.unicode()), start);
        if (end < 0)
            end = item.size();
        if (holdsChannel(decodeText(item.sliced(start, end - start))))
            return true;
        start = end + 1;
    }
    return false;
}

QByteArray encodeCatalogueLine(const QString& text)
{
    // Quotes are the format's own way to keep such text whole, but a quote inside cannot be
    // escaped. Text that holds one came from a plain item and has no line break; an empty
    // record in front, which a load skips, then keeps its start from being taken as markup.
    QByteArray line;
    const bool markup = needsMarkup(text);  // a look through the whole text: once
    if (markup && !text.contains(u'"'))
        line = '"' + text.toUtf8() + '"';
    else if (markup && !hasLineBreak(text))
        line = QString(kRecordSeparator + text).toUtf8();
    else
        line = text.toUtf8();
    // In place: the encoding leaves room behind, and a copy of a big list costs its size.
    line += "\r\n";
    return line;
}

std::optional<QString> readCatalogueFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Decoded straight from the file's pages: a long list's bytes are not copied first. The
    // file is only ever replaced whole, never cut short in place, so the mapping stays good.
    const qint64 size = file.size();
    if (uchar* const mapped = size > 0 ? file.map(0, size) : nullptr) {
        QString text = readCatalogueItem(QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), qsizetype(size)));
        file.unmap(mapped);
        return text;
    }
    return readCatalogueItem(file.readAll());
}

namespace {

// A save killed after its finished new file got a name of its own, and before that name
// took the catalogue's place, leaves the file behind as "<catalogue>.XXXXXX" (QSaveFile's
// name for it). A later save supersedes it.
void removeLeftoverSaves(const QString& path)
{
    const QFileInfo catalogue(path);
    QDir folder = catalogue.dir();
    const QRegularExpression leftover(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(catalogue.fileName()) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QStringList candidates =
        folder.entryList({catalogue.fileName() + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString& name : candidates) {
        if (leftover.match(name).hasMatch())
            folder.remove(name);
    }
}

}  // namespace

SaveResult replaceCatalogueFile(const QString& path, const QString& text, QString* error)
{
    if (!QFileInfo::exists(path))
        return SaveResult::Missing;
    if (!files::replaceFileWith(path, encodeCatalogueLine(text), error))
        return SaveResult::Failed;
    removeLeftoverSaves(path);
    return SaveResult::Saved;
}

}  // namespace vistrelo::catalogue
