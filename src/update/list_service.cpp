#include "update/list_service.h"

#include <QSettings>

namespace vistrelo::update {
namespace {

QString addressSetting(const QSettings& settings, const char* key, const char* fallback)
{
    const QString value = settings.value(QLatin1String(key)).toString().trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QUrl requestAddress(const QString& prefix, const QString& key)
{
    return QUrl(prefix + QString::fromLatin1(QUrl::toPercentEncoding(key)));
}

bool isWebScheme(const QString& scheme)
{
    return scheme == u"http" || scheme == u"https";
}

}  // namespace

ListServiceSettings readListServiceSettings()
{
    QSettings settings(QStringLiteral("Vistrelo"), QStringLiteral("Vistrelo"));
    settings.beginGroup(QStringLiteral("ListService"));
    ListServiceSettings out;
    out.primary = addressSetting(settings, "Primary", kDefaultPrimary);
    out.secondary = addressSetting(settings, "Secondary", kDefaultSecondary);
    out.key = settings.value(QStringLiteral("Key")).toString();
    return out;
}

QList<QUrl> listAddresses(const ListServiceSettings& settings)
{
    return {requestAddress(settings.primary + QStringLiteral("list.php?key="), settings.key),
            requestAddress(settings.secondary + QStringLiteral("/Vistrelo/list.php?key="), settings.key)};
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
