#pragma once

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
        QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
        settings.beginGroup(QStringLiteral("ListService"));
        settings.setValue(QStringLiteral("Primary"), primary);
        settings.setValue(QStringLiteral("Secondary"), secondary);
        settings.setValue(QStringLiteral("Key"), key);
    }

    QString file() const { return dir_.filePath(QStringLiteral("Vistrelo/Vistrelo.conf")); }

private:
    QTemporaryDir dir_;
};

}  // namespace vistrelo::test
