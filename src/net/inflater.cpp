#include "net/inflater.h"

#include <algorithm>
#include <limits>
#include <zlib.h>

namespace vistrelo::net {

struct Inflater::Stream {
    z_stream z{};
    bool live = false;
    // 32: a gzip or a zlib header, whichever the data starts with.
    Stream() { live = inflateInit2(&z, 32 + MAX_WBITS) == Z_OK; }
    ~Stream()
    {
        if (live)
            inflateEnd(&z);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
};

Inflater::Inflater(qint64 maxBytes) : stream_(std::make_unique<Stream>()), maxBytes_(maxBytes)
{
    if (!stream_->live)
        fail(State::Damaged, QStringLiteral("zlib could not start"));
}

Inflater::~Inflater() = default;

void Inflater::fail(State state, const QString& error)
{
    state_ = state;
    error_ = error;
}

void Inflater::setInput(const char* data, qint64 size)
{
    Q_ASSERT(size >= 0 && size <= std::numeric_limits<uInt>::max());
    z_stream& z = stream_->z;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    z.avail_in = uInt(size);
}

bool Inflater::needsInput() const
{
    return state_ != State::Reading || stream_->z.avail_in == 0;
}

qint64 Inflater::inflateInto(char* out, qint64 room)
{
    z_stream& z = stream_->z;
    if (state_ != State::Reading || z.avail_in == 0 || room <= 0)
        return 0;
    const uInt offered = uInt(std::min<qint64>(room, 1 << 30));
    z.next_out = reinterpret_cast<Bytef*>(out);
    z.avail_out = offered;
    const uInt inputBefore = z.avail_in;
    const int rc = inflate(&z, Z_NO_FLUSH);
    const qint64 made = qint64(offered - z.avail_out);
    produced_ += made;
    if (produced_ > maxBytes_) {
        fail(State::TooLarge, QStringLiteral("unpacks to more than %1 bytes").arg(maxBytes_));
        return made;
    }
    if (rc == Z_STREAM_END) {
        // Another member may follow; an empty rest ends the stream cleanly.
        inflateReset(&z);
        ++membersDone_;
        return made;
    }
    if (rc == Z_OK)
        return made;
    // With input and room zlib always moves; standing still would loop for ever.
    const bool stuck = rc == Z_BUF_ERROR && made == 0 && z.avail_in == inputBefore;
    if (rc == Z_BUF_ERROR && !stuck)
        return made;
    if (membersDone_ > 0 && z.total_out == 0) {
        // Padding after a complete member is not part of the data (gzip ignores it too).
        state_ = State::Finished;
        return made;
    }
    fail(State::Damaged, QStringLiteral("the compressed data is damaged: %1")
                             .arg(QString::fromLatin1(z.msg ? z.msg : "inflate failed")));
    return made;
}

void Inflater::endInput()
{
    if (state_ != State::Reading)
        return;
    const z_stream& z = stream_->z;
    // Fine between members, cut short inside one.
    const bool insideMember = z.total_in != 0 || z.total_out != 0;
    if (insideMember && !(membersDone_ > 0 && z.total_out == 0))
        fail(State::Damaged, QStringLiteral("the compressed data is cut short"));
    else
        state_ = State::Finished;
}

}  // namespace vistrelo::net
