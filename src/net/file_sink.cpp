/*
 * Writes a fetched body to a file on a thread of its own, so the disk never holds up the fetch.
 * Each call queues work to the Writer, and calls queued from one thread run there in order, so a
 * body's open, writes and commit keep their order. Bytes queued but not yet written are counted:
 * past writeAhead_, isFull() stops the fetch until the Writer drains and sends drained. A failed
 * write is reported by the next write().
 */
#include "net/file_sink.h"

#include "files/whole_file.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <memory>

namespace vistrelo::net {
namespace {

// The disk side, on the writer thread: one file at a time, its generation the body's.
// Work for another generation than the open file's is dropped.
class Writer : public QObject {
public:
    // Any file still open is dropped unsaved. A folder or file that cannot be made marks the
    // generation as failed, so its writes return false.
    void open(quint64 generation, const QString& path)
    {
        cancel();
        generation_ = generation;
        failed_ = false;
        file_ = std::make_unique<QSaveFile>(path);
        if (!QDir().mkpath(QFileInfo(path).absolutePath()) || !file_->open(QIODevice::WriteOnly))
            failed_ = true;
    }
    // False once this generation's file has failed.
    bool write(quint64 generation, const QByteArray& piece)
    {
        // Work left from an earlier body counts as done: it must not fail the body now being
        // written.
        if (generation != generation_ || !file_)
            return true;
        if (!failed_ && file_->write(piece) != piece.size())
            failed_ = true;
        return !failed_;
    }
    bool commit(quint64 generation)
    {
        if (generation != generation_ || !file_ || failed_)
            return false;
        const bool ok = files::commitWhole(*file_);
        // Resetting the file makes any later work for this generation a no-op.
        file_.reset();
        return ok;
    }
    void cancel(quint64 generation)
    {
        if (generation == generation_)
            cancel();
    }
    void cancel()
    {
        if (file_) {
            file_->cancelWriting();
            file_.reset();
        }
    }

private:
    std::unique_ptr<QSaveFile> file_;
    quint64 generation_ = 0;
    bool failed_ = false;
};

}  // namespace

FileSink::FileSink(QObject* parent) : QObject(parent)
{
    // Left without a parent so it can move to the thread; it is deleted once the thread finishes.
    writer_ = new Writer;
    writer_->moveToThread(&thread_);
    connect(&thread_, &QThread::finished, writer_, &QObject::deleteLater);
    thread_.setObjectName(QStringLiteral("file sink"));
    thread_.start();
}

FileSink::~FileSink()
{
    // Writes still queued are dropped with the writer, and a file half written with them.
    thread_.quit();
    thread_.wait();
}

bool FileSink::begin()
{
    auto* writer = static_cast<Writer*>(writer_);
    // A new generation per body means writes still queued for a discarded one, such as a body
    // before a redirect, land nowhere.
    const quint64 generation = ++generation_;
    failed_ = false;
    QMetaObject::invokeMethod(writer, [writer, generation, path = path_] { writer->open(generation, path); });
    return true;
}

bool FileSink::write(const QByteArray& piece)
{
    if (failed_)
        return false;
    auto* writer = static_cast<Writer*>(writer_);
    // Counted before queuing, so isFull() sees it at once. For example, if writeAhead_ were 1 MiB,
    // sixteen queued 64 KiB pieces would make the sink full.
    pending_ += piece.size();
    QMetaObject::invokeMethod(writer, [this, writer, generation = generation_, piece] {
        if (!writer->write(generation, piece))
            failed_ = true;
        const qint64 left = pending_ -= piece.size();
        // The fetch goes on (and sees a failure) once there is room.
        if (left < writeAhead_ && waiting_.exchange(false))
            QMetaObject::invokeMethod(this, &FileSink::drained, Qt::QueuedConnection);
    });
    return true;
}

bool FileSink::isFull() const
{
    if (pending_.load() < writeAhead_)
        return false;
    // waiting_ is raised before the second look. A Writer that drains in between either finds
    // waiting_ and sends drained, or its drop is seen here, so the fetch never waits without a
    // wake-up.
    waiting_ = true;
    if (pending_.load() >= writeAhead_)
        return true;
    waiting_ = false;
    return false;
}

void FileSink::discard()
{
    auto* writer = static_cast<Writer*>(writer_);
    QMetaObject::invokeMethod(writer, [writer, generation = generation_] { writer->cancel(generation); });
}

void FileSink::commit(std::function<void()> thenOnDisk, std::function<void(bool)> done)
{
    auto* writer = static_cast<Writer*>(writer_);
    QMetaObject::invokeMethod(writer, [this, writer, generation = generation_, thenOnDisk = std::move(thenOnDisk),
                                       done = std::move(done)] {
        // thenOnDisk runs on the writer thread, and only after a good commit. done then runs on
        // this object's thread with the result.
        const bool ok = writer->commit(generation);
        if (ok && thenOnDisk)
            thenOnDisk();
        QMetaObject::invokeMethod(this, [done, ok] { done(ok); }, Qt::QueuedConnection);
    });
}

void FileSink::afterWrites(std::function<void()> job, std::function<void()> done)
{
    // The job runs only after every write queued before it.
    QMetaObject::invokeMethod(writer_, [this, job = std::move(job), done = std::move(done)] {
        job();
        QMetaObject::invokeMethod(this, done, Qt::QueuedConnection);
    });
}

}  // namespace vistrelo::net
