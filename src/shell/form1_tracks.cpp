// The picture's own keys and the channel name its pictures are named after. The picture's
// menu and keys live with the player; the window hands it what only the window knows.
#include "catalogue/channel_names.h"
#include "catalogue/favourite_marks.h"
#include "channels/channel_list.h"
#include "playback/player.h"
#include "shell/form1.h"

#include <QApplication>
#include <QKeyEvent>

namespace {

// Keys that reach the window itself, where no control holds the focus (full screen, after
// the hidden search field gave it up): they are typed on the picture.
class PictureKeys : public QObject {
public:
    explicit PictureKeys(Form1& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != &window_ || event->type() != QEvent::KeyPress)
            return false;
        const QWidget* focus = QApplication::focusWidget();
        if (focus && focus != &window_)
            return false;
        return window_.pictureKey(*static_cast<const QKeyEvent*>(event));
    }

private:
    Form1& window_;
};

}  // namespace

void Form1::setUpTracks()
{
    ShockwaveFlash1->setChannelNameSource([this] {
        const vistrelo::channels::Channel& playing = channels_->playing();
        return playing.valid() ? vistrelo::catalogue::channelNameOf(playing.record[vistrelo::catalogue::Column::Name]).toString()
                               : QString();
    });
    installEventFilter(new PictureKeys(*this));
}
