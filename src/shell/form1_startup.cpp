// Start-up work that the window's first picture does not need: the player core is loaded
// once the window has painted, its library mapped off the window's thread meanwhile. What
// only start-up used is let go once the first list is in.
#include "shell/form1.h"

#include "playback/mpv_library.h"
#include "playback/player.h"
#include "shell/form4.h"
#include "update/form5.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <functional>
#include <utility>

namespace {

// Runs `then` the first time `watched` hides, then goes.
class HideWatch : public QObject {
public:
    HideWatch(QObject* watched, std::function<void()> then) : QObject(watched), then_(std::move(then))
    {
        watched->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && then_) {
            std::exchange(then_, nullptr)();
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

void Form1::loadPlayerMovieLater()
{
    movieWanted_ = true;
    if (firstPaintDone_)
        startLoadingCore();
}

void Form1::mainWindowPainted()
{
    if (firstPaintDone_)
        return;
    firstPaintDone_ = true;
    // After this paint has reached the screen: the loader's start costs the thread a moment.
    if (movieWanted_)
        QTimer::singleShot(0, this, &Form1::startLoadingCore);
}

void Form1::startLoadingCore()
{
    if (coreLoader_ || movieLoaded_ || unloaded_)
        return;
    // Mapping the player library and all it links takes longer than the rest of start-up;
    // the window stays live meanwhile. The core itself starts here, on this thread.
    coreLoader_.reset(QThread::create([] { vistrelo::playback::loadMpv(); }));
    connect(coreLoader_.get(), &QThread::finished, this, &Form1::loadPlayerMovie, Qt::QueuedConnection);
    coreLoader_->start();
}

void Form1::loadPlayerMovie()
{
    if (!movieWanted_ || movieLoaded_ || unloaded_)
        return;
    movieLoaded_ = true;
    // A channel chosen before the loader finished waits here for the library.
    ShockwaveFlash1->LoadMovie(0, QCoreApplication::applicationDirPath() + QStringLiteral("/player.conf"));
}

void Form1::waitForCoreLoader()
{
    if (coreLoader_)
        coreLoader_->wait();
}

void Form1::releaseWhenUpdateWindowHides()
{
    if (form5_)
        new HideWatch(form5_.get(), [this] { releaseStartupHoldings(); });
}

void Form1::releaseStartupHoldings()
{
    if (unloaded_)
        return;
    // Nothing shows the splash again: its picture, window and fonts go.
    form4_.reset();
}

void Form1::openFromLaterStart(const QString& playlist)
{
    if (unloaded_)
        return;
    if (isMinimized())
        setWindowState(windowState() & ~Qt::WindowMinimized);
    raise();
    activateWindow();
    if (!playlist.isEmpty())
        openPlaylist(playlist);
}
