// The update window's progress animation: the animated GIF cut into image boxes, one per
// frame, and the timer that shows them in turn.
#include "support/messages.h"
#include "update/form5.h"
#include "update/gif_splitter.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTimer>

namespace upd = vistrelo::update;

namespace {

const QString kScratchFile = QStringLiteral("tmp.gif");
// The animation is a few kilobytes; anything far larger is not one, and is not read whole.
constexpr qint64 kMaxGifBytes = 32 * 1024 * 1024;
// Every frame is decoded on a canvas of the whole picture's size, which a file of a few
// bytes can declare 65,535 pixels wide: no progress animation needs a canvas over 16 MiB.
constexpr int kMaxCanvasMegabytes = 16;
// Frame offsets are placed at this many twips per pixel.
constexpr int kTwipsPerFramePixel = 15;

void showFileError()
{
    vistrelo::showMessage(QStringLiteral("File not found."), vistrelo::MessageIcon::Warning,
                          QStringLiteral("File Error"));
}

// Qt draws a GIF frame on a canvas of the whole picture; an image box holds only the
// frame's own rectangle, since the box itself is placed by the frame's offset.
QImage decodeFrame(QImageReader& reader, const std::optional<QRect>& frame)
{
    reader.setFormat("gif");
    reader.setDecideFormatFromContent(false);
    reader.setAllocationLimit(kMaxCanvasMegabytes);
    QImage image = reader.read();
    if (image.isNull() || !frame)
        return image;
    const QRect inside = frame->intersected(image.rect());
    return inside.isEmpty() ? image : image.copy(inside);
}

}  // namespace

void Form5::LoadAniGif(const QString& xFile, ImageBoxArray& xImgArray)
{
    const QFileInfo info(xFile);
    if (xFile.isEmpty() || !info.exists() || info.isDir()) {
        showFileError();
        return;
    }
    // Off until the array is whole again, so a tick never sees it half built.
    AnimationTimer->stop();
    animationPaused_ = false;
    const int count = xImgArray.Count();
    for (int i = 1; i < count; ++i)
        xImgArray.Unload(i);

    QFile file(xFile);
    if (info.size() > kMaxGifBytes || !file.open(QIODevice::ReadOnly)) {
        showFileError();
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        showFileError();
        return;
    }
    file.close();

    if (const std::optional<upd::GifPieces> pieces = upd::splitAnimatedGif(bytes)) {
        // Markers but no frame after them: nothing to show, and element 0 would keep the
        // picture of an earlier call.
        if (pieces->bodies.isEmpty()) {
            showFileError();
            return;
        }
        for (int k = 0; k < pieces->bodies.size(); ++k) {
            if (!loadFrame(pieces->header, pieces->bodies[k], k, xImgArray)) {
                QFile::remove(kScratchFile);
                showFileError();
                return;
            }
            // Lets the window paint between frames.
            QCoreApplication::processEvents();
        }
    } else if (!loadStill(bytes, xImgArray)) {
        showFileError();
        return;
    }

    curFrame = 0;
    lastFrame = xImgArray.Count() - 1;
    if (const std::optional<int> ms = upd::firstAnimationInterval(xImgArray[0]->Tag))
        AnimationTimer->setInterval(*ms);
    if (AnimationTimer->interval() > 0)
        AnimationTimer->start();
}

bool Form5::loadFrame(const QByteArray& header, const QByteArray& body, int k, ImageBoxArray& xImgArray)
{
    QFile scratch(kScratchFile);
    if (!scratch.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const bool written = scratch.write(header) == header.size() && scratch.write(body) == body.size();
    scratch.close();
    if (!written || scratch.error() != QFileDevice::NoError)
        return false;

    const std::optional<int> delay = upd::frameDelayMs(body);
    if (!delay)
        return false;

    ImageBox* box = xImgArray[0];
    if (k >= 1) {
        const std::optional<QPoint> offset = upd::frameOffset(body);
        if (!offset)
            return false;
        const ImageBox* first = box;
        box = xImgArray.Load(k);
        if (!box)
            return false;
        box->raise();
        // GIF offsets are 16-bit: in twips they stay well inside a float's exact integers.
        box->setLeft(first->Left() + static_cast<float>(kTwipsPerFramePixel * offset->x()));
        box->setTop(first->Top() + static_cast<float>(kTwipsPerFramePixel * offset->y()));
    }
    box->Tag = QString::number(*delay);

    QImageReader reader(kScratchFile);
    const QImage picture = decodeFrame(reader, upd::frameRect(body));
    if (picture.isNull())
        return false;
    box->setPicture(picture);
    reader.setFileName(QString());
    return QFile::remove(kScratchFile);
}

// A GIF without a frame marker is a still picture: it shows as frame 0 and does not animate.
bool Form5::loadStill(const QByteArray& bytes, ImageBoxArray& xImgArray)
{
    QImage picture;
    if (!picture.loadFromData(bytes, "GIF"))
        return false;
    xImgArray[0]->setPicture(picture);
    xImgArray[0]->Tag = QStringLiteral("0");
    return true;
}

void Form5::AnimationTimer_Timer()
{
    if (curFrame < lastFrame) {
        ++curFrame;
        if (ImageBox* box = AnimatedGIF[curFrame]) {
            box->show();
            if (const std::optional<int> ms = upd::animationInterval(box->Tag))
                setAnimationInterval(*ms);
        }
        return;
    }
    // The last frame has had its time: back to frame 0 alone.
    curFrame = 0;
    const int count = AnimatedGIF.Count();
    for (int i = 1; i < count; ++i)
        if (ImageBox* box = AnimatedGIF[i])
            box->hide();
    if (const std::optional<int> ms = upd::animationInterval(AnimatedGIF[0]->Tag))
        setAnimationInterval(*ms);
}

void Form5::setAnimationInterval(int ms)
{
    // Setting the interval restarts the countdown; an interval of 0 means no more ticks.
    AnimationTimer->setInterval(ms);
    if (ms == 0)
        AnimationTimer->stop();
}

// Frames nobody can see are not worth waking up for a dozen times a second.
void Form5::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (AnimationTimer->isActive()) {
        AnimationTimer->stop();
        animationPaused_ = true;
    }
}

void Form5::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (animationPaused_) {
        animationPaused_ = false;
        if (AnimationTimer->interval() > 0)
            AnimationTimer->start();
    }
}
