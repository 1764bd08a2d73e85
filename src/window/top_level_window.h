#pragma once

#include "window/form_window.h"
#include "window/frame_style.h"

#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <optional>

class QWidget;

namespace vistrelo::window {

// A top-level widget seen as the window model sees a window: outer geometry in twips
// (frame included), frame switches and the topmost layer through window flags.
//
// The window manager owns the frame on X11 and tells its size late, if at all (none
// without a window manager). The frame is therefore tracked here: a change the window
// manager makes is reported through `frameChanged`, so nothing moves, while a change made
// through the frame switches keeps the outer geometry, as the layout expects.
class TopLevelWindow : public QObject, public FormWindow {
    Q_OBJECT

public:
    struct Handlers {
        std::function<void()> resized;
        std::function<void(float dw, float dh)> frameChanged;
        std::function<void()> windowStateChanged;
        std::function<void()> controlsChanged;
        std::function<void(bool on)> setHideTimer;
    };

    TopLevelWindow(QWidget& widget, Handlers handlers);
    ~TopLevelWindow() override;

    float Left() const override;
    float Top() const override;
    float Width() const override;
    float Height() const override;
    void setLeft(float left) override;
    void setTop(float top) override;
    void setWidth(float width) override;
    void setHeight(float height) override;

    bool isMaximized() const override;
    void setMaximized(bool maximized) override;

    TwipsRect screen() const override;
    TwipsSize frameSize() const override;

    void setDialogFrame(bool on) override;
    void setSizingFrame(bool on) override;
    void setSizableBorder(bool sizable) override;
    void setTopMost(bool on) override;

    void settleGeometry() override;
    void processEvents() override;
    void controlsChanged() override;
    void setHideTimer(bool on) override;

    FrameStyle frameStyle() const { return style_; }
    // The frame the window has now, as tracked, in pixels.
    QMargins frameMargins() const { return frame_; }
    // The frame the window has while framed (also while the frame is off), in pixels.
    QMargins framedMargins() const { return framedMargins_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double perPixel() const;
    QRect outerRect() const;
    void setOuterRect(const QRect& outer);
    void applyStyle(const FrameStyle& style);
    void syncFrame();

    QWidget& widget_;
    Handlers handlers_;
    FrameStyle style_;
    // The frame around the client area now, and the one the frame switches last showed.
    QMargins frame_;
    QMargins framedMargins_;
    // The frame the window system reported before the frame switches last changed it.
    std::optional<QMargins> staleFrame_;
    // The client geometry the window was last given.
    QRect requested_;
    bool changingStyle_ = false;
    bool resizeSeen_ = false;
};

}  // namespace vistrelo::window
