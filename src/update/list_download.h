#pragma once

#include "net/fetch.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>

namespace vistrelo::update {

// Bounds on one address: connect timeout, deadline, size cap (the fetch's own).
using FetchLimits = net::FetchLimits;

// The size cap a list download starts with. The biggest providers' and public lists hold
// up to 150,000 entries, some 40 to 60 MB as playlists.
inline constexpr qint64 kMaxListBytes = 64 * 1024 * 1024;

// How one address ended: the fetch's outcomes a list download can meet, by the same names,
// and one of its own.
enum class FetchOutcome {
    Answer = int(net::FetchOutcome::Answer),
    EmptyAnswer = int(net::FetchOutcome::EmptyAnswer),
    HttpError = int(net::FetchOutcome::HttpError),
    TimedOut = int(net::FetchOutcome::TimedOut),
    TooLarge = int(net::FetchOutcome::TooLarge),
    RefusedRedirect = int(net::FetchOutcome::RefusedRedirect),
    NotWebAddress = int(net::FetchOutcome::NotWebAddress),
    NetworkError = int(net::FetchOutcome::NetworkError),
    NoChannel = NetworkError + 1,  // a successful status whose text lists no channel (an error page, blanks)
};

// Whether an answer is a catalogue worth keeping.
using AnswerCheck = std::function<bool(const QByteArray& answer)>;

// Fetches the catalogue text from each address in turn until one gives an answer. Runs on
// the event loop; `finished` reports the outcome once, never from inside `start`.
class ListDownload : public QObject {
    Q_OBJECT

public:
    explicit ListDownload(QObject* parent = nullptr);
    ~ListDownload() override;

    void setLimits(const FetchLimits& limits) { fetch_.setLimits(limits); }
    const FetchLimits& limits() const { return fetch_.limits(); }

    // Starts over with `addresses`, dropping a fetch that is still running.
    void start(const QList<QUrl>& addresses);
    // Drops the running fetch and the addresses still to try; `finished` does not follow.
    void cancel();
    bool isRunning() const { return running_; }

    // An answer that fails `check` counts as nothing, and the next address is asked. Without
    // one every non-empty answer counts.
    void setAnswerCheck(AnswerCheck check) { answerCheck_ = std::move(check); }

    // One entry per address tried so far, in order.
    const QList<FetchOutcome>& outcomes() const { return outcomes_; }
    // The body bytes read from each address tried so far (after decompression), in order.
    const QList<qint64>& bodyBytes() const { return bodyBytes_; }

signals:
    // The body of the first answer; empty when no address gave one.
    void finished(const QByteArray& answer);

private:
    void fetchNext();
    void onFetched(net::FetchOutcome outcome);

    net::Fetch fetch_;
    net::MemorySink body_;
    QList<QUrl> pending_;
    QList<FetchOutcome> outcomes_;
    QList<qint64> bodyBytes_;
    AnswerCheck answerCheck_;
    bool running_ = false;
    quint64 generation_ = 0;
};

// Writes `answer` unchanged, then CR LF, as the file at `path`. The file is replaced in one
// step: until the new text is complete on disk the old file stays as it was. A file that
// holds exactly that already is left as it is.
bool writeListAnswer(const QString& path, const QByteArray& answer);

}  // namespace vistrelo::update
