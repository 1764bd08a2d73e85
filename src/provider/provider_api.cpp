/*
 * Talks to a provider's player_api.php interface. It normalises the server address, builds the API
 * and guide addresses with the login in their query, and parses the account and category answers.
 * It also turns the live-stream list into the catalogue's record text. Streams are stored as
 * "provider:live/<id>.<ext>" without any login, and resolvedStreamAddress rebuilds the playable
 * address from the current Login, so the saved catalogue never holds the password. Every JSON
 * field goes through integerField or textField, which tell a missing field from a wrong-typed one:
 * a wrong-typed field drops a stream, while a missing optional one does not.
 */
#include "provider/provider_api.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vistrelo::provider {
namespace {

// Marks any stored provider address; only the live form below can be resolved.
const QString kStoredPrefix = QStringLiteral("provider:");
const QString kLivePrefix = QStringLiteral("provider:live/");

// A field as the API sends it: missing or null, of the type asked for, or of another type.
enum class Presence { Absent, Present, WrongType };

// Callers check presence before relying on value.
template <typename T>
struct Field {
    Presence presence = Presence::Absent;
    T value{};
};

// An integer: a JSON number without a fraction or a string of digits (providers send both).
Field<qint64> integerField(const QJsonValue& v)
{
    Field<qint64> out;
    if (v.isUndefined() || v.isNull())
        return out;
    out.presence = Presence::WrongType;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Only whole numbers below 9e15 in size are taken, which stays under 2^53, so a double
        // holds each of them exactly and the cast loses nothing. For example, 42.0 gives 42, while
        // 42.5 or 1e16 gives WrongType.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15) {
            out.presence = Presence::Present;
            out.value = static_cast<qint64>(d);
        }
    } else if (v.isString()) {
        const QString s = v.toString().trimmed();
        bool ok = false;
        const qint64 n = s.toLongLong(&ok);
        if (ok) {
            out.presence = Presence::Present;
            out.value = n;
        } else if (s.isEmpty()) {
            out.presence = Presence::Absent;
        }
    }
    return out;
}

// Text: a JSON string, or a number some providers send in its place (category ids).
Field<QString> textField(const QJsonValue& v, bool numberAllowed = false)
{
    Field<QString> out;
    if (v.isUndefined() || v.isNull())
        return out;
    if (v.isString()) {
        out.presence = Presence::Present;
        out.value = v.toString();
    } else if (numberAllowed && v.isDouble()) {
        const Field<qint64> n = integerField(v);
        out.presence = n.presence;
        out.value = QString::number(n.value);
    } else {
        out.presence = Presence::WrongType;
    }
    return out;
}

QString percentEncoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString englishDate(const QDate& date)
{
    return QLocale(QLocale::English).toString(date, QStringLiteral("d MMMM yyyy"));
}

}  // namespace

std::optional<QUrl> serverAddress(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Lets the user type "host:8080" without a scheme.
    if (!t.contains(QStringLiteral("://")))
        t.prepend(QStringLiteral("http://"));
    QUrl url(t, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A user name or password inside the address is rejected, so no login ends up in the saved
    // server address. Query and fragment are rejected because the API's own query is added later.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty()
        || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    url.setScheme(scheme);
    QString path = url.path();
    if (path.endsWith(QStringLiteral("/player_api.php")))
        path.chop(int(qstrlen("player_api.php")));
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    return url;
}

QUrl apiAddress(const Login& login, const QString& action)
{
    QUrl url = login.server;
    url.setPath(login.server.path() + QStringLiteral("/player_api.php"));
    // Encoded by hand: QUrlQuery leaves "+", "&" and "=" of a password as they are.
    QString query = QStringLiteral("username=") + percentEncoded(login.user) + QStringLiteral("&password=")
                    + percentEncoded(login.password);
    // With an empty action the action parameter is left out.
    if (!action.isEmpty())
        query += QStringLiteral("&action=") + percentEncoded(action);
    url.setQuery(query, QUrl::StrictMode);
    return url;
}

// The guide address carries the same login query as the API address, with no action.
QUrl guideAddress(const Login& login)
{
    QUrl url = login.server;
    url.setPath(login.server.path() + QStringLiteral("/xmltv.php"));
    url.setQuery(QStringLiteral("username=") + percentEncoded(login.user) + QStringLiteral("&password=")
                     + percentEncoded(login.password),
                 QUrl::StrictMode);
    return url;
}

// Masks the password in text that may quote an address, in each form it can take there. For "a b+"
// these forms are the plain text, the query form "a%20b%2B" (also in lower case, "a%20b%2b", since
// replace matches case) and the path form "a%20b+".
QString withoutPassword(QString text, const QString& password)
{
    if (password.isEmpty())
        return text;
    const QString mask = QStringLiteral("***");
    text.replace(password, mask);
    const QString encoded = percentEncoded(password);
    if (encoded != password) {
        text.replace(encoded, mask);
        text.replace(encoded.toLower(), mask);
    }
    // As a path segment QUrl writes it: fewer characters encoded.
    const QString segment = QString::fromLatin1(QUrl::toPercentEncoding(password, "!$&'()*+,;=:@"));
    // Skipped when the path form equals a form already masked.
    if (segment != password && segment != encoded)
        text.replace(segment, mask);
    return text;
}

// An answer that is not JSON, or has no user_info object or no usable auth, returns the Account as
// default-built; a refusal is only recognised from auth being 0.
Account parseAccount(const QByteArray& answer, const QDate& today)
{
    Account account;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return account;
    const QJsonValue info = doc.object().value(QStringLiteral("user_info"));
    if (!info.isObject())
        return account;
    const QJsonObject user = info.toObject();
    const Field<qint64> auth = integerField(user.value(QStringLiteral("auth")));
    if (auth.presence != Presence::Present)
        return account;
    if (auth.value == 0) {
        account.state = AccountState::WrongLogin;
        return account;
    }
    const Field<qint64> expires = integerField(user.value(QStringLiteral("exp_date")));
    // exp_date is in seconds since the epoch; 0 or a negative value means no expiry date.
    if (expires.presence == Presence::Present && expires.value > 0)
        account.expires = QDateTime::fromSecsSinceEpoch(expires.value).toLocalTime().date();
    const Field<qint64> connections = integerField(user.value(QStringLiteral("max_connections")));
    // Counts outside 1 to 999999 are ignored, leaving connections as it was built.
    if (connections.presence == Presence::Present && connections.value > 0 && connections.value < 1000000)
        account.connections = int(connections.value);
    const QJsonValue formats = user.value(QStringLiteral("allowed_output_formats"));
    // tsAllowed changes only when the answer lists formats; it is true only if one of them is
    // exactly "ts" after trimming.
    if (formats.isArray()) {
        const QJsonArray list = formats.toArray();
        account.tsAllowed = std::any_of(list.begin(), list.end(),
                                        [](const QJsonValue& f) { return f.toString().trimmed() == u"ts"; });
    }
    const Field<QString> status = textField(user.value(QStringLiteral("status")));
    const QString s = status.value.trimmed().toLower();
    // Expiry is checked before the status, so a status of "Active" with yesterday's exp_date still
    // gives Expired, and an expired account that is also disabled is reported as expired.
    if (s == u"expired" || (account.expires && *account.expires < today))
        account.state = AccountState::Expired;
    else if (s == u"disabled" || s == u"banned")
        account.state = AccountState::Disabled;
    else
        account.state = AccountState::Active;
    return account;
}

QString accountNotice(const Account& account)
{
    switch (account.state) {
    case AccountState::Active: {
        QString text = account.expires ? QStringLiteral("Account active until ") + englishDate(*account.expires)
                                       : QStringLiteral("Account active");
        // For example, " · 1 connection" or " · 3 connections"; a count of 0 adds nothing.
        if (account.connections > 0)
            text += QStringLiteral(" \u00b7 %1 %2")
                        .arg(account.connections)
                        .arg(account.connections == 1 ? QStringLiteral("connection") : QStringLiteral("connections"));
        return text;
    }
    case AccountState::WrongLogin:
        return QStringLiteral("The provider refused the user name or the password. The saved list is used.");
    case AccountState::Expired:
        return account.expires ? QStringLiteral("The provider account expired on %1. The saved list is used.")
                                     .arg(englishDate(*account.expires))
                               : QStringLiteral("The provider account has expired. The saved list is used.");
    case AccountState::Disabled:
        return QStringLiteral("The provider account is disabled. The saved list is used.");
    // NotApi, like any value not listed, falls through to the text after the switch.
    case AccountState::NotApi:
        break;
    }
    return QStringLiteral("The server did not answer as a TV provider. The saved list is used.");
}

// Not an array gives nothing, which differs from an array with no usable entries (an empty list).
// Entries without a string name or a string or numeric id are skipped without notice.
std::optional<QList<Category>> parseCategories(const QByteArray& answer)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QList<Category> out;
    for (const QJsonValue& entry : doc.array()) {
        if (!entry.isObject())
            continue;
        const QJsonObject o = entry.toObject();
        const Field<QString> id = textField(o.value(QStringLiteral("category_id")), true);
        const Field<QString> name = textField(o.value(QStringLiteral("category_name")));
        if (id.presence != Presence::Present || name.presence != Presence::Present)
            continue;
        out.append({id.value.trimmed(), catalogue::catalogueNameText(name.value)});
    }
    return out;
}

// Category ids map to names for the records' group part. Streams come out ordered by their num,
// and those without one keep the answer's order at the end. skipped counts the dropped entries
// until the cap stops the loop, so entries after the cap are not counted.
std::optional<Conversion> convertStreams(const QByteArray& answer, const QList<Category>& categories,
                                         bool tsAllowed)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    QHash<QString, QString> groupOf;
    groupOf.reserve(categories.size());
    for (const Category& c : categories)
        groupOf.insert(c.id, c.name);

    struct Entry {
        qint64 num;
        QString record;
    };
    std::vector<Entry> entries;
    const QJsonArray list = doc.array();
    entries.reserve(std::size_t(std::min<qsizetype>(list.size(), catalogue::kMaxListEntries)));
    Conversion out;
    for (const QJsonValue& item : list) {
        if (!item.isObject()) {
            ++out.skipped;
            continue;
        }
        const QJsonObject o = item.toObject();
        const Field<QString> name = textField(o.value(QStringLiteral("name")));
        const Field<qint64> id = integerField(o.value(QStringLiteral("stream_id")));
        const Field<qint64> num = integerField(o.value(QStringLiteral("num")));
        const Field<QString> category = textField(o.value(QStringLiteral("category_id")), true);
        const Field<QString> icon = textField(o.value(QStringLiteral("stream_icon")));
        const Field<QString> epg = textField(o.value(QStringLiteral("epg_channel_id")));
        const QString shownName = catalogue::catalogueNameText(name.value);
        // The name must be usable once cleaned and the id must not be negative. Any optional field
        // (num, category, icon, guide id) that has the wrong type drops the whole stream instead
        // of being ignored.
        if (name.presence != Presence::Present || shownName.isEmpty() || id.presence != Presence::Present
            || id.value < 0 || num.presence == Presence::WrongType || category.presence == Presence::WrongType
            || icon.presence == Presence::WrongType || epg.presence == Presence::WrongType) {
            ++out.skipped;
            continue;
        }
        // The cap counts only the kept streams, and it is checked before each new stream is added.
        if (qsizetype(entries.size()) >= catalogue::kMaxListEntries) {
            out.capped = true;
            break;
        }
        catalogue::ChannelExtras extras;
        extras.tvgId = epg.value.trimmed();
        extras.tvgLogo = icon.value.trimmed();
        // An unknown or missing category gives an empty group, and then the record gets no ";".
        const QString group = groupOf.value(category.value.trimmed());
        QString record = shownName;
        if (!group.isEmpty()) {
            record += u';';
            record += group;
        }
        record += catalogue::kFieldSeparator;
        record += storedStreamAddress(id.value, tsAllowed);
        record += catalogue::kFieldSeparator;
        // Two separators in a row leave an empty field between the address and the extras.
        record += catalogue::kFieldSeparator;
        const QString extrasText = catalogue::composeExtras(extras);
        if (!extrasText.isEmpty()) {
            record += catalogue::kFieldSeparator;
            record += extrasText;
        }
        // A stream with no num sorts after every numbered one. The stable sort keeps such streams,
        // and any with equal nums, in the answer's order.
        entries.push_back({num.presence == Presence::Present ? num.value : std::numeric_limits<qint64>::max(),
                           std::move(record)});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.num < b.num; });
    // Reserves room for every record plus one more per record for the separators.
    qsizetype size = 0;
    for (const Entry& e : entries)
        size += e.record.size() + 1;
    out.catalogue.reserve(size);
    for (const Entry& e : entries) {
        if (!out.catalogue.isEmpty())
            out.catalogue += catalogue::kRecordSeparator;
        out.catalogue += e.record;
    }
    out.channels = int(entries.size());
    return out;
}

// For example, id 123 gives "provider:live/123.ts" when ts is allowed, and
// "provider:live/123.m3u8" otherwise.
QString storedStreamAddress(qint64 streamId, bool ts)
{
    return kLivePrefix + QString::number(streamId) + (ts ? QStringLiteral(".ts") : QStringLiteral(".m3u8"));
}

bool isStoredAddress(const QString& address)
{
    return address.startsWith(kStoredPrefix);
}

std::optional<QString> resolvedStreamAddress(const QString& stored, const Login& login)
{
    if (!stored.startsWith(kLivePrefix) || !login.isComplete())
        return std::nullopt;
    const QStringView name = QStringView(stored).sliced(kLivePrefix.size());
    const qsizetype dot = name.indexOf(u'.');
    // This rejects a name with no dot (-1) or one that starts with a dot. Because only the first
    // dot counts, "12.3.ts" gives the extension "3.ts", which the check below rejects.
    if (dot <= 0)
        return std::nullopt;
    const QStringView id = name.first(dot);
    const QStringView extension = name.sliced(dot + 1);
    // isDigit also accepts digits from other scripts; the limit below 128 keeps only "0" to "9".
    if (!std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; })
        || (extension != u"ts" && extension != u"m3u8"))
        return std::nullopt;
    // Each part one path segment: a "/" or "?" of a user name or password stays inside it.
    const QByteArray segmentSafe = "!$&'()*+,;=:@";
    return login.server.toString(QUrl::FullyEncoded) + QStringLiteral("/live/")
           + QString::fromLatin1(QUrl::toPercentEncoding(login.user, segmentSafe)) + u'/'
           + QString::fromLatin1(QUrl::toPercentEncoding(login.password, segmentSafe)) + u'/' + id.toString() + u'.'
           + extension.toString();
}

}  // namespace vistrelo::provider
