#include "files/whole_file.h"

#include <QSaveFile>

namespace vistrelo::files {

bool commitWhole(QSaveFile& file, QString* error)
{
    // Flushed here, where a failure can still be seen: commit() flushes again, but keeps
    // that error to itself.
    if (!file.flush() || file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (file.write(bytes.data(), bytes.size()) != bytes.size()) {
        if (error)
            *error = file.errorString();
        file.cancelWriting();
        file.commit();
        return false;
    }
    return commitWhole(file, error);
}

}  // namespace vistrelo::files
