#pragma once

#include "settings/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace vistrelo::test {

// Points the program's user settings at a fresh temporary folder while it lives, so tests
// never read or write the real user's settings. The path is left pointing at the removed
// folder afterwards, never back at the user's.
class ScopedSettings {
public:
    ScopedSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
    }
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;

    void setListService(const QString& primary, const QString& secondary, const QString& key)
    {
        settings::Store store;
        store.write(settings::kListPrimary, primary);
        store.write(settings::kListSecondary, secondary);
        store.write(settings::kListKey, key);
    }

    // The settings file as a user writes it by hand, replacing what was there.
    bool writeFile(const QByteArray& text) const
    {
        QFile out(file());
        return QDir().mkpath(QFileInfo(out).path()) && out.open(QIODevice::WriteOnly | QIODevice::Truncate)
               && out.write(text) == text.size();
    }

    QString file() const { return dir_.filePath(QStringLiteral("Vistrelo/Vistrelo.conf")); }

private:
    QTemporaryDir dir_;
};

}  // namespace vistrelo::test
