/*
 * Chooses the folder the program works in. The installed progress animation, looked for relative
 * to the program's folder, marks an installed program; the per-user data folder is then made,
 * entered and given an up-to-date copy of the animation. Otherwise, or when that folder cannot be
 * made or entered, the current folder stays.
 */
#include "shell/data_folder.h"

#include "support/messages.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace vistrelo {
namespace {

const QString kAnimation = QStringLiteral("progress_bar.gif");

QByteArray contents(const QString& path)
{
    QFile file(path);
    // An unreadable file gives empty bytes, which refreshAnimation takes as nothing to copy.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Puts the installed animation into the data folder, replacing an older one.
void refreshAnimation(const QString& installed, const QString& copy)
{
    const QByteArray bytes = contents(installed);
    if (bytes.isEmpty() || contents(copy) == bytes)
        return;
    // QFile::copy does not overwrite an existing file, so the old copy goes first.
    QFile::remove(copy);
    QFile::copy(installed, copy);
}

}  // namespace

QString enterWorkingFolder(const QString& programFolder)
{
    const QString installed = QDir(programFolder).absoluteFilePath(QStringLiteral("../share/vistrelo/") + kAnimation);
    if (!QFile::exists(installed))
        return QDir::currentPath();

    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
                         + QStringLiteral("/vistrelo");
    if (!QDir().mkpath(data) || !QDir::setCurrent(data)) {
        showMessage(QStringLiteral("Vistrelo cannot use its data folder ") + data
                        + QStringLiteral(". The channel list will not be kept."),
                    MessageIcon::Warning, QStringLiteral("Vistrelo"));
        return QDir::currentPath();
    }
    refreshAnimation(QDir::cleanPath(installed), QDir(data).filePath(kAnimation));
    return data;
}

}  // namespace vistrelo
