// Writes to standard output the catalogue file that the big playlist of big_list.h
// converts to, as the update window stores it: for the whole-program benchmarks, which
// start the program with a list of that size saved and served.
//
//   big_catalogue ENTRIES
#include "big_list.h"
#include "catalogue/catalogue_file.h"
#include "catalogue/m3u_playlist.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const int entries = argc > 1 ? std::max(1, std::atoi(argv[1])) : 0;
    if (entries == 0) {
        std::fprintf(stderr, "usage: big_catalogue ENTRIES\n");
        return 2;
    }
    namespace cat = vistrelo::catalogue;
    const QByteArray line = cat::encodeCatalogueLine(cat::convertM3u(vistrelo::bench::makeBigPlaylist(entries)));
    return std::fwrite(line.constData(), 1, std::size_t(line.size()), stdout) == std::size_t(line.size()) ? 0 : 1;
}
