#pragma once

#include "support/messages.h"

#include <QList>
#include <QTemporaryDir>

namespace vistrelo::test {

// Records the message boxes shown while it lives instead of showing them.
class MessageRecorder final : public MessageBoxes {
public:
    MessageRecorder();
    ~MessageRecorder() override;
    void show(const Message& message) override { shown.append(message); }

    QList<Message> shown;

private:
    MessageBoxes* previous_;
};

// Makes a fresh temporary folder the working folder while it lives.
class ScopedWorkingFolder {
public:
    ScopedWorkingFolder();
    ~ScopedWorkingFolder();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    // The channel database file here, "uninit.dll": written with `bytes` as given; read
    // whole, "<missing>" when it cannot be read.
    bool writeCatalogueFile(const QByteArray& bytes) const;
    QByteArray catalogueFile() const;

private:
    QTemporaryDir dir_;
    QString previous_;
};

}  // namespace vistrelo::test
