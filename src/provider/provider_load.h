#pragma once

#include "net/fetch.h"
#include "provider/provider_api.h"

#include <QDate>
#include <QObject>
#include <QString>

namespace vistrelo::provider {

// What a load gives the update window.
struct LoadResult {
    bool loaded = false;
    // The channels as catalogue text (when loaded).
    QString catalogue;
    Conversion conversion;
    Account account;
    // One line: the account's state when loaded, what went wrong otherwise. Never the password.
    QString notice;
};

// Reads a provider's live channels through its player API: the account check, the
// categories and the streams, one after the other, each through the one guarded fetch under
// the list's bounds. `finished` follows once per start, never from inside start().
class ProviderLoad : public QObject {
    Q_OBJECT

public:
    explicit ProviderLoad(QObject* parent = nullptr);
    ~ProviderLoad() override;

    void setLimits(const net::FetchLimits& limits) { fetch_.setLimits(limits); }
    const net::FetchLimits& limits() const { return fetch_.limits(); }
    // The day an end date is compared with (today by default).
    void setToday(const QDate& today) { today_ = today; }

    void start(const Login& login);
    // Only the account check: `finished` follows it, loaded when the account is active.
    void checkAccount(const Login& login);
    void cancel();
    bool isRunning() const { return step_ != Step::Idle; }

signals:
    void finished(const vistrelo::provider::LoadResult& result);

private:
    enum class Step { Idle, Account, Categories, Streams };
    void request(Step step);
    void onFetched(net::FetchOutcome outcome);
    void fail(const QString& notice);

    net::Fetch fetch_;
    net::MemorySink body_;
    Login login_;
    Step step_ = Step::Idle;
    QDate today_;
    LoadResult result_;
    bool accountOnly_ = false;
    QList<Category> categories_;
};

}  // namespace vistrelo::provider
