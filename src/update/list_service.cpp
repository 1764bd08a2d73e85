#include "update/list_service.h"

#include <QFile>
#include <QSettings>
#include <optional>

namespace vistrelo::update {
namespace {

constexpr char kGroup[] = "ListService";

// The text after "=" of `key` in the group, as it stands in the settings file.
std::optional<QString> rawIniValue(const QString& fileName, const QString& key)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return std::nullopt;
    const QString wanted = QLatin1String(kGroup) + u'/' + key;
    QString section;
    std::optional<QString> found;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            section = line.mid(1, line.size() - 2).trimmed();
            if (section.compare(u"General", Qt::CaseInsensitive) == 0)
                section.clear();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        QString name = line.left(eq).trimmed().replace(u'\\', u'/');
        if (!section.isEmpty())
            name = section + u'/' + name;
        if (name == wanted)
            found = line.mid(eq + 1).trimmed();  // the last one counts, as for QSettings
    }
    return found;
}

// A text setting as the user wrote it. QSettings reads a value with a comma as a list of
// texts, which would lose the commas; such a value is taken from the file as it stands.
// Anything that is not text (an "@Variant(...)", "@ByteArray(...)", ...) is refused with
// a warning, and `fallback` is used.
QString textSetting(const QSettings& settings, const char* key, const QString& fallback)
{
    const QString name = QLatin1String(key);
    if (!settings.contains(name))
        return fallback;
    const QVariant value = settings.value(name);
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return rawIniValue(settings.fileName(), name).value_or(value.toStringList().join(u','));
    default:
        qWarning("Vistrelo: setting %s/%s is not plain text; \"%s\" is used instead.", kGroup, key,
                 qUtf8Printable(fallback));
        return fallback;
    }
}

QString addressSetting(const QSettings& settings, const char* key, const char* fallback)
{
    const QString value = textSetting(settings, key, QString::fromLatin1(fallback)).trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QUrl requestAddress(const QString& prefix, const QString& key)
{
    return QUrl(prefix + QString::fromLatin1(QUrl::toPercentEncoding(key)));
}

// The address without the "/" it may end in (one or more), for joining a path to it.
QString withoutFinalSlash(QString address)
{
    while (address.endsWith(u'/'))
        address.chop(1);
    return address;
}

bool isWebScheme(const QString& scheme)
{
    return scheme == u"http" || scheme == u"https";
}

}  // namespace

ListServiceSettings readListServiceSettings()
{
    QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    settings.beginGroup(QLatin1String(kGroup));
    ListServiceSettings out;
    out.primary = addressSetting(settings, "Primary", kDefaultPrimary);
    // The request is the primary root followed by "list.php": without its final "/" the
    // address would name another file and the primary would never answer.
    if (!out.primary.endsWith(u'/'))
        out.primary += u'/';
    // The secondary is joined to "/Vistrelo/list.php": a final "/" would double it.
    out.secondary = withoutFinalSlash(addressSetting(settings, "Secondary", kDefaultSecondary));
    if (out.secondary.isEmpty())
        out.secondary = QString::fromLatin1(kDefaultSecondary);
    out.key = textSetting(settings, "Key", QString());
    return out;
}

QList<QUrl> listAddresses(const ListServiceSettings& settings)
{
    return {requestAddress(settings.primary + QStringLiteral("list.php?key="), settings.key),
            requestAddress(withoutFinalSlash(settings.secondary) + QStringLiteral("/Vistrelo/list.php?key="),
                           settings.key)};
}

bool isFetchableAddress(const QUrl& url)
{
    return url.isValid() && isWebScheme(url.scheme()) && !url.host().isEmpty();
}

bool isRedirectAllowed(const QUrl& from, const QUrl& to)
{
    if (!isFetchableAddress(to))
        return false;
    return !(from.scheme() == u"https" && to.scheme() == u"http");
}

}  // namespace vistrelo::update
