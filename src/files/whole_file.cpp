/*
 * Writes whole files through QSaveFile, so that the old file stays in place unless every byte of
 * the new one reached the disk, and compares a file with a sequence of byte parts. replaceFileWith
 * writes the parts one after another and hands the QSaveFile to commitWhole. commitWhole flushes
 * and checks for errors before committing. fileHolds checks the size first and compares the
 * contents only through a memory map.
 */
#include "files/whole_file.h"

#include <QFile>
#include <QSaveFile>
#include <cstring>

namespace vistrelo::files {

bool commitWhole(QSaveFile& file, QString* error)
{
    // Flushed here, where a failure can still be seen: commit() flushes again, but keeps
    // that error to itself.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        // cancelWriting() followed by commit() discards the temporary file and leaves the target
        // untouched.
        file.cancelWriting();
        file.commit();  // removes the new file at once: on a full disk its blocks are wanted
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

bool replaceFileWith(const QString& path, QByteArrayView bytes, QString* error)
{
    return replaceFileWith(path, {bytes}, error);
}

bool replaceFileWith(const QString& path, std::initializer_list<QByteArrayView> parts, QString* error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    for (const QByteArrayView part : parts) {
        // A short write counts as a failure; the partly written temporary file is discarded in the
        // same way as in commitWhole.
        if (file.write(part.data(), part.size()) != part.size()) {
            if (error)
                *error = file.errorString();
            file.cancelWriting();
            file.commit();
            return false;
        }
    }
    return commitWhole(file, error);
}

bool fileHolds(const QString& path, std::initializer_list<QByteArrayView> parts)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The total length of all parts; a file of any other size cannot match, so nothing is mapped.
    qint64 size = 0;
    for (const QByteArrayView part : parts)
        size += part.size();
    if (file.size() != size)
        return false;
    // An empty file needs no mapping; mapping zero bytes could not be told apart from a failure.
    if (size == 0)
        return true;
    uchar* const mapped = file.map(0, size);
    if (!mapped)
        return false;
    qint64 at = 0;
    bool same = true;
    for (const QByteArrayView part : parts) {
        // Empty parts are skipped so memcmp never gets their data pointer; `at` still advances by
        // each part's size.
        same = same && (part.isEmpty() || std::memcmp(mapped + at, part.data(), std::size_t(part.size())) == 0);
        at += part.size();
    }
    file.unmap(mapped);
    return same;
}

}  // namespace vistrelo::files
