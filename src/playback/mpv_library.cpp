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
    const bool complete = take(library, "mpv_client_api_version", api->client_api_version)
                          && take(library, "mpv_create", api->create) && take(library, "mpv_initialize", api->initialize)
                          && take(library, "mpv_terminate_destroy", api->terminate_destroy)
                          && take(library, "mpv_set_option_string", api->set_option_string)
                          && take(library, "mpv_load_config_file", api->load_config_file)
                          && take(library, "mpv_command", api->command) && take(library, "mpv_command_ret", api->command_ret)
                          && take(library, "mpv_free", api->free)
                          && take(library, "mpv_free_node_contents", api->free_node_contents)
                          && take(library, "mpv_get_property", api->get_property)
                          && take(library, "mpv_get_property_string", api->get_property_string)
                          && take(library, "mpv_observe_property", api->observe_property)
                          && take(library, "mpv_set_wakeup_callback", api->set_wakeup_callback)
                          && take(library, "mpv_wait_event", api->wait_event)
                          && take(library, "mpv_render_context_create", api->render_context_create)
                          && take(library, "mpv_render_context_free", api->render_context_free)
                          && take(library, "mpv_render_context_render", api->render_context_render)
                          && take(library, "mpv_render_context_report_swap", api->render_context_report_swap)
                          && take(library, "mpv_render_context_set_update_callback",
                                  api->render_context_set_update_callback)
                          && take(library, "mpv_render_context_update", api->render_context_update);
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
