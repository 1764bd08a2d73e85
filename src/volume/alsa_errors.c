/* In C: alsa-lib's header declares snd_lib_error_set_local outside its extern "C" block. */
#include <alsa/asoundlib.h>

#include "volume/alsa_errors.h"

static void discard_error(const char* file, int line, const char* function, int err, const char* fmt, va_list arg)
{
    (void)file;
    (void)line;
    (void)function;
    (void)err;
    (void)fmt;
    (void)arg;
}

void vistrelo_discard_alsa_errors_on_this_thread(void)
{
    snd_lib_error_set_local(discard_error);
}
