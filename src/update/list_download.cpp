#include "update/list_download.h"

#include "files/whole_file.h"


namespace vistrelo::update {
namespace {

// The list sends no validators, sets no stall timer and keeps its body in memory, where
// only the cap bounds it: the fetch ends in the outcomes the two share.
FetchOutcome listOutcome(net::FetchOutcome outcome)
{
    Q_ASSERT(outcome != net::FetchOutcome::Stalled && outcome != net::FetchOutcome::NotModified &&
             outcome != net::FetchOutcome::SinkError);
    if (int(outcome) > int(net::FetchOutcome::NetworkError))
        return FetchOutcome::NetworkError;
    return FetchOutcome(int(outcome));
}

}  // namespace

ListDownload::ListDownload(QObject* parent) : QObject(parent)
{
    FetchLimits limits;
    limits.maxBodyBytes = kMaxListBytes;
    fetch_.setLimits(limits);
    connect(&fetch_, &net::Fetch::finished, this, &ListDownload::onFetched);
}

ListDownload::~ListDownload() = default;

void ListDownload::start(const QList<QUrl>& addresses)
{
    fetch_.cancel();
    ++generation_;
    pending_ = addresses;
    outcomes_.clear();
    bodyBytes_.clear();
    running_ = true;
    QMetaObject::invokeMethod(
        this, [this, generation = generation_] {
            if (generation == generation_)
                fetchNext();
        },
        Qt::QueuedConnection);
}

void ListDownload::cancel()
{
    fetch_.cancel();
    body_.discard();
    ++generation_;
    pending_.clear();
    running_ = false;
}

void ListDownload::fetchNext()
{
    if (pending_.isEmpty()) {
        running_ = false;
        emit finished(QByteArray());
        return;
    }
    body_.setReserve(fetch_.limits().maxBodyBytes);
    fetch_.start(pending_.takeFirst(), body_);
}

void ListDownload::onFetched(net::FetchOutcome fetched)
{
    FetchOutcome outcome = listOutcome(fetched);
    if (outcome == FetchOutcome::Answer && answerCheck_ && !answerCheck_(body_.body()))
        outcome = FetchOutcome::NoChannel;
    outcomes_.append(outcome);
    bodyBytes_.append(fetch_.bodyBytes());
    const QByteArray answer = body_.take();
    if (outcome != FetchOutcome::Answer) {
        fetchNext();
        return;
    }
    running_ = false;
    emit finished(answer);
}

bool writeListAnswer(const QString& path, const QByteArray& answer)
{
    // Most starts fetch the list the file already holds: reading it is cheaper than
    // writing it again, and the disk is spared.
    const QByteArrayView lineEnd("\r\n");
    return files::fileHolds(path, {answer, lineEnd}) || files::replaceFileWith(path, {answer, lineEnd});
}

}  // namespace vistrelo::update
