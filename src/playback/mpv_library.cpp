#include "playback/mpv_library.h"

#include <QtGlobal>
#include <dlfcn.h>
#include <memory>
#include <string>

namespace vistrelo::playback {
namespace {

// The library's file name follows its API's major version (libmpv.so.2 for API 2.x).
std::string libraryName()
{
    return "libmpv.so." + std::to_string(MPV_CLIENT_API_VERSION >> 16);
}

template <typename Function>
bool take(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

std::unique_ptr<MpvLibrary> load()
{
    const std::string name = libraryName();
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        qWarning("Player: %s cannot be loaded: %s", name.c_str(), dlerror());
        return nullptr;
    }
    auto api = std::make_unique<MpvLibrary>();
    bool complete = true;
#define VISTRELO_MPV_TAKE(name) complete = complete && take(library, "mpv_" #name, api->name);
    VISTRELO_MPV_FUNCTIONS(VISTRELO_MPV_TAKE)
#undef VISTRELO_MPV_TAKE
    // Same major version, and at least the minor one built against.
    const unsigned long version = complete ? api->client_api_version() : 0;
    if (!complete || (version >> 16) != (MPV_CLIENT_API_VERSION >> 16) || version < MPV_CLIENT_API_VERSION) {
        qWarning("Player: %s is not the libmpv this program was built for", name.c_str());
        // Kept loaded: unloading a library that may have started threads is not safe.
        return nullptr;
    }
    return api;
}

}  // namespace

const MpvLibrary* loadMpv()
{
    // Never unloaded: cores live until the program's end and their threads run its code.
    static const std::unique_ptr<MpvLibrary> library = load();
    return library.get();
}

const MpvLibrary& mpv()
{
    const MpvLibrary* library = loadMpv();
    Q_ASSERT(library);
    return *library;
}

}  // namespace vistrelo::playback
