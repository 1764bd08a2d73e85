/*
 * Stores button properties as an ordered list of pairs searched linearly with case-insensitive
 * keys. set() replaces a value in place, so a key keeps its first position. WriteProperty drops a
 * key whose value equals its default. The free readers turn typed values or command-line text into
 * 32-bit integers and booleans.
 */
#include "buttons/property_bag.h"


namespace vistrelo::buttons {

int PropertyBag::indexOf(const QString& key) const
{
    for (int i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].first.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void PropertyBag::set(const QString& key, const QVariant& value)
{
    const int i = indexOf(key);
    if (i >= 0)
        pairs_[i].second = value;
    else
        pairs_.append({key, value});
}

void PropertyBag::remove(const QString& key)
{
    const int i = indexOf(key);
    if (i >= 0)
        pairs_.removeAt(i);
}

void PropertyBag::WriteProperty(const QString& key, const QVariant& value, const QVariant& defaultValue)
{
    // An invalid default never matches, so the value is always written. A match also erases an
    // earlier write, so a later read returns the caller's default.
    if (defaultValue.isValid() && value == defaultValue) {
        remove(key);
        return;
    }
    set(key, value);
}

QVariant PropertyBag::ReadProperty(const QString& key, const QVariant& defaultValue) const
{
    const int i = indexOf(key);
    return i >= 0 ? pairs_[i].second : defaultValue;
}

QStringList PropertyBag::keys() const
{
    QStringList out;
    for (const auto& pair : pairs_)
        out << pair.first;
    return out;
}

bool PropertyBag::parsePair(const QString& text, PropertyBag& bag, QString* error)
{
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // eq is -1 when there is no '=' and 0 when the text starts with '=' (an empty key). The key is
    // trimmed but the value is kept as given, so "Caption= Hi" stores " Hi".
    if (eq <= 0) {
        if (error)
            *error = QStringLiteral("not a Key=Value pair: %1").arg(text);
        return false;
    }
    bag.set(text.left(eq).trimmed(), text.mid(eq + 1));
    return true;
}

std::int32_t toLong(const QVariant& value, std::int32_t fallback)
{
    if (!value.isValid())
        return fallback;
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray) {
        bool ok = false;
        const qlonglong n = value.toLongLong(&ok);
        // Typed numbers wrap to 32 bits: 4294967295 becomes -1.
        return ok ? std::int32_t(std::uint32_t(quint64(n))) : fallback;
    }
    QString text = value.toString().trimmed();
    int base = 10;
    // "&H8000000F&" loses its prefix and trailing ampersand and is parsed in base 16.
    if (text.startsWith(QLatin1String("&H"), Qt::CaseInsensitive)) {
        text = text.mid(2);
        if (text.endsWith(QLatin1Char('&')))
            text.chop(1);
        base = 16;
    } else if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        text = text.mid(2);
        base = 16;
    }
    // The words are checked after any prefix is stripped: "True" gives -1 and "False" gives 0.
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return -1;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return 0;
    bool ok = false;
    const qlonglong n = text.toLongLong(&ok, base);
    // Colours above 0x7FFFFFFF are the unsigned spelling of system colours.
    if (!ok || n < INT32_MIN || n > qlonglong(UINT32_MAX))
        return fallback;
    // 0x8000000F parses to 2147483663, which is in range, and wraps to the int32 value
    // -2147483633.
    return std::int32_t(std::uint32_t(quint64(n)));
}

bool toBoolean(const QVariant& value, bool fallback)
{
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
    }
    // Other strings and all non-bool types go through QVariant's integer conversion: "1" or 5 give
    // true, and "yes" fails and returns the fallback.
    bool ok = false;
    const qlonglong n = value.toLongLong(&ok);
    return ok ? n != 0 : fallback;
}

}  // namespace vistrelo::buttons
