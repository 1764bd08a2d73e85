// The M3U playlist conversion on raw bytes: parsed, converted into catalogue text, stored
// and read back as the channel list loads it. Every entry the parse finds comes back as one
// record of its own, in order: none lost, split or merged, its address and request headers
// intact.
#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "catalogue/m3u_playlist.h"
#include "fuzz_support.h"

#include <QUrl>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace cat = vistrelo::catalogue;

namespace {

cat::MasterTable& table()
{
    static const auto t = std::make_unique<cat::MasterTable>();
    return *t;
}

// Where the playlist came from, picked by the input so that every kind is exercised.
QUrl locationFor(std::size_t size)
{
    switch (size % 3) {
    case 0:
        return QUrl(QStringLiteral("http://127.0.0.1:9/lists/tv.m3u?user=a&pass=b"));
    case 1:
        return QUrl::fromLocalFile(QStringLiteral("/home/me/tv/list.m3u"));
    default:
        return {};
    }
}

// The address as a record holds it: the two separators of the format percent-encoded.
QString storedAddress(QString address)
{
    return address.replace(u'}', QStringLiteral("%7D")).replace(u'`', QStringLiteral("%60"));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QUrl location = locationFor(size);
    const cat::M3uPlaylist playlist = cat::parseM3u(bytes, location);
    cat::M3uAttributes header;
    const QString text = cat::convertM3u(bytes, &header, location);
    FUZZ_CHECK(header == playlist.header);
    cat::guideAddressesOf(header);
    if (playlist.entries.empty()) {
        FUZZ_CHECK(text.isEmpty());
        return 0;
    }

    // As the update window stores it and the main window reads it.
    const QString reread = cat::readCatalogueItem(cat::encodeCatalogueLine(text));
    cat::ListCountryBox box;
    const cat::LoadCount loaded = cat::loadMasterTable(reread, box, table());
    const auto entries = qsizetype(playlist.entries.size());
    if (loaded.rows != entries)
        vistrelo::fuzz::fail("records read back differ from the entries",
                             QStringLiteral("%1 of %2").arg(loaded.rows).arg(entries));
    for (qsizetype i = 0; i < entries; ++i) {
        const cat::M3uEntry& entry = playlist.entries[std::size_t(i)];
        const cat::CatalogueRow& row = table()[std::size_t(i)];
        if (row[cat::Column::Address] != storedAddress(entry.address))
            vistrelo::fuzz::fail("a record's address is not its entry's",
                                 QStringLiteral("%1: %2 read back as %3 (UTF-8 in hex)")
                                     .arg(i)
                                     .arg(QString::fromLatin1(storedAddress(entry.address).toUtf8().toHex()),
                                          QString::fromLatin1(row[cat::Column::Address].toUtf8().toHex())));
        FUZZ_CHECK(row[cat::Column::Type].isEmpty() || row[cat::Column::Type] == u"r");
        FUZZ_CHECK(row[cat::Column::Favourite].isEmpty());
        const cat::ChannelExtras extras = cat::parseExtras(row[cat::Column::Extras]);
        FUZZ_CHECK(extras.userAgent == entry.userAgent);
        FUZZ_CHECK(extras.referrer == entry.referrer);
        FUZZ_CHECK(extras.headers == entry.headers);
        FUZZ_CHECK(extras.tvgId == cat::m3uAttribute(entry.attributes, u"tvg-id"));
        FUZZ_CHECK(extras.tvgShift == cat::m3uAttribute(entry.attributes, u"tvg-shift"));
    }
    return 0;
}
