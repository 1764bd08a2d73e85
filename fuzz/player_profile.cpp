// The player profile reader on raw file bytes: nothing off the allow-list passes, every line
// is either handed on, refused or skipped, and what passes reads back the same.
#include "fuzz_support.h"
#include "playback/player_profile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace pb = vistrelo::playback;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const pb::PlayerProfile profile = pb::readPlayerProfile(bytes);
    const QList<QByteArray>& allowed = pb::allowedProfileOptions();
    const int lines = int(bytes.count('\n')) + 1;

    int previous = 0;
    for (const pb::ProfileOption& option : profile.options) {
        FUZZ_CHECK(std::binary_search(allowed.begin(), allowed.end(), option.name));
        FUZZ_CHECK(option.line > previous && option.line <= lines);
        FUZZ_CHECK(!option.value.contains('\n'));
        previous = option.line;
    }
    for (const pb::ProfileRefusal& refusal : profile.refused) {
        FUZZ_CHECK(refusal.line >= 1 && refusal.line <= lines);
        FUZZ_CHECK(!refusal.reason.isEmpty());
    }
    FUZZ_CHECK(profile.options.size() + profile.refused.size() <= lines);

    // The options handed on, written out again, read back as the same options. A value with
    // a quote in it came unquoted, so it holds no "#" and needs no quotes.
    QByteArray written;
    for (const pb::ProfileOption& option : profile.options) {
        if (option.value.contains('"'))
            written += option.name + "=" + option.value + "\n";
        else
            written += option.name + "=\"" + option.value + "\"\n";
    }
    const pb::PlayerProfile again = pb::readPlayerProfile(written);
    if (!again.refused.isEmpty() || again.options.size() != profile.options.size())
        vistrelo::fuzz::fail("the options handed on do not read back", QString::fromUtf8(written));
    for (qsizetype i = 0; i < again.options.size(); ++i) {
        if (again.options[i].name != profile.options[i].name || again.options[i].value != profile.options[i].value)
            vistrelo::fuzz::fail("an option reads back changed", QString::fromUtf8(written));
    }
    return 0;
}
