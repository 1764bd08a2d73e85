/*
 * Builds an M3U playlist in memory. It writes a header line carrying guide attributes, then for
 * each entry an #EXTINF line, sometimes #EXTGRP or #EXTVLCOPT lines, and finally the stream
 * address. Every choice for entry n comes from mixed(n, salt), and pick indexes a table by that
 * value modulo the table's length. Because nothing depends on the total count, entry n is the same
 * in a list of any length. The one hash value is read at different shifts (r, r >> 8, r >> 16, r
 * >> 24), so that the fields of an entry vary separately.
 */
#include "big_list.h"

#include <cstdint>
#include <iterator>

namespace vistrelo::bench {
namespace {

// Words of channel names as the big lists have them, some outside ASCII; the search
// benchmark types some of them.
const char* const kWords[] = {"Sport", "News", "Caf\xC3\xA9", "T\xC3\xA9l\xC3\xA9", "M\xC3\xBAsica", "Kino", "Radio",
                              "Movies", "Kids", "Premi\xC3\xA8re", "Noticias", "Stra\xC3\x9F" "e", "Documentary",
                              "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",
                              "\xD0\x9C\xD1\x83\xD0\xB7\xD1\x8B\xD0\xBA\xD0\xB0", "Cuisine", "Canal", "Cinema",
                              "Comedy", "Nature", "History", "Travel", "Weather", "Anime", "Series", "Classics",
                              "Al Jazeera", "Euro", "World", "Family", "Country", "Jazz", "Retro"};
// The empty string adds no quality suffix to the title.
const char* const kQualities[] = {" (1080p)", " (720p)", " (576p) [Not 24/7]", " HD", " FHD", "",
                                  " (480p) [Geo-blocked]", " (360p)", " SD", " 4K"};
const char* const kCountryCodes[] = {"US", "GB", "FR", "DE", "IT", "ES", "BR", "IN", "TR", "RU", "UA", "PL", "NL",
                                     "uk", "US;CA", "MX", "AR", "JP", "KR", "GR", "PT", "SE", "CA", "AU", "xx"};
const char* const kLanguages[] = {"English", "French", "German", "Spanish", "Italian", "Portuguese", "Russian",
                                  "Turkish", "Arabic", "Greek"};
// The empty last group gives an entry an empty group-title.
const char* const kGroups[] = {"News", "Sports", "Movies", "Kids", "Music", "Documentary", "Entertainment",
                               "Religious", "Shop", "General", "Undefined", "Culture", "News;Sports",
                               "Lifestyle;Travel", "Animation", "Business", "Classic", "Comedy", "Cooking",
                               "Education", "Legislative", "Outdoor", "Science", "Series", "Weather", ""};
const char* const kProviderGroups[] = {"UK| ENTERTAINMENT", "UK| SPORTS", "FR| GENERALISTES", "DE| NACHRICHTEN",
                                       "US| NEWS", "ES| DEPORTES", "IT| CINEMA", "PT| INFANTIL", "AR| MBC",
                                       "VOD| MOVIES 2024"};
const char* const kProviderPrefixes[] = {"UK: ", "FR| ", "DE - ", "US: ", "ES: ", "IT| ", "PT: ", "AR: "};
const char* const kLongTails[] = {
    " | The regional broadcaster's live stream around the clock, with news on the hour",
    " - Programmation en direct, films, s\xC3\xA9ries et documentaires pour toute la famille",
};

// Takes the array by reference so that N is the array's own length; adding an entry to a table
// needs no count change. With N = 10 and r = 1234 it returns element 4.
template <typename T, std::size_t N>
const T& pick(const T (&values)[N], std::uint32_t r)
{
    return values[r % N];
}

// A fixed mix per entry, the same whatever the list's length.
std::uint32_t mixed(std::uint32_t i, std::uint32_t salt)
{
    // The same index under different salts gives unrelated values: salt 1 drives the fields, and
    // salts 2, 3 and 4 give the picon, logo and token ids.
    std::uint32_t x = i * 2654435761u + salt * 40503u + 0x9E3779B9u;
    x ^= x >> 16;
    x *= 0x7FEB352Du;
    x ^= x >> 15;
    x *= 0x846CA68Bu;
    x ^= x >> 16;
    return x;
}

QByteArray hexId(std::uint32_t value)
{
    // Writes the value in base-36 digits and pads it on the left with 'a' to at least seven
    // characters; a longer result is kept whole.
    return QByteArray::number(value, 36).rightJustified(7, 'a');
}

}  // namespace

QByteArray makeBigPlaylist(int entries)
{
    QByteArray bytes;
    // About 260 bytes per entry plus the header is an estimate made to avoid regrowth; the text
    // may still grow past it.
    bytes.reserve(qsizetype(entries) * 260 + 256);
    bytes += "#EXTM3U x-tvg-url=\"https://127.0.0.1:9/epg/guide.xml.gz,https://127.0.0.1:9/epg2/all.xml.gz\" "
             "url-tvg=\"https://127.0.0.1:9/epg/guide.xml.gz\" refresh=\"3600\"\n";
    for (int n = 0; n < entries; ++n) {
        const auto i = static_cast<std::uint32_t>(n);
        const std::uint32_t r = mixed(i, 1);
        const QByteArray number = QByteArray::number(n + 1);
        // Entries 3, 10, 17 and so on (i % 7 == 3) end their lines with CR LF, and the rest with
        // LF.
        const QByteArray eol = i % 7 == 3 ? "\r\n" : "\n";
        QByteArray title = QByteArray(pick(kWords, r)) + ' ' + pick(kWords, r >> 8) + ' ' + number;
        // r % 100 picks the shape: 0-24 a provider entry, 25-94 a free-list entry (from 75 on with
        // country, language and name attributes), and 95-99 a short entry.
        const std::uint32_t style = r % 100;
        QByteArray address;
        if (style < 25) {
            // A provider's: prefixed names, its own groups and picons, numbered streams.
            title = pick(kProviderPrefixes, r >> 12) + title + pick(kQualities, r >> 16);
            // Provider entries carry an empty tvg-id.
            bytes += "#EXTINF:-1 tvg-id=\"\" tvg-name=\"" + title + "\" tvg-logo=\"http://127.0.0.1:9/provider/picons/"
                     + hexId(mixed(i, 2)) + ".png\" group-title=\"" + pick(kProviderGroups, r >> 20) + "\","
                     + title + eol;
            address = "http://127.0.0.1:9/provider/live/viewer/s3cret/" + number + ".ts";
        } else if (style < 95) {
            title += pick(kQualities, r >> 16);
            if (r % 20 == 7)
                title += pick(kLongTails, r >> 5);
            const QByteArray country = pick(kCountryCodes, r >> 20);
            // The id joins the first word without spaces, the entry number and the lower-cased
            // first two letters of the country: "Al Jazeera", entry 12 and "US;CA" give
            // "AlJazeera12.us".
            const QByteArray id = QByteArray(pick(kWords, r)).replace(' ', "") + number + '.'
                                  + country.left(2).toLower();
            bytes += "#EXTINF:-1 tvg-id=\"" + id + '"';
            if (style >= 75) {
                // The free lists name the country and language too, and the name again.
                bytes += " tvg-name=\"" + title + "\" tvg-country=\"" + country + "\" tvg-language=\""
                         + pick(kLanguages, r >> 24) + '"';
            }
            bytes += " tvg-logo=\"https://127.0.0.1:9/imgur/" + hexId(mixed(i, 3)) + ".png\"";
            // r % 33 == 5 adds catch-up attributes, and r % 50 == 9 adds a shift of -1.
            if (r % 33 == 5)
                bytes += " catchup=\"default\" catchup-days=\"7\" catchup-source=\"?utc={utc}&lutc={lutc}\"";
            if (r % 50 == 9)
                bytes += " tvg-shift=\"-1\"";
            bytes += " group-title=\"" + QByteArray(pick(kGroups, r >> 24)) + "\"," + title + eol;
            // r % 9 chooses one of the servers live0 to live8. The word becomes lower case with
            // hyphens for spaces. When r % 4 == 0 the address ends in index.m3u8; otherwise it is
            // playlist.m3u8 with a token query.
            address = "https://127.0.0.1:9/live" + QByteArray::number(r % 9) + "/hls/"
                      + QByteArray(pick(kWords, r >> 8)).toLower().replace(' ', '-') + '_' + number
                      + (r % 4 == 0 ? "/index.m3u8" : "/playlist.m3u8?token=" + hexId(mixed(i, 4)));
        } else {
            // Short entries: a duration, the name, a group line.
            bytes += "#EXTINF:0," + title + eol + "#EXTGRP:" + pick(kGroups, r >> 24) + eol;
            // r % 5 chooses radio0 to radio4, and an odd r gives .mp3 where an even one gives
            // .aac.
            address = "http://127.0.0.1:9/radio" + QByteArray::number(r % 5) + "/stream" + number
                      + (r % 2 ? ".mp3" : ".aac");
        }
        // One entry in twenty (i % 20 == 11) has two #EXTVLCOPT header lines placed between its
        // #EXTINF line and its address.
        if (i % 20 == 11) {
            bytes += "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36" + eol;
            bytes += "#EXTVLCOPT:http-referrer=https://127.0.0.1:9/broadcaster/live/" + eol;
        }
        // One entry in a hundred (i % 100 == 42) carries percent-encoded request headers after a
        // '|' on the address itself.
        if (i % 100 == 42)
            address += "|User-Agent=VLC%2F3.0.18%20LibVLC%2F3.0.18&Referer=https%3A%2F%2F127.0.0.1%3A9%2F";
        // The address is always the last line of an entry.
        bytes += address + eol;
    }
    return bytes;
}

}  // namespace vistrelo::bench
