#include "update/list_service.h"

#include "settings/settings.h"

namespace vistrelo::update {
namespace {

QString addressSetting(const settings::Store& store, const settings::Key<QString>& key, const char* fallback)
{
    const QString value = store.read(key, QString::fromLatin1(fallback)).trimmed();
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

}  // namespace

ListServiceSettings readListServiceSettings()
{
    const settings::Store store;
    ListServiceSettings out;
    out.primary = addressSetting(store, settings::kListPrimary, kDefaultPrimary);
    // The request is the primary root followed by "list.php": without its final "/" the
    // address would name another file and the primary would never answer.
    if (!out.primary.endsWith(u'/'))
        out.primary += u'/';
    // The secondary is joined to "/Vistrelo/list.php": a final "/" would double it.
    out.secondary = withoutFinalSlash(addressSetting(store, settings::kListSecondary, kDefaultSecondary));
    if (out.secondary.isEmpty())
        out.secondary = QString::fromLatin1(kDefaultSecondary);
    out.key = store.read(settings::kListKey);
    return out;
}

QList<QUrl> listAddresses(const ListServiceSettings& settings)
{
    return {requestAddress(settings.primary + QStringLiteral("list.php?key="), settings.key),
            requestAddress(withoutFinalSlash(settings.secondary) + QStringLiteral("/Vistrelo/list.php?key="),
                           settings.key)};
}

}  // namespace vistrelo::update
