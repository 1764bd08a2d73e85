#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

namespace vistrelo::provider {

// A TV provider's login, as its player API ("Xtream Codes") takes it.
struct Login {
    QUrl server;  // http or https, a host, no final "/"
    QString user;
    QString password;

    bool isComplete() const { return !server.isEmpty() && !user.isEmpty() && !password.isEmpty(); }
};

// The server as the user may type it: "host:port" (taken as http), or an http or https
// address with a host; a final "/" and a "player_api.php" the user pasted are dropped.
// Nothing for anything else (other schemes, user information, a query).
std::optional<QUrl> serverAddress(const QString& text);

// SERVER/player_api.php?username=U&password=P, with "&action=ACTION" when one is given.
QUrl apiAddress(const Login& login, const QString& action = {});
// SERVER/xmltv.php?username=U&password=P: the provider's guide.
QUrl guideAddress(const Login& login);

// `text` with the password written as "***" (as typed and percent-encoded): for every log
// line and error text that may hold an address.
QString withoutPassword(QString text, const QString& password);

// What the account check says.
enum class AccountState {
    Active,
    WrongLogin,  // "auth" 0: the user name or the password is wrong
    Expired,
    Disabled,    // disabled or banned by the provider
    NotApi,      // not the API's answer: an HTML page, other JSON, nothing
};

struct Account {
    AccountState state = AccountState::NotApi;
    std::optional<QDate> expires;  // none: no end date
    int connections = 0;           // 0: not said
    // A stream plays as ".ts" unless the account's allowed formats leave it out.
    bool tsAllowed = true;
};

// Reads the answer of player_api.php without an action. Every field is checked for its type;
// one that is missing or of another type counts as not said, except "user_info" and
// "auth", without which the answer is not the API's. `today` decides whether an end date has
// passed.
Account parseAccount(const QByteArray& answer, const QDate& today);

// One line for the update window: "Account active until 3 March 2027 · 2 connections"; for a
// state that ends the load, what went wrong.
QString accountNotice(const Account& account);

struct Category {
    QString id;
    QString name;
};

// The categories in the provider's order; those without an id or a name (or of another type)
// are left out. Nothing when the answer is not a JSON array.
std::optional<QList<Category>> parseCategories(const QByteArray& answer);

struct Conversion {
    QString catalogue;    // records joined by "}", as the catalogue file holds them
    int channels = 0;
    int skipped = 0;      // entries left out for a field of the wrong type
    bool capped = false;  // more entries than a list keeps
};

// The live streams as catalogue records, in the provider's order ("num"): the name with its
// category as the country, the stored address (credential-free, storedStreamAddress), an
// empty type, no favourite marker and the extras tvg-id (epg_channel_id) and tvg-logo
// (stream_icon). An entry with a field of the wrong type is skipped; nothing when the answer
// is not a JSON array.
std::optional<Conversion> convertStreams(const QByteArray& answer, const QList<Category>& categories,
                                         bool tsAllowed);

// Provider addresses as the catalogue and the settings hold them: no server, user or
// password, only what names the stream ("provider:live/ID.ts") or the guide
// ("provider:xmltv.php"). They are resolved against the login in memory when used.
QString storedStreamAddress(qint64 streamId, bool ts);
inline constexpr char kStoredGuideAddress[] = "provider:xmltv.php";
bool isStoredAddress(const QString& address);
// SERVER/live/USER/PASSWORD/ID.ext for a stored stream address; nothing for another text.
std::optional<QString> resolvedStreamAddress(const QString& stored, const Login& login);

}  // namespace vistrelo::provider
