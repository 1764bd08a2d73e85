#pragma once

#include "guide/channel_match.h"
#include "guide/guide.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace vistrelo::guide {

class InfoBanner;

// The guide as the main window shows it: the info banner over the picture (Ctrl+I shows
// it again) and the now/next text of channel tool tips.
class GuidePresenter : public QObject {
    Q_OBJECT

public:
    // `picture` is the player widget the banner lies over; both belong to `window`.
    GuidePresenter(QWidget* window, QWidget* picture);
    ~GuidePresenter() override;

    Guide& guide() { return guide_; }
    InfoBanner* banner() const { return banner_; }

    void setChannels(const QList<ChannelKey>& channels) { guide_.setChannels(channels); }
    // The banner for a channel switch: `number` is the channel's number in the list.
    void showChannel(int number, const ChannelKey& channel);
    // Shows the banner of the last channel again.
    void showAgain();
    // "Now ..." and "Next ..." lines for a channel's tool tip, each elided to about
    // kToolTipChars average characters; empty without a guide.
    QString toolTip(const ChannelKey& channel) const;
    static constexpr int kToolTipChars = 80;

signals:
    // Tool tips should be asked for again: new programmes, or a minute has passed.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Guide guide_;
    QPointer<QWidget> picture_;
    InfoBanner* banner_ = nullptr;
    QTimer minute_;
    int lastNumber_ = 0;
    ChannelKey lastChannel_;
};

}  // namespace vistrelo::guide
