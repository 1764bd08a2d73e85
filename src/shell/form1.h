#pragma once

#include "catalogue/channel_tables.h"
#include "channels/channel_list.h"
#include "catalogue/favourite_marks.h"
#include "support/twips.h"
#include "update/catalogue_host.h"
#include "volume/master_volume.h"
#include "window/form_layout.h"
#include "window/window_fields.h"

#include <QScrollBar>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>

class Form4;
class Form5;
class Player;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QThread;
class QTimer;
class lumoButtons_H;
class QDBusConnection;

namespace vistrelo {
class ChannelLogos;
class ChannelKeyboard;
class DesktopLink;
class SearchPanel;
}

namespace vistrelo::guide {
class GuidePresenter;
struct ChannelKey;
}  // namespace vistrelo::guide

namespace vistrelo::window {
class KeyboardHook;
class ScreenModes;
class TopLevelWindow;
class WheelHook;
class WindowLayout;
}  // namespace vistrelo::window

// The catalogue's scroll bar; its Tag holds the view row of the channel played last.
class TaggedScrollBar : public QScrollBar {
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;
    QString Tag;

protected:
    // Wheel messages belong to the window, which pages the list by seven rows.
    void wheelEvent(QWheelEvent* event) override;
};

// The main window: player area on the left, channel list, country filter and volume on the right.
class Form1 : public QWidget, public CatalogueHost {
    Q_OBJECT

    // First: the counts below refer to it.
    std::unique_ptr<vistrelo::channels::ChannelList> channels_;

public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: splash, recorded sizes, hooks, country box, player, disabled buttons, Timer7.
    void Form_Load();
    // Shutdown: writes the whole catalogue back and removes the hooks. Before the first
    // catalogue was loaded there is nothing to write back: the update is cancelled instead.
    void Form_Unload();
    // Start-up's first step: shows the splash window and has it painted on screen before
    // the rest of start-up keeps the thread busy.
    void showSplash();
    // The window was closed and the shutdown sequence has run.
    bool isUnloaded() const { return unloaded_; }

    // Catalogue
    void loadChannelsFromFile() override;
    void loadChannels(bool showFavorites) override;
    void saveToFile();
    QString listNotice() const override;
    void startNewList() override;
    void listLoaded() override;

    // Favourites and the channel played last (form1_favourites.cpp). The menu of channel
    // button `Index`: "Add to favourites" or "Remove from favourites", then the catalogue
    // column's own entries.
    QMenu* channelMenu(int Index);
    // Ctrl+D: marks the channel playing, or unmarks it.
    void toggleFavouritePlaying();

    // The user's own playlist (form1_playlist.cpp): `source` is an http/https address or a
    // file. It is remembered in the settings and read at once in place of the list service;
    // false, with a message, when it names neither.
    bool openPlaylist(const QString& source);
    // Forgets the playlist and reads the list service again.
    void useListService();
    // A later start of the program handed its playlist over (empty for none): the window
    // comes forward and opens it.
    void openFromLaterStart(const QString& playlist);
    // The catalogue column's context menu: "Open playlist…", "Open playlist address…",
    // "Use the list service", the provider's entries; the source in use is checked.
    QMenu* catalogueMenu();

    // A TV provider as the source (form1_provider.cpp). "Add provider…" opens the dialog;
    // once saved the provider's list is read at once. `useProvider` makes the saved one the
    // source again; `removeProvider` forgets it, its password included, for the list service.
    void addProvider();
    void useProvider();
    void removeProvider();

    // Window layout and modes. The keyboard hook calls escaped and the wheel hook MouseWheel.
    void moveThem(float x, float y);
    void setSize();
    void autoHide();
    void escaped();
    // Puts back the window's size and position of the last run ([Window] Geometry); start-up
    // calls it once the window is laid out and shown.
    void restoreWindowGeometry();
    // A double-click on the picture, or F typed on it: into full screen, or out of it.
    void toggleFullScreen();
    // A key typed on the picture (it or the window holds the focus): F for full screen,
    // else the player's own keys. False for a key neither takes.
    bool pictureKey(const QKeyEvent& event);
    void MouseWheel(int MouseKeys, int Rotation, int Xpos, int Ypos);
    // The layout and mode fields (w1, h1, skipMove, compactView, inFullScreen, savedRect...);
    // only the window model changes them.
    const vistrelo::window::WindowFields& windowFields() const { return fields_; }
    // Where the controls are, in twips.
    const vistrelo::window::FormLayout& twips() const { return twips_; }
    vistrelo::window::TopLevelWindow& topLevel() const { return *topLevel_; }
    const vistrelo::window::KeyboardHook& keyboardHook() const { return *keyboardHook_; }

    // Volume
    void refreshVol();
    // Puts `mixer` behind the volume panel instead of the system's ALSA mixer.
    void setVolumeMixer(std::shared_ptr<vistrelo::volume::Mixer> mixer);

    // Records of the country chosen, and rows listed: the channel list's own counts.
    const int& cntMaster;
    const int& cnt;

    // Controls, by their design names.
    Player* ShockwaveFlash1 = nullptr;
    QFrame* Frame1 = nullptr;
    lumoButtons_H* Command1 = nullptr;
    std::array<lumoButtons_H*, 3> lumoButtons_H7{};
    std::array<QLabel*, 7> Label1{};
    std::array<lumoButtons_H*, 7> lumoButtons_H1{};
    TaggedScrollBar* VScroll1 = nullptr;
    QLabel* Label8 = nullptr;
    QComboBox* Combo1 = nullptr;
    lumoButtons_H* lumoButtons_H8 = nullptr;
    // The star: shows the favourites alone while checked.
    lumoButtons_H* lumoButtons_H9 = nullptr;
    QLabel* ver = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    std::array<lumoButtons_H*, 2> lumoButtons_H2{};
    QTimer* Timer3 = nullptr;
    QTimer* Timer7 = nullptr;
    QTimer* Timer8 = nullptr;

    // Media controls and the screen saver on `bus`; Form_Load uses the session bus unless
    // this was called before it. Null after the unload.
    void connectDesktop(const QDBusConnection& bus);
    vistrelo::DesktopLink* desktopLink() const { return desktop_.get(); }
    // The channel logos on the buttons, in the banner and for the desktop (form1_logos.cpp).
    vistrelo::ChannelLogos& channelLogos() const { return *logos_; }

    Form4* splash() const { return form4_.get(); }
    Form5* updateWindow() const { return form5_.get(); }

    // The channel list: the catalogue as loaded, the rows shown and the channel playing.
    vistrelo::channels::ChannelList& channels() const { return *channels_; }
    const vistrelo::catalogue::MasterTable& masterTable() const { return channels_->master(); }
    // The programme guide: the banner over the picture and the channel tool tips.
    vistrelo::guide::GuidePresenter& guidePresenter() const { return *guide_; }
    const vistrelo::catalogue::ViewTable& viewTable() const { return channels_->view(); }
    // The rows were rebuilt (a search): shows them from `firstRow` with the number of the
    // channel playing lit.
    void showListFrom(int firstRow);
    // Writes the channel played last now if its write is still waiting.
    void writePendingLastChannel();
    // The catalogue's search field and the channel list's keyboard (form1_search.cpp,
    // form1_keys.cpp).
    vistrelo::SearchPanel& search() const { return *search_; }
    vistrelo::ChannelKeyboard& channelKeyboard() const { return *keyboard_; }

signals:
    // The shutdown sequence has run: the catalogue is written back and the hooks are off.
    // The program ends here; nothing after it may matter.
    void unloaded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void Timer7_Timer();
    void VScroll1_Change();
    void highlightPlaying();
    // Points the scroll bar's Tag at the lit row and colours the numbers.
    void showPlaying();
    // Every start of a channel ends here: the player, the lit row, the saved last channel,
    // the desktop and the guide banner follow it.
    void channelStarted(const vistrelo::channels::Channel& channel, vistrelo::channels::Reveal reveal);
    void reveal(int viewRow, vistrelo::channels::Reveal how);
    void lumoButtons_H1_Click(int Index);
    void lumoButtons_H8_Click();
    void lumoButtons_H2_Click(int Index);
    void lumoButtons_H7_Click(int Index);
    void Command1_Click();
    void Timer3_Timer();
    void Timer8_Timer();
    void ShockwaveFlash1_FSCommand(const QString& command, const QString& args);

    void readListAgain();
    QMenu* catalogueMenu_ = nullptr;

    void installInputHooks();
    void removeKeyboardHook();
    void removeWheelHook();

    // Window layout, screen modes and input hooks (form1_window.cpp).
    void setUpWindow();
    void Form_Resize();
    void Form_MouseMove();
    void Frame1_MouseMove();
    void applyTwipsLayout();
    // Keeps the window's size and position for the next run; the shutdown calls it.
    void keepWindowGeometry();
    vistrelo::window::WindowFields fields_;
    vistrelo::window::FormLayout twips_ = vistrelo::window::FormLayout::design();
    std::unique_ptr<vistrelo::window::TopLevelWindow> topLevel_;
    std::unique_ptr<vistrelo::window::WindowLayout> layout_;
    std::unique_ptr<vistrelo::window::ScreenModes> modes_;
    std::unique_ptr<vistrelo::window::KeyboardHook> keyboardHook_;
    std::unique_ptr<vistrelo::window::WheelHook> wheelHook_;

    std::unique_ptr<Form4> form4_;
    std::unique_ptr<Form5> form5_;
    bool unloaded_ = false;
    // A catalogue (or the debug list in its place) has been loaded into the master table.
    bool catalogueLoaded_ = false;

    // Favourites and the channel played last (form1_favourites.cpp).
    void setUpFavourites();
    void placeFavouritesButton();
    void lumoButtons_H9_Click();
    void favouritesViewShown(bool showFavorites);
    void applyFavouriteMarks();
    void setFavourite(const vistrelo::catalogue::ChannelIdentity& channel, bool favourite);
    std::optional<bool> isFavouriteChannel(const vistrelo::catalogue::ChannelIdentity& channel) const;
    void writeLastChannelNow();
    // The small star at the right edge of each channel button that shows a favourite.
    void markFavouriteButtons();
    std::array<QLabel*, 7> favouriteStars_{};
    std::optional<vistrelo::catalogue::FavouriteMarks> marks_;  // read on the first load
    // The channel played last is written once zapping stops, and at the latest on closing.
    QTimer* lastChannelWrite_ = nullptr;
    bool resumePending_ = true;
    QMenu* channelMenu_ = nullptr;

    // Programme guide (form1_guide.cpp).
    void setUpGuide();
    vistrelo::guide::ChannelKey guideChannel(int position) const;
    static vistrelo::guide::ChannelKey guideChannel(const vistrelo::catalogue::CatalogueRow& record);
    void guideChannelsLoaded();
    void refreshGuideTips();
    void showGuideBanner(const vistrelo::channels::Channel& channel, int viewRow);
    std::unique_ptr<vistrelo::guide::GuidePresenter> guide_;

    // Channel logos (form1_logos.cpp).
    void setUpLogos();
    // The banner's logo is that of the channel playing, or none.
    void showBannerLogo();
    std::unique_ptr<vistrelo::ChannelLogos> logos_;

    // Volume: the mixer work runs off the window's thread; made on first use.
    vistrelo::volume::MasterVolume& masterVolume();
    std::unique_ptr<vistrelo::volume::MasterVolume> masterVolume_;

    // The player core, loaded once the window has painted (form1_startup.cpp).
    void loadPlayerMovieLater();
    void mainWindowPainted();
    void startLoadingCore();
    void loadPlayerMovie();
    void waitForCoreLoader();
    void releaseWhenUpdateWindowHides();
    void releaseStartupHoldings();
    bool movieWanted_ = false;
    bool movieLoaded_ = false;
    bool firstPaintDone_ = false;
    std::unique_ptr<QThread> coreLoader_;

    // Media controls and the screen saver (desktop_link.cpp).
    std::unique_ptr<vistrelo::DesktopLink> desktop_;

    // Search and keyboard.
    void setUpKeyboard();
    // The picture's keys where the window holds the focus, and the name of its pictures
    // (form1_tracks.cpp).
    void setUpTracks();
    // Last: they go first, while everything they look at is still there.
    std::unique_ptr<vistrelo::SearchPanel> search_;
    std::unique_ptr<vistrelo::ChannelKeyboard> keyboard_;
};
