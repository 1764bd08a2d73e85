#pragma once

#include <QString>
#include <QtGlobal>
#include <memory>

namespace vistrelo::net {

// Unpacks a gzip or zlib stream piece by piece, with a cap on what it may unpack to, so a
// small crafted input (a thousandfold ratio is easy) can never fill memory or disk.
// Concatenated gzip members are one stream; bytes after a complete member that start no new
// one are ignored, as gzip itself does.
class Inflater {
public:
    enum class State { Reading, Finished, TooLarge, Damaged };

    explicit Inflater(qint64 maxBytes);
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // The next compressed input; it must stay valid until needsInput() is true again.
    void setInput(const char* data, qint64 size);
    bool needsInput() const;
    // Unpacks into `out` up to `room` bytes and returns how many it wrote; 0 when it needs
    // input or has stopped (see state()).
    qint64 inflateInto(char* out, qint64 room);
    // The compressed input has ended: Finished, or Damaged when it stopped inside a member.
    void endInput();

    State state() const { return state_; }
    qint64 producedBytes() const { return produced_; }
    QString errorString() const { return error_; }

private:
    void fail(State state, const QString& error);

    struct Stream;
    std::unique_ptr<Stream> stream_;  // the z_stream, ended in its destructor
    qint64 maxBytes_;
    qint64 produced_ = 0;
    int membersDone_ = 0;
    State state_ = State::Reading;
    QString error_;
};

}  // namespace vistrelo::net
