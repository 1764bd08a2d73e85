#pragma once

#include <QString>

// What the update window needs of the main window once the file is written.
class CatalogueHost {
public:
    virtual ~CatalogueHost() = default;
    virtual void loadChannelsFromFile() = 0;
    virtual void loadChannels(bool showFavorites) = 0;
    // What the last load has to say about the list (that it shows only part of it); empty
    // when nothing.
    virtual QString listNotice() const { return {}; }
    // The next load is the first of a new list (another playlist): countries are collected afresh.
    virtual void startNewList() {}
    // The update has loaded the list and shown it from the top.
    virtual void listLoaded() {}
};
