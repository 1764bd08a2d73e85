#pragma once

#include <mpv/client.h>
#include <mpv/render_gl.h>

namespace vistrelo::playback {

// libmpv's entry points, taken from the library when the first player core starts rather
// than when the program does: libmpv brings some two hundred libraries with it, and the
// start-up would wait for all of them before the first window could show.
struct MpvLibrary {
    decltype(&::mpv_client_api_version) client_api_version;
    decltype(&::mpv_create) create;
    decltype(&::mpv_initialize) initialize;
    decltype(&::mpv_terminate_destroy) terminate_destroy;
    decltype(&::mpv_set_option_string) set_option_string;
    decltype(&::mpv_load_config_file) load_config_file;
    decltype(&::mpv_command) command;
    decltype(&::mpv_command_ret) command_ret;
    decltype(&::mpv_free) free;
    decltype(&::mpv_free_node_contents) free_node_contents;
    decltype(&::mpv_get_property) get_property;
    decltype(&::mpv_get_property_string) get_property_string;
    decltype(&::mpv_observe_property) observe_property;
    decltype(&::mpv_set_wakeup_callback) set_wakeup_callback;
    decltype(&::mpv_wait_event) wait_event;
    decltype(&::mpv_render_context_create) render_context_create;
    decltype(&::mpv_render_context_free) render_context_free;
    decltype(&::mpv_render_context_render) render_context_render;
    decltype(&::mpv_render_context_report_swap) render_context_report_swap;
    decltype(&::mpv_render_context_set_update_callback) render_context_set_update_callback;
    decltype(&::mpv_render_context_update) render_context_update;
};

// Loads libmpv on the first call and keeps it for the rest of the program; nullptr (with
// a warning, once) when it cannot be loaded or speaks an older API than the one built for.
const MpvLibrary* loadMpv();

// The loaded library; only for code that holds a core, which implies it was loaded.
const MpvLibrary& mpv();

}  // namespace vistrelo::playback
