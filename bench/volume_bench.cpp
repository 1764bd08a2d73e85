// Times the volume panel's mixer work on this machine's ALSA mixer: one read-out refresh
// (lookup + read), one write of the level it already has, and a lookup of a device that
// does not exist. Run it in a desktop session, or with ALSA_CONFIG_PATH / PULSE_SERVER
// pointing at a test server.
#include "volume/alsa_mixer.h"
#include "volume/volume_control.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

using namespace vistrelo::volume;

namespace {

void report(const char* what, int runs, const std::function<void()>& step)
{
    std::vector<double> ms;
    ms.reserve(runs);
    const std::clock_t cpuStart = std::clock();
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        step();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    const double cpuMs = 1000.0 * static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC / runs;
    std::sort(ms.begin(), ms.end());
    std::printf("%-30s runs %4d  median %7.3f ms  p95 %7.3f ms  max %7.3f ms  cpu %6.3f ms\n", what, runs,
                ms[ms.size() / 2], ms[ms.size() * 95 / 100], ms.back(), cpuMs);
}

}  // namespace

int main()
{
    AlsaMixer::silenceErrorsOnThisThread();
    AlsaMixer mixer;
    volumeControl control(mixer);
    const qint16 level = control.getMasterVolume();
    std::printf("default/Master: %s, level %d %%\n", control.volumeCtl.found ? "found" : "not found", level);

    report("refresh (lookup + read)", 200, [&] { control.getMasterVolume(); });
    if (control.volumeCtl.found)
        report("write of the current level", 100, [&] { control.setMasterVolume(control.getMasterVolume()); });

    AlsaMixer missing("vistrelo_no_such_device");
    volumeControl none(missing);
    report("refresh on a missing device", 200, [&] { none.getMasterVolume(); });
    return 0;
}
