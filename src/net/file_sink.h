#pragma once

#include "net/fetch.h"

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>

namespace vistrelo::net {

// A body written to a file on a thread of its own: a large body's writes, and the flush
// before it replaces the old file, would otherwise hold up the thread the fetch runs on.
// The file at the path is replaced only by a complete new body; until commit() it stays as
// it was. At most the write-ahead waits for the disk: beyond it the sink is full, so a disk
// slower than the network makes the server wait instead of filling memory.
class FileSink final : public QObject, public BodySink {
    Q_OBJECT

public:
    explicit FileSink(QObject* parent = nullptr);
    ~FileSink() override;

    void setWriteAhead(qint64 bytes) { writeAhead_ = bytes; }
    // Where the next body goes; its folder is made when the body begins.
    void setPath(const QString& path) { path_ = path; }

    bool begin() override;
    // False once a write of this body has failed.
    bool write(const QByteArray& piece) override;
    bool isFull() const override;
    void discard() override;

    // After the last write: flushes the body and puts it in place of the file, then, when
    // that worked, runs `thenOnDisk` on the writer thread; `done` follows here with whether
    // the body is in place.
    void commit(std::function<void()> thenOnDisk, std::function<void(bool ok)> done);
    // Runs `job` on the writer thread after every write handed over before it; `done`
    // follows here.
    void afterWrites(std::function<void()> job, std::function<void()> done);

signals:
    // The disk has caught up after the sink was full: Fetch::resume() goes on.
    void drained();

private:
    QThread thread_;
    QObject* writer_ = nullptr;  // lives on thread_
    QString path_;
    std::atomic<qint64> writeAhead_{8LL * 1024 * 1024};
    quint64 generation_ = 0;  // of the body being written
    // Bytes handed over and not yet written.
    std::atomic<qint64> pending_{0};
    std::atomic<bool> failed_{false};
    // The fetch waits for drained(); set before it looks again, so that the writer
    // catching up just then is not missed.
    mutable std::atomic<bool> waiting_{false};
};

}  // namespace vistrelo::net
