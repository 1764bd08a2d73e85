#include "catalogue/catalogue_file.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace vistrelo::catalogue {

QString decodeCatalogueText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(bytes);
}

QString readCatalogueItem(const QByteArray& bytes)
{
    qsizetype start = 0;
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
    return text.toUtf8() + "\r\n";
}

std::optional<QString> readCatalogueFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return readCatalogueItem(file.readAll());
}

SaveResult replaceCatalogueFile(const QString& path, const QString& text, QString* error)
{
    if (!QFileInfo::exists(path))
        return SaveResult::Missing;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return SaveResult::Failed;
    }
    const QByteArray line = encodeCatalogueLine(text);
    if (file.write(line) != line.size() || !file.commit()) {
        if (error)
            *error = file.errorString();
        return SaveResult::Failed;
    }
    return SaveResult::Saved;
}

}  // namespace vistrelo::catalogue
