/*
 * True when a provider is active or the playlist setting holds text.
 */
#include "update/list_source.h"

#include "provider/provider_source.h"
#include "update/playlist_source.h"

namespace vistrelo::update {

bool otherSourceConfigured()
{
    return provider::providerIsActive() || !readPlaylistSetting().isEmpty();
}

}  // namespace vistrelo::update
