/*
 * Turns a packed source into plain bytes on demand. InflatingDevice::readData pulls up to 64 KiB
 * of the source at a time, only when the inflater has used up what it was given, and inflates into
 * the caller's buffer until that is full or the inflater leaves Reading. LimitedDevice passes
 * reads through and counts them, failing once the total passes its limit.
 */
#include "guide/inflating_device.h"

namespace vistrelo::guide {
namespace {

constexpr qint64 kInputChunk = 64 * 1024;

}  // namespace

InflatingDevice::InflatingDevice(QIODevice& source, qint64 maxBytes) : source_(source), inflater_(maxBytes)
{
    if (inflater_.state() != State::Reading)
        setErrorString(inflater_.errorString());
}

InflatingDevice::~InflatingDevice() = default;

bool InflatingDevice::atEnd() const
{
    return inflater_.state() != State::Reading && QIODevice::bytesAvailable() == 0;
}

qint64 InflatingDevice::readData(char* data, qint64 maxSize)
{
    qint64 out = 0;
    while (out < maxSize && inflater_.state() == State::Reading) {
        if (inflater_.needsInput()) {
            input_.resize(kInputChunk);
            const qint64 got = source_.read(input_.data(), kInputChunk);
            // The source is exhausted or failed: endInput tells the inflater no more comes, and
            // the state it is left in decides the return below.
            if (got <= 0) {
                inflater_.endInput();
                break;
            }
            inflater_.setInput(input_.constData(), got);
        }
        out += inflater_.inflateInto(data + out, maxSize - out);
    }
    switch (inflater_.state()) {
    case State::Reading:
    case State::Finished:
        return out;
    case State::TooLarge:
        setErrorString(QStringLiteral("the guide is too large"));
        return -1;
    case State::Damaged:
        setErrorString(inflater_.errorString());
        // Bytes already inflated in this call are still handed out; the next call finds the state
        // not Reading and out at 0, so it returns -1.
        return out > 0 ? out : -1;
    }
    return -1;
}

qint64 LimitedDevice::readData(char* data, qint64 maxSize)
{
    if (exceeded_)
        return -1;
    const qint64 got = source_.read(data, maxSize);
    if (got <= 0)
        return got;
    read_ += got;
    // Exactly maxBytes_ is allowed. With a limit of 100, reads of 60 and 40 pass, and the read
    // that crosses is withheld whole.
    if (read_ > maxBytes_) {
        exceeded_ = true;
        setErrorString(QStringLiteral("the guide is too large"));
        return -1;
    }
    return got;
}

}  // namespace vistrelo::guide
