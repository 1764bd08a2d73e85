#pragma once

#include <QByteArrayView>
#include <QString>
#include <initializer_list>

class QSaveFile;

namespace vistrelo::files {

// Commits `file` only when every byte written reached the disk; otherwise drops the new file,
// leaves the old one as it was, and says why in `error`. Use it in place of
// QSaveFile::commit(): in Qt 6.4 that reports success after its own last flush failed (a
// full disk under a write that fits Qt's buffer) and then puts the short file in place.
bool commitWhole(QSaveFile& file, QString* error = nullptr);

// Replaces the file at `path` with `bytes` in one step: a reader sees the old file or the
// new one, never a part, and a write that fails leaves the old file.
bool replaceFileWith(const QString& path, QByteArrayView bytes, QString* error = nullptr);
// The same with the bytes given in parts, one after the other, none copied to join them.
bool replaceFileWith(const QString& path, std::initializer_list<QByteArrayView> parts, QString* error = nullptr);

// Whether the file at `path` holds exactly `parts`, one after the other; false when it
// cannot be read. Reads by mapping, so that a big file costs no copy of itself.
bool fileHolds(const QString& path, std::initializer_list<QByteArrayView> parts);

}  // namespace vistrelo::files
