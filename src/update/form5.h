#pragma once

#include "update/image_box.h"

#include <QUrl>
#include <QWidget>
#include <memory>

class CatalogueHost;
class QLabel;
class QTimer;

namespace vistrelo::update {
class ListDownload;
}
namespace vistrelo::provider {
class ProviderLoad;
struct LoadResult;
struct SavedLogin;
}

// The "Updating Vistrelo" window: fetches the catalogue and has the main window list it.
class Form5 : public QWidget {
    Q_OBJECT

public:
    explicit Form5(CatalogueHost& host, QWidget* parent = nullptr);
    ~Form5() override;

    void Form_Load();
    // The program ends before the list arrived: no fetch, no listing, no hiding later.
    void cancelUpdate();
    // Shows the window and reads the list again at once, for a playlist the user opened
    // (or the list service chosen again): the main window loads it as a first load.
    void updateAgain();

    // Cuts the animated GIF `xFile` (working folder) into one element of `xImgArray` per
    // frame, with the frame's delay in its Tag, and starts AnimationTimer on frame 0.
    void LoadAniGif(const QString& xFile, ImageBoxArray& xImgArray);

    // Event handlers, public so that tests can drive them tick by tick.
    void Timer1_Timer();
    void Timer2_Timer();
    void AnimationTimer_Timer();

    // The fetch behind Timer1; tests shorten its limits.
    vistrelo::update::ListDownload& listDownload() { return *Inet1; }
    // The TV provider's load, under the same limits as Inet1.
    vistrelo::provider::ProviderLoad& providerLoad() { return *providerLoad_; }

    QLabel* Label1 = nullptr;
    ImageBoxArray AnimatedGIF;
    QTimer* AnimationTimer = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

    // The element shown last and the highest element index, set by LoadAniGif.
    qint32 curFrame = 0;
    qint32 lastFrame = 0;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void listArrived(const QByteArray& answer);
    void catalogueArrived(const QByteArray& catalogue);
    void fetchList();
    // The provider as the source (form5_provider.cpp): the password from memory, the secret
    // store, the user's file or the user, then the load.
    void fetchFromProvider(quint64 generation);
    void withPassword(quint64 generation, const vistrelo::provider::SavedLogin& saved, const QString& password);
    void providerLoaded(const vistrelo::provider::LoadResult& result);
    bool loadFrame(const QByteArray& header, const QByteArray& body, int k, ImageBoxArray& xImgArray);
    bool loadStill(const QByteArray& bytes, ImageBoxArray& xImgArray);
    void setAnimationInterval(int ms);

    CatalogueHost& host_;
    std::unique_ptr<vistrelo::update::ListDownload> Inet1;
    std::unique_ptr<vistrelo::provider::ProviderLoad> providerLoad_;
    // What the provider's load said (the account's state, or why it failed): the notice
    // shown in place of the list's own.
    QString sourceNotice_;
    // The fetch running now, and whether it reads the user's playlist; an answer of an
    // earlier one is dropped.
    quint64 fetchGeneration_ = 0;
    quint64 downloadGeneration_ = 0;
    bool fromPlaylist_ = false;
    // Where that playlist is: its relative addresses resolve against it.
    QUrl playlistLocation_;
    // The answer the download accepted last, as catalogue text.
    QByteArray checkedAnswer_;
    // The guide addresses of the playlist converted last.
    QString guideAddresses_;
    // The playlist converted last held more entries than a list keeps.
    bool conversionCapped_ = false;
    bool newList_ = false;
    // The animation was running when the window hid, and goes on when it shows again.
    bool animationPaused_ = false;
};
