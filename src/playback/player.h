#pragma once

#include "playback/channel_watch.h"
#include "playback/reconnection.h"
#include "playback/stall_watch.h"
#include "playback/stream_information.h"
#include "playback/track_choice.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QWidget>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QPointer>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct mpv_handle;
struct mpv_event;
struct mpv_node;
struct mpv_event_property;
class QKeyEvent;
class QLabel;
class QMenu;
class VideoSurface;

// The player area of the main window. Keeps the surface the window talks to: load the
// player profile once, hand it a stream address through the variable "l", and hear of
// picture size changes through FSCommand.
//
// Owns one libmpv core and the surface it draws on. Without OpenGL (headless runs) there
// is no surface: streams still open, play and end, but no picture is drawn.
class Player : public QWidget {
    Q_OBJECT

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    // Starts a fresh core with the player profile at `path` (tuning options, one
    // `option=value` a line, see readPlayerProfile), or with the defaults when there is no
    // such file. `layer` is kept for the caller's sake.
    void LoadMovie(int layer, const QString& path);
    // "l" plays the stream at `value`, replacing the current one at once. Addresses that
    // are not network streams never reach the core; they show the unavailable notice.
    void SetVariable(const QString& name, const QString& value);
    // Stops the stream playing now, if any, without a notice.
    void Stop();
    // HTTP request headers for the stream the next "l" plays, and for that stream only (a
    // playlist entry's own user agent, referrer and further headers such as Origin or
    // Cookie). Values with control characters are dropped, and so are headers whose name is
    // not a plain HTTP token.
    void setNextStreamHeaders(const QString& userAgent, const QString& referrer,
                              const QList<QPair<QString, QString>>& headers = {});
    // What stands for the next stream where it is shown or remembered (the stream
    // information, the tracks chosen per channel): a provider's stream plays under an
    // address that holds the password. Without one, the address itself.
    void setNextStreamIdentity(const QString& shownAddress);

    // Observation
    bool noticeShown() const;
    // The channel dropped while playing and is being opened again; the notice says so.
    bool reconnecting() const { return reconnection_.active(); }
    bool isPlaying() const { return watch_.playing(); }
    // Addresses handed to the core since construction.
    int streamsRequested() const { return streamsRequested_; }
    // The core's idea of what it plays; empty when it plays nothing or does not run.
    QString streamPath() const;
    // The core's value of the property or option `name` as text; empty when it has none
    // or no core runs.
    QString coreProperty(const char* name) const;
    // Seconds into the current stream; negative when nothing plays.
    double playbackTime() const;
    // The picture size of the current stream; empty when it has no picture yet.
    QSize pictureSize() const { return pictureSize_; }
    // Frames drawn by the core into this widget.
    quint64 framesRendered() const;
    bool canRender() const;
    // The current picture drawn afresh; null without a surface.
    QImage picture() const;

    // Tracks, picture shape and deinterlacing of the stream playing, as the picture's menu
    // (picture_menu.cpp) and keys offer them.
    std::vector<vistrelo::playback::Track> tracks() const { return tracks_; }
    // Plays track `id` of `type`; for subtitles 0 turns them off. The choice is remembered
    // for the channel, by language, and named on the picture.
    void selectTrack(vistrelo::playback::TrackType type, qint64 id);
    // The next audio track, or the next subtitles (with "off" after the last).
    void cycleTracks(vistrelo::playback::TrackType type);
    vistrelo::playback::Aspect aspect() const { return aspect_; }
    void setAspect(vistrelo::playback::Aspect aspect);
    vistrelo::playback::Deinterlace deinterlace() const { return deinterlace_; }
    void setDeinterlace(vistrelo::playback::Deinterlace mode);
    // Writes the stream's own current frame, at its own size, to
    // $XDG_PICTURES_DIR/Vistrelo/, named after the channel and the time; the file's path, or
    // empty when there is no picture to take.
    QString takePicture();
    vistrelo::playback::StreamInformation streamInformation() const;
    // Where the name of the channel playing comes from, for the pictures taken.
    void setChannelNameSource(std::function<QString()> source) { channelName_ = std::move(source); }
    // A, S and Shift+S typed on the picture; false for any other key.
    bool pictureKey(const QKeyEvent& event);
    // Shows `text` over the picture for two seconds (as the tracks' notes).
    void showNote(const QString& text);
    // The note last shown on the picture.
    QString note() const { return note_; }
    // The stream plays, but its picture was refused for its size.
    bool pictureTooLarge() const { return pictureTooLarge_; }
    // The picture's context menu, made afresh from the stream playing.
    QMenu* pictureMenu();
    void showStreamInformation();

signals:
    void FSCommand(const QString& command, const QString& args);
    // The requested stream began to play.
    void playbackStarted();
    // isPlaying(), noticeShown() or pictureSize() may have changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct CoreDeleter {
        void operator()(mpv_handle* core) const;
    };
    struct ObservedProperty;
    static const ObservedProperty kObservedProperties[];

    bool startCore();
    void applyProfile(mpv_handle* core) const;
    void makeSurface();
    void stopCore();
    bool loadStream(const QByteArray& address);
    bool loadStreamWithOptions(const QByteArray& address, mpv_node* result);
    void stopStream();
    void streamLost(bool wasPlaying);
    void checkStall();
    void streamStalled();
    void retryStream();
    void cancelReconnection();

    static void wakeUp(void* player);
    void drainEvents();
    void handleEvent(const mpv_event& event);
    void reloadForPicture();

    void onPictureWidth(const mpv_event_property& property);
    void onPictureHeight(const mpv_event_property& property);
    void onSeekable(const mpv_event_property& property);
    void onPartiallySeekable(const mpv_event_property& property);
    void onTrackList(const mpv_event_property& property);
    void onInterlaced(const mpv_event_property& property);
    void onPosition(const mpv_event& event);
    void logMessage(const mpv_event& event);
    QByteArray trackOptions(const QByteArray& address);
    void applyAspect();
    void applyDeinterlace();
    void pictureSizeMayHaveChanged();
    void showWatchState();

    QString profilePath_;
    QByteArray address_;
    // What address_ is shown and remembered as (setNextStreamIdentity); empty: address_.
    QByteArray identity_;
    QByteArray nextIdentity_;
    // Per-stream options for loadfile ("user-agent=...,referrer=..."): those asked for the
    // next stream, and those of the current one, which a reload keeps.
    QByteArray nextStreamOptions_;
    QByteArray streamOptions_;
    vistrelo::playback::ChannelWatch watch_;
    vistrelo::playback::Reconnection reconnection_;
    QTimer reconnectTimer_;
    vistrelo::playback::StallWatch stallWatch_;
    QTimer stallTimer_;
    QLabel* notice_ = nullptr;
    int streamsRequested_ = 0;
    bool seekable_ = false;
    bool partiallySeekable_ = false;
    qint64 pictureWidth_ = 0;
    qint64 pictureHeight_ = 0;
    QSize pictureSize_;
    std::atomic<bool> drainQueued_{false};

    std::vector<vistrelo::playback::Track> tracks_;
    vistrelo::playback::PreferredLanguages preferred_;
    vistrelo::playback::TrackChoice choice_;  // for the channel playing
    vistrelo::playback::Aspect aspect_ = vistrelo::playback::Aspect::Auto;
    vistrelo::playback::Deinterlace deinterlace_ = vistrelo::playback::Deinterlace::Auto;
    bool streamInterlaced_ = false;
    bool pictureTooLarge_ = false;
    // The stream is played for its sound only: its picture was refused.
    bool withoutPicture_ = false;
    qint64 entry_ = 0;  // the core's playlist entry of the stream asked for last
    std::function<QString()> channelName_;
    QString note_;
    QByteArray profileAspect_;
    QByteArray profilePanscan_;
    QMenu* menu_ = nullptr;
    QPointer<QWidget> information_;

    // Teardown order (~Player): the surface with its render context first (it goes with
    // the widget that holds it), then the core.
    VideoSurface* surface_ = nullptr;
    QWidget* surfaceHolder_ = nullptr;
    bool surfaceTried_ = false;
    std::unique_ptr<mpv_handle, CoreDeleter> core_;
};
