#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace vistrelo::provider {

// How a step in the secret store ended.
enum class StoreOutcome {
    Done,
    NotFound,  // nothing kept under the key
    NoStore,   // no secret store on this desktop (no Secret Service, no KWallet), or it refused
};

// The provider's password in the desktop's secret store (the Secret Service or KWallet,
// through QtKeychain; never its plain-text fallback), one entry per server and user.
// Each call answers once on the caller's event loop, never from inside the call.
namespace secret_store {
using ReadDone = std::function<void(StoreOutcome outcome, const QString& password)>;
using Done = std::function<void(StoreOutcome outcome)>;
void read(const QString& key, QObject* context, ReadDone done);
void write(const QString& key, const QString& password, QObject* context, Done done);
void remove(const QString& key, QObject* context, Done done);

// The same, waiting on a local event loop (for the command line and dialogs), at most
// `timeoutMs`: a store that never answers counts as none.
StoreOutcome readNow(const QString& key, QString* password, int timeoutMs = 20000);
StoreOutcome writeNow(const QString& key, const QString& password, int timeoutMs = 20000);
StoreOutcome removeNow(const QString& key, int timeoutMs = 20000);
}  // namespace secret_store

// Where the password is kept when the user chose a file because there is no secret store:
// "provider-password" beside the settings file, readable and writable by the user alone.
namespace password_file {
QString path();
// Written with mode 0600 from before its first byte, replacing the old file whole.
bool write(const QString& password);
// Nothing when there is none, or it is readable by others (then it is not trusted, with a
// warning).
std::optional<QString> read();
bool remove();
}  // namespace password_file

}  // namespace vistrelo::provider
