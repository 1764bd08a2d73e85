// The XMLTV guide reader on raw bytes, plain or gzip: whatever it keeps is a programme of
// a wanted channel inside the time window, its title within the cap, and the index answers
// now/next consistently.
#include "fuzz_support.h"
#include "guide/guide_data.h"
#include "guide/xmltv_reader.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

namespace g = vistrelo::guide;

namespace {

// Channels as a list names them: by guide id, by name, and both.
const QList<g::ChannelKey>& channels()
{
    static const QList<g::ChannelKey> list{{QStringLiteral("a.tv"), QString()},
                                           {QString(), QStringLiteral("Channel B;Country")},
                                           {QStringLiteral("c"), QStringLiteral("Télé C")}};
    return list;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);

    g::ReadScope scope;
    scope.wanted = g::WantedChannels::of(channels());
    // 2026-12-13 18:30 UTC; a small cap so that compressed bombs end quickly.
    scope.nowMs = 1797186600000LL;
    scope.maxInflatedBytes = 8 * 1024 * 1024;
    g::GuideData guide;
    g::readXmltv(buffer, scope, guide);
    guide.finish();

    for (const g::ChannelKey& channel : channels()) {
        const QString id = guide.channelFor(channel);
        if (id.isEmpty())
            continue;
        const QList<g::Programme>* list = guide.programmes(id);
        FUZZ_CHECK(list != nullptr);
        qint64 lastStop = LLONG_MIN;
        for (const g::Programme& p : *list) {
            FUZZ_CHECK(p.stop > p.start);
            FUZZ_CHECK(p.start <= scope.nowMs + scope.keepAheadMs);
            FUZZ_CHECK(!p.title.isEmpty());
            FUZZ_CHECK(p.title.size() <= g::kMaxTitleChars);
            FUZZ_CHECK(p.start >= lastStop);
            lastStop = p.stop;
        }
        const g::NowNext n = guide.nowNext(channel, scope.nowMs);
        if (n.now)
            FUZZ_CHECK(n.now->start <= scope.nowMs && scope.nowMs < n.now->stop);
        if (n.next)
            FUZZ_CHECK(n.next->start > scope.nowMs);
        if (n.now && n.next)
            FUZZ_CHECK(n.next->start >= n.now->stop);
        g::nowNextText(n);
    }
    // The time parser alone, on the input's first bytes.
    if (const auto t = g::parseXmltvTime(QString::fromLatin1(bytes.left(40))))
        FUZZ_CHECK(*t % 1000 == 0);
    return 0;
}
