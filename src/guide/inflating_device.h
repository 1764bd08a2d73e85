#pragma once

#include "net/inflater.h"

#include <QIODevice>

namespace vistrelo::guide {

// A read-only, sequential view of a gzip stream in `source`, unpacked as it is read, so that
// only a small window of either form is in memory. Stops with an error once more than
// `maxBytes` have come out. Concatenated gzip members are read as one stream.
class InflatingDevice final : public QIODevice {
public:
    using State = net::Inflater::State;

    InflatingDevice(QIODevice& source, qint64 maxBytes);
    ~InflatingDevice() override;

    bool isSequential() const override { return true; }
    bool atEnd() const override;
    State state() const { return inflater_.state(); }
    qint64 inflatedBytes() const { return inflater_.producedBytes(); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& source_;
    net::Inflater inflater_;
    QByteArray input_;
};

// A read-only view of `source` that ends with an error after `maxBytes`.
class LimitedDevice final : public QIODevice {
public:
    LimitedDevice(QIODevice& source, qint64 maxBytes) : source_(source), maxBytes_(maxBytes) {}

    bool isSequential() const override { return true; }
    bool atEnd() const override { return exceeded_ || source_.atEnd(); }
    bool exceeded() const { return exceeded_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice& source_;
    qint64 maxBytes_;
    qint64 read_ = 0;
    bool exceeded_ = false;
};

}  // namespace vistrelo::guide
