#pragma once

#include <QImage>
#include <QWindow>
#include <atomic>
#include <functional>
#include <memory>

struct mpv_handle;
class QThread;

// Draws the player core's picture with OpenGL in a window of its own, placed inside the
// player widget. A window rather than an OpenGL widget: an OpenGL widget makes Qt compose
// the whole main window with OpenGL on every video frame, which in software costs more
// than decoding. Transparent for input: the pointer and wheel reach the player widget under
// it as they would without a picture.
//
// The picture is drawn on a thread of its own, which owns the OpenGL context and the core's
// render context: a new frame, and the core's requests to the renderer while it opens a
// stream, never wait for the UI thread. The render context is freed on that thread, with
// its OpenGL context current, before the native window goes and before the core does; the
// renderer itself is deleted there too.
class VideoSurface : public QWindow {
    Q_OBJECT

public:
    VideoSurface();
    ~VideoSurface() override;

    // True when a window here can show OpenGL content.
    static bool openGLAvailable();

    // Draws for `core` from now on; nullptr detaches. The caller keeps the core alive
    // until it detaches it again.
    void setCore(mpv_handle* core);
    bool canRender() const;
    // Frames of the core drawn so far.
    quint64 framesRendered() const;
    // The current picture drawn afresh at the window's size; null when nothing can draw.
    QImage grabPicture();

signals:
    // A render context was made for a new OpenGL context; what the core opened before
    // has no picture until it is opened again.
    void rendererAttached();

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class Renderer;

    // Runs `work` on the renderer's thread and waits for it.
    void onRenderer(const std::function<void(Renderer&)>& work);
    void attach();

    mpv_handle* core_ = nullptr;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<QThread> thread_;
};
