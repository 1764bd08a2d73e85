#include "catalogue/catalogue_file.h"

#include "files/whole_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringDecoder>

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

QString decodeCatalogueText(const QByteArray& bytes)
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
        const QByteArrayView field(bytes.constData() + start, end - start);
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

QString readCatalogueItem(const QByteArray& bytes)
{
    qsizetype start = bytes.startsWith(kUtf8Bom) ? qsizetype(sizeof kUtf8Bom - 1) : 0;
    while (start < bytes.size() && (bytes[start] == ' ' || bytes[start] == '\t'))
        ++start;
    if (start == bytes.size())
        return {};

    qsizetype end;
    if (bytes[start] == '"') {
        ++start;
        end = bytes.indexOf('"', start);
        if (end < 0)
            end = bytes.size();
    } else {
        end = start;
        while (end < bytes.size() && bytes[end] != '\r' && bytes[end] != '\n')
            ++end;
    }
    return decodeCatalogueText(bytes.mid(start, end - start));
}

QByteArray encodeCatalogueLine(const QString& text)
{
    // Quotes are the format's own way to keep such text whole, but a quote inside cannot be
    // escaped. Text that holds one came from a plain item and has no line break; an empty
    // record in front, which a load skips, then keeps its start from being taken as markup.
    QByteArray line;
    if (needsMarkup(text) && !text.contains(u'"'))
        line = '"' + text.toUtf8() + '"';
    else if (needsMarkup(text) && !hasLineBreak(text))
        line = QString(kRecordSeparator + text).toUtf8();
    else
        line = text.toUtf8();
    return line + "\r\n";
}

std::optional<QString> readCatalogueFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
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
