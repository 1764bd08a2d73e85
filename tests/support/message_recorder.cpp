/*
 * Installs a recorder through setMessageBoxes and puts the previous one back when it dies.
 * ScopedWorkingFolder switches the working folder to a temporary one and back, and reads or writes
 * one fixed file in it.
 */
#include "support/message_recorder.h"

#include <QDir>
#include <QFile>

namespace vistrelo::test {

MessageRecorder::MessageRecorder() : previous_(setMessageBoxes(this)) {}

MessageRecorder::~MessageRecorder()
{
    setMessageBoxes(previous_);
}

ScopedWorkingFolder::ScopedWorkingFolder() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    // Runs before dir_ is destroyed, so the temporary folder is no longer the working folder when
    // it is removed.
    QDir::setCurrent(previous_);
}

bool ScopedWorkingFolder::writeCatalogueFile(const QByteArray& bytes) const
{
    QFile f(file(QStringLiteral("uninit.dll")));
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ScopedWorkingFolder::catalogueFile() const
{
    QFile f(file(QStringLiteral("uninit.dll")));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace vistrelo::test
