#pragma once

// What the update window needs of the main window once the file is written.
class CatalogueHost {
public:
    virtual ~CatalogueHost() = default;
    virtual void loadChannelsFromFile() = 0;
    virtual void loadChannels(bool& showFavorites) = 0;
};
