/*
 * Answers the HTTP requests that reach the owned HttpTestServer from the public fields the test
 * sets. The constructor fills categories, streams and guide with defaults and installs answer() as
 * the server's handler, so each request is answered from the fields' values at the moment it
 * arrives. Routing goes by path: live/ paths carry the login in the path itself, while xmltv.php
 * and player_api.php carry it as username and password in the query. For player_api.php an entry
 * in replies wins over everything else, even a wrong login or the Html kind. requestsFor() reads
 * back the server's log of player_api.php requests.
 */
#include "support/standin_provider.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

namespace vistrelo::test {
namespace {

// Content-Type for every JSON answer of player_api.php.
const HttpHeaders kJson{{"Content-Type", "application/json"}};

QUrlQuery queryOf(const HttpRequest& request)
{
    // The raw query is read as Latin-1 text; decoded() undoes the percent-encoding item by item.
    return QUrlQuery(QString::fromLatin1(request.query));
}

QString decoded(const QUrlQuery& query, const QString& name)
{
    // An absent item reads as an empty string, so a request with no action counts, and is
    // answered, as the account check.
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

}  // namespace

StandInProvider::StandInProvider(QString user, QString password)
    : user_(std::move(user)), password_(std::move(password))
{
    // Defaults: three categories, five streams spread over them, and a guide with no programmes.
    categories = categoriesJson(3);
    streams = streamsJson(5, 3);
    guide = "<?xml version=\"1.0\"?><tv></tv>";
    server_.handle([this](const HttpRequest& request) { return answer(request); });
}

QByteArray StandInProvider::categoriesJson(int count)
{
    QJsonArray list;
    // Ids run "11", "12"... as strings, while parent_id is the number 0; count 2 gives Group 1
    // with id "11" and Group 2 with id "12".
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{QStringLiteral("category_id"), QString::number(11 + i)},
                                {QStringLiteral("category_name"), QStringLiteral("Group %1").arg(i + 1)},
                                {QStringLiteral("parent_id"), 0}});
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

QByteArray StandInProvider::streamsJson(int count, int categoryCount)
{
    // Written as text: a QJsonDocument of 50,000 objects costs more than the test wants.
    QByteArray out = "[";
    // About 330 bytes per stream, so building many thousands of entries seldom has to grow the
    // buffer.
    out.reserve(qsizetype(count) * 330);
    for (int i = 0; i < count; ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        const QByteArray id = QByteArray::number(1000 + i);
        // Categories cycle: with categoryCount 3, i = 4 (num 5, stream_id 1004) lands in 11 + 4 %
        // 3 = 12. A categoryCount of 0 or less puts every stream in 11.
        const QByteArray category = QByteArray::number(11 + (categoryCount > 0 ? i % categoryCount : 0));
        // Commas go only between entries, so count 0 gives "[]".
        if (i > 0)
            out += ',';
        out += "{\"num\":" + n + ",\"name\":\"Channel " + n + "\",\"stream_type\":\"live\",\"stream_id\":" + id
               + ",\"stream_icon\":\"http://logos.example/" + n + ".png\",\"epg_channel_id\":\"channel" + n
               + ".example\",\"added\":\"1690000000\",\"is_adult\":\"0\",\"category_id\":\"" + category
               + "\",\"category_ids\":[" + category
               + "],\"custom_sid\":\"\",\"tv_archive\":0,\"direct_source\":\"\",\"tv_archive_duration\":0}";
    }
    out += ']';
    return out;
}

int StandInProvider::requestsFor(const QString& action) const
{
    int n = 0;
    // Only player_api.php requests are counted, one for each request whose decoded action equals
    // the argument.
    for (const HttpRequest& request : server_.requestsFor("/player_api.php"))
        n += decoded(queryOf(request), QStringLiteral("action")) == action ? 1 : 0;
    return n;
}

std::optional<HttpReply> StandInProvider::answer(const HttpRequest& request) const
{
    if (request.path.startsWith("/live/")) {
        // A path such as /live/USER/PASS/7.ts splits into five parts, the first one empty; any
        // other number of parts is refused like a wrong login.
        const QList<QByteArray> parts = request.path.split('/');
        // User and password are percent-decoded before the comparison; the last part is not
        // checked, so any channel id serves the same clip.
        if (parts.size() != 5 || QString::fromUtf8(QByteArray::fromPercentEncoding(parts[2])) != user_
            || QString::fromUtf8(QByteArray::fromPercentEncoding(parts[3])) != password_)
            return HttpReply::answer(401, "unauthorized");
        // With no clip set the handler declines and leaves the request to the server.
        if (clip.isEmpty())
            return std::nullopt;
        return HttpReply::answer(200, clip, {{"Content-Type", "video/mp2t"}});
    }
    const QUrlQuery query = queryOf(request);
    const bool loggedIn = decoded(query, QStringLiteral("username")) == user_
                          && decoded(query, QStringLiteral("password")) == password_;
    if (request.path == "/xmltv.php")
        return loggedIn ? HttpReply::answer(200, guide, {{"Content-Type", "application/xml"}})
                        : HttpReply::answer(401, "unauthorized");
    if (request.path != "/player_api.php")
        return std::nullopt;
    const QString action = decoded(query, QStringLiteral("action"));
    // An override answers before the login or the account kind is looked at.
    if (replies.contains(action))
        return replies.value(action);
    // The Html kind answers every player_api.php request with a web page instead of JSON, whether
    // the login is right or not.
    if (account == AccountKind::Html)
        return HttpReply::answer(200, "<!DOCTYPE html><html><body><h1>Welcome to nginx!</h1></body></html>",
                                 {{"Content-Type", "text/html"}});
    // A wrong login still gets status 200, with auth 0 in the body.
    if (!loggedIn)
        return HttpReply::answer(200, R"({"user_info":{"auth":0}})", kJson);
    if (action == u"get_live_categories")
        return HttpReply::answer(200, categories, kJson);
    if (action == u"get_live_streams")
        return HttpReply::answer(200, streams, kJson);
    // Any other named action gets an empty list.
    if (!action.isEmpty())
        return HttpReply::answer(200, "[]", kJson);
    // Only the account check (empty action) gets this far; Html has already returned, so it can
    // only fall through to Active here.
    const QString status = account == AccountKind::Expired    ? QStringLiteral("Expired")
                           : account == AccountKind::Disabled ? QStringLiteral("Disabled")
                                                              : QStringLiteral("Active");
    // Apart from auth, the numbers go out as strings; exp_date is JSON null when expires is 0 or
    // less.
    QJsonObject user{{QStringLiteral("username"), user_},
                     {QStringLiteral("password"), password_},
                     {QStringLiteral("message"), QStringLiteral("Welcome")},
                     {QStringLiteral("auth"), 1},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("exp_date"), expires > 0 ? QJsonValue(QString::number(expires)) : QJsonValue()},
                     {QStringLiteral("is_trial"), QStringLiteral("0")},
                     {QStringLiteral("active_cons"), QStringLiteral("0")},
                     {QStringLiteral("created_at"), QStringLiteral("1690000000")},
                     {QStringLiteral("max_connections"), QString::number(connections)},
                     {QStringLiteral("allowed_output_formats"), QJsonArray::fromStringList(formats)}};
    // The port is the test server's own, so the account answer points back at this provider.
    QJsonObject serverInfo{{QStringLiteral("url"), QStringLiteral("127.0.0.1")},
                           {QStringLiteral("port"), QString::number(server_.port())},
                           {QStringLiteral("server_protocol"), QStringLiteral("http")},
                           {QStringLiteral("timezone"), QStringLiteral("UTC")}};
    return HttpReply::answer(
        200,
        QJsonDocument(QJsonObject{{QStringLiteral("user_info"), user}, {QStringLiteral("server_info"), serverInfo}})
            .toJson(QJsonDocument::Compact),
        kJson);
}

}  // namespace vistrelo::test
