#pragma once

#include "support/http_test_server.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace vistrelo::test {

// A TV provider of our own on 127.0.0.1, answering the player API's shape as providers
// publish it: player_api.php (the account; action=get_live_categories, get_live_streams),
// xmltv.php and live/USER/PASSWORD/ID.ts (or .m3u8). Requests with another user name or
// password get what real servers send: {"user_info":{"auth":0}} or 401.
class StandInProvider {
public:
    enum class AccountKind { Active, Expired, Disabled, Html };

    StandInProvider(QString user, QString password);

    HttpTestServer& server() { return server_; }
    QString address() const { return QString::fromLatin1(server_.root()); }

    // The account answer: its state, end date (seconds since the epoch; 0 for none),
    // connections and output formats.
    AccountKind account = AccountKind::Active;
    qint64 expires = 1804075200;  // 3 March 2027, 12:00 UTC
    int connections = 2;
    QStringList formats{QStringLiteral("m3u8"), QStringLiteral("ts"), QStringLiteral("rtmp")};
    // The answers of the two actions, as JSON text (see categoriesJson, streamsJson).
    QByteArray categories;
    QByteArray streams;
    QByteArray guide;
    // What every live/... path of the right login serves (a clip), or nothing (404).
    QByteArray clip;
    // Replaces the answer of one action ("" for the account check).
    QMap<QString, HttpReply> replies;

    // `count` categories "Group 1"... with ids "11", "12"...
    static QByteArray categoriesJson(int count);
    // `count` streams as providers send them, "num" from 1, stream ids from 1000, each in
    // category 11 + i % `categoryCount`, with an icon and an epg_channel_id.
    static QByteArray streamsJson(int count, int categoryCount);

    // The number of requests that named the action ("" for the account check).
    int requestsFor(const QString& action) const;

private:
    std::optional<HttpReply> answer(const HttpRequest& request) const;

    QString user_;
    QString password_;
    HttpTestServer server_;
};

}  // namespace vistrelo::test
