#include "guide/inflating_device.h"

#include <zlib.h>

namespace vistrelo::guide {
namespace {

constexpr qint64 kInputChunk = 64 * 1024;

}  // namespace

struct InflatingDevice::Stream {
    z_stream z{};
    bool live = false;
    Stream()
    {
        // 16 + MAX_WBITS: a gzip header and trailer around the deflate data.
        live = inflateInit2(&z, 16 + MAX_WBITS) == Z_OK;
    }
    ~Stream()
    {
        if (live)
            inflateEnd(&z);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

InflatingDevice::InflatingDevice(QIODevice& source, qint64 maxBytes)
    : source_(source), maxBytes_(maxBytes), stream_(std::make_unique<Stream>())
{
    if (!stream_->live) {
        state_ = State::Damaged;
        setErrorString(QStringLiteral("zlib could not start"));
    }
}

InflatingDevice::~InflatingDevice() = default;

bool InflatingDevice::atEnd() const
{
    return state_ != State::Reading && QIODevice::bytesAvailable() == 0;
}

qint64 InflatingDevice::readData(char* data, qint64 maxSize)
{
    if (state_ != State::Reading)
        return state_ == State::Finished ? 0 : -1;
    z_stream& z = stream_->z;
    qint64 out = 0;
    while (out < maxSize) {
        if (z.avail_in == 0) {
            input_.resize(kInputChunk);
            const qint64 got = source_.read(input_.data(), kInputChunk);
            if (got <= 0) {
                // The compressed file ended: fine between members, cut short inside one.
                if ((z.total_in != 0 || z.total_out != 0) && !(membersDone_ > 0 && z.total_out == 0)) {
                    state_ = State::Damaged;
                    setErrorString(QStringLiteral("the compressed guide is cut short"));
                    return out > 0 ? out : -1;
                }
                state_ = State::Finished;
                return out;
            }
            z.next_in = reinterpret_cast<Bytef*>(input_.data());
            z.avail_in = uInt(got);
        }
        const uInt room = uInt(std::min<qint64>(maxSize - out, 1 << 30));
        z.next_out = reinterpret_cast<Bytef*>(data + out);
        z.avail_out = room;
        const int rc = inflate(&z, Z_NO_FLUSH);
        const qint64 made = room - z.avail_out;
        out += made;
        produced_ += made;
        if (produced_ > maxBytes_) {
            state_ = State::TooLarge;
            setErrorString(QStringLiteral("the guide is too large"));
            return -1;
        }
        if (rc == Z_STREAM_END) {
            // Another member may follow; an empty rest ends the stream cleanly.
            inflateReset(&z);
            ++membersDone_;
            continue;
        }
        if (rc == Z_BUF_ERROR && made == 0 && z.avail_in != 0)
            break;
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            // Padding after a complete member is not part of the guide (gzip ignores it too).
            if (membersDone_ > 0 && z.total_out == 0) {
                state_ = State::Finished;
                return out;
            }
            state_ = State::Damaged;
            setErrorString(QStringLiteral("the compressed guide is damaged: %1")
                               .arg(QString::fromLatin1(z.msg ? z.msg : "inflate failed")));
            return out > 0 ? out : -1;
        }
        if (made > 0 && out >= maxSize)
            break;
    }
    return out;
}

qint64 LimitedDevice::readData(char* data, qint64 maxSize)
{
    if (exceeded_)
        return -1;
    const qint64 got = source_.read(data, maxSize);
    if (got <= 0)
        return got;
    read_ += got;
    if (read_ > maxBytes_) {
        exceeded_ = true;
        setErrorString(QStringLiteral("the guide is too large"));
        return -1;
    }
    return got;
}

}  // namespace vistrelo::guide
