// The capped inflater, fed as a network or a file feeds it: in pieces of any size.
#include "net/inflater.h"
#include "support/http_test_server.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace {

using State = vistrelo::net::Inflater::State;
using vistrelo::test::gzipped;

// `data` as a zlib stream (the "deflate" content encoding).
QByteArray zlibPacked(const QByteArray& data)
{
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.constData()),
                 uLong(data.size())) != Z_OK)
        return {};
    out.truncate(qsizetype(size));
    return out;
}

struct Unpacked {
    QByteArray data;
    State state;
};

// Feeds `packed` in pieces of `piece` bytes and unpacks into rooms of `room` bytes.
Unpacked unpack(const QByteArray& packed, qint64 cap, qsizetype piece, qint64 room)
{
    vistrelo::net::Inflater inflater(cap);
    Unpacked out{{}, State::Reading};
    QByteArray buffer(room, Qt::Uninitialized);
    for (qsizetype at = 0; at < packed.size() && inflater.state() == State::Reading; at += piece) {
        const QByteArray input = packed.mid(at, piece);
        inflater.setInput(input.constData(), input.size());
        while (!inflater.needsInput()) {
            const qint64 made = inflater.inflateInto(buffer.data(), room);
            out.data += buffer.left(made);
        }
    }
    inflater.endInput();
    out.state = inflater.state();
    return out;
}

const QByteArray kText = QByteArray("<programme channel=\"one\"><title>News</title></programme>\n").repeated(2000);

struct InflateCase {
    const char* name;
    QByteArray packed;
    qint64 cap;
    State state;
    QByteArray data;  // what came out, when it finished
};

const InflateCase kInflateCases[] = {
    {"gzip", gzipped(kText), kText.size(), State::Finished, kText},
    {"zlib", zlibPacked(kText), kText.size(), State::Finished, kText},
    {"members_joined", gzipped(kText) + gzipped("tail"), kText.size() + 4, State::Finished, kText + "tail"},
    {"padding_after_a_member", gzipped(kText) + QByteArray(512, '\0'), kText.size(), State::Finished, kText},
    {"empty_input", QByteArray(), 10, State::Finished, QByteArray()},
    {"one_past_the_cap", gzipped(kText), kText.size() - 1, State::TooLarge, {}},
    {"cut_short", gzipped(kText).left(200), kText.size(), State::Damaged, {}},
    {"second_member_cut_short", gzipped(kText) + gzipped(kText).left(200), 2 * kText.size(), State::Damaged, {}},
    {"not_compressed", kText, kText.size(), State::Damaged, {}},
};

void PrintTo(const InflateCase& c, std::ostream* os)
{
    *os << c.name;
}

class Inflate : public ::testing::TestWithParam<InflateCase> {};

TEST_P(Inflate, EndsAsTheInputDeservesInAnyPieceSize)
{
    const InflateCase& c = GetParam();
    for (const auto& [piece, room] : {std::pair<qsizetype, qint64>{1, 7}, {64, 1}, {4096, 65536}, {1 << 20, 1 << 20}}) {
        const Unpacked out = unpack(c.packed, c.cap, piece, room);
        EXPECT_EQ(int(out.state), int(c.state)) << "pieces of " << piece << ", room " << room;
        if (c.state == State::Finished) {
            EXPECT_TRUE(out.data == c.data) << "pieces of " << piece << ", room " << room;
        }
        // Never more than the cap and one room past it.
        EXPECT_LE(out.data.size(), c.cap + room);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Inflate, ::testing::ValuesIn(kInflateCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
