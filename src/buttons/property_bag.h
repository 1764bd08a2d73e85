#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <cstdint>

namespace vistrelo::buttons {

// The saved properties of a button: key/value pairs in the order they were written, keys
// compared without regard to case. Values are typed (numbers, text, fonts, pictures) or
// text as typed on a command line; the readers below accept both.
class PropertyBag {
public:
    // Writes `value` unless it equals `defaultValue` (an invalid default: always writes).
    void WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue = QVariant());
    // The value under `key`, or `defaultValue` when there is none.
    QVariant ReadProperty(const QString& key, const QVariant& defaultValue = QVariant()) const;

    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);
    QStringList keys() const;
    int size() const { return int(pairs_.size()); }
    bool isEmpty() const { return pairs_.isEmpty(); }

    // "Key=Value" pairs as given on a command line; false (and `error` set) for a
    // pair without "=" or with an empty key.
    static bool parsePair(const QString& text, PropertyBag& bag, QString* error = nullptr);

private:
    int indexOf(const QString& key) const;

    QList<QPair<QString, QVariant>> pairs_;
};

// Readers that take a typed value or its text: "12", "-1", "0x8000000F", "&H8000000F&",
// "2147483663" (a colour's unsigned form), "True"/"False".
std::int32_t toLong(const QVariant& value, std::int32_t fallback = 0);
bool toBoolean(const QVariant& value, bool fallback = false);

}  // namespace vistrelo::buttons
