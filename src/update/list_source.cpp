#include "update/list_source.h"

#include "update/playlist_source.h"

namespace vistrelo::update {

bool otherSourceConfigured()
{
    return !readPlaylistSetting().isEmpty();
}

}  // namespace vistrelo::update
