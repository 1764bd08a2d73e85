// Start-up work that the window's first picture does not need: the player core is loaded
// once the window has painted, its library mapped off the window's thread meanwhile.
#include "shell/form1.h"

#include "playback/mpv_library.h"
#include "playback/player.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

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
