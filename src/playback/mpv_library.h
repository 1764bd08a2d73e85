#pragma once

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace vistrelo::playback {

// libmpv's entry points, taken from the library when the first player core starts rather
// than when the program does: libmpv brings some two hundred libraries with it, and the
// start-up would wait for all of them before the first window could show.
// Every entry point the player uses, named without the "mpv_" prefix.
#define VISTRELO_MPV_FUNCTIONS(X)                                                             \
    X(client_api_version) X(create) X(initialize) X(terminate_destroy) X(set_option_string)  \
    X(error_string) X(command) X(command_ret) X(command_node) X(free) X(free_node_contents)               \
    X(get_property) X(get_property_async) X(get_property_string) X(observe_property) X(set_wakeup_callback)         \
    X(wait_event) X(render_context_create) X(render_context_free) X(render_context_render)    \
    X(render_context_report_swap) X(render_context_set_update_callback) X(render_context_update)     \
    X(request_log_messages) X(set_property_string)

struct MpvLibrary {
#define VISTRELO_MPV_MEMBER(name) decltype(&::mpv_##name) name;
    VISTRELO_MPV_FUNCTIONS(VISTRELO_MPV_MEMBER)
#undef VISTRELO_MPV_MEMBER
};

// Loads libmpv on the first call and keeps it for the rest of the program; nullptr (with
// a warning, once) when it cannot be loaded or speaks an older API than the one built for.
const MpvLibrary* loadMpv();

// The loaded library; only for code that holds a core, which implies it was loaded.
const MpvLibrary& mpv();

}  // namespace vistrelo::playback
