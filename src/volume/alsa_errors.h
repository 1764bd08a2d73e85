#pragma once

#ifdef __cplusplus
extern "C" {
#endif

/* Sends alsa-lib's error messages raised on the calling thread nowhere. */
void vistrelo_discard_alsa_errors_on_this_thread(void);

#ifdef __cplusplus
}
#endif
