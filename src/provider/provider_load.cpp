/*
 * Drives one provider load as a chain of up to three requests on one fetch and one memory sink:
 * the account check, then the live categories, then the live streams. Each finished fetch returns
 * to onFetched, which looks at the step it was on and parses the answer with the player API
 * readers. It then either asks for the next step or ends the load through fail or a final finished
 * signal. start and checkAccount first cancel the fetch in flight and clear the result and the
 * categories, so the new load begins from an empty result.
 */
#include "provider/provider_load.h"

#include <QDateTime>

namespace vistrelo::provider {
namespace {

// Turns a failed fetch into the user's notice. An HTTP error and an empty answer both mean the
// server did not answer as a provider, and every outcome not named here gets the unreachable text.
QString fetchFailure(net::FetchOutcome outcome)
{
    switch (outcome) {
    case net::FetchOutcome::TimedOut:
        return QStringLiteral("The provider did not answer in time. The saved list is used.");
    case net::FetchOutcome::TooLarge:
        return QStringLiteral("The provider's answer was larger than a list may be. The saved list is used.");
    case net::FetchOutcome::HttpError:
    case net::FetchOutcome::EmptyAnswer:
        return QStringLiteral("The server did not answer as a TV provider. The saved list is used.");
    default:
        return QStringLiteral("The provider could not be reached. The saved list is used.");
    }
}

}  // namespace

ProviderLoad::ProviderLoad(QObject* parent) : QObject(parent)
{
    connect(&fetch_, &net::Fetch::finished, this, &ProviderLoad::onFetched);
}

ProviderLoad::~ProviderLoad() = default;

void ProviderLoad::checkAccount(const Login& login)
{
    // accountOnly_ is set after start() because start() resets it to false; the flag is read only
    // once the account answer arrives, so setting it afterwards is early enough.
    start(login);
    accountOnly_ = true;
}

void ProviderLoad::start(const Login& login)
{
    // Drops the running fetch and the buffered body before the fields are reset.
    cancel();
    accountOnly_ = false;
    login_ = login;
    result_ = LoadResult();
    categories_.clear();
    request(Step::Account);
}

void ProviderLoad::cancel()
{
    fetch_.cancel();
    body_.discard();
    step_ = Step::Idle;
}

void ProviderLoad::request(Step step)
{
    step_ = step;
    const QString action = step == Step::Categories ? QStringLiteral("get_live_categories")
                           : step == Step::Streams  ? QStringLiteral("get_live_streams")
                                                    : QString();
    // Only the stream list asks the sink for a reserve of the full body limit; the account and
    // category steps ask for none.
    body_.setReserve(step == Step::Streams ? fetch_.limits().maxBodyBytes : 0);
    fetch_.start(apiAddress(login_, action), body_);
}

void ProviderLoad::fail(const QString& notice)
{
    step_ = Step::Idle;
    result_.loaded = false;
    // Every failing notice passes through withoutPassword, whichever step produced it.
    result_.notice = withoutPassword(notice, login_.password);
    emit finished(result_);
}

void ProviderLoad::onFetched(net::FetchOutcome outcome)
{
    // The body is taken before the outcome is checked, so the sink is emptied whether the fetch
    // succeeded or not.
    const QByteArray answer = body_.take();
    if (outcome != net::FetchOutcome::Answer) {
        const QString why = withoutPassword(fetch_.errorString(), login_.password);
        if (!why.isEmpty())
            qWarning().noquote() << "Provider:" << login_.server.toDisplayString() << "answered no list:" << why;
        fail(fetchFailure(outcome));
        return;
    }
    switch (step_) {
    // An answer that arrives with no step running is dropped.
    case Step::Idle:
        return;
    case Step::Account: {
        // A day given through setToday wins; the default invalid date means the system date.
        const QDate today = today_.isValid() ? today_ : QDate::currentDate();
        result_.account = parseAccount(answer, today);
        result_.notice = accountNotice(result_.account);
        if (result_.account.state != AccountState::Active) {
            fail(result_.notice);
            return;
        }
        if (accountOnly_) {
            step_ = Step::Idle;
            result_.loaded = true;
            emit finished(result_);
            return;
        }
        request(Step::Categories);
        return;
    }
    case Step::Categories: {
        std::optional<QList<Category>> categories = parseCategories(answer);
        if (!categories) {
            // A categories answer that is not a JSON array gets the notice of a default Account,
            // whose state is NotApi.
            fail(accountNotice(Account()));
            return;
        }
        categories_ = std::move(*categories);
        request(Step::Streams);
        return;
    }
    case Step::Streams: {
        std::optional<Conversion> conversion = convertStreams(answer, categories_, result_.account.tsAllowed);
        if (!conversion) {
            fail(accountNotice(Account()));
            return;
        }
        // A valid array with zero usable channels also fails, so the load ends unloaded and its
        // notice says the saved list is used.
        if (conversion->channels == 0) {
            fail(QStringLiteral("The provider lists no live channel. The saved list is used."));
            return;
        }
        step_ = Step::Idle;
        result_.loaded = true;
        // The catalogue text is moved out and the conversion's copy is left empty, so the result
        // holds the possibly large text once.
        result_.catalogue = std::exchange(conversion->catalogue, QString());
        result_.conversion = std::move(*conversion);
        emit finished(result_);
        return;
    }
    }
}

}  // namespace vistrelo::provider
