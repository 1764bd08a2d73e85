#pragma once

#include <QImage>
#include <QOpenGLWindow>
#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

// Draws the player core's picture with OpenGL in a window of its own, placed inside the
// player widget. A window rather than an OpenGL widget: an OpenGL widget makes Qt compose
// the whole main window with OpenGL on every video frame, which in software costs more
// than decoding. Owns the core's render context, which is freed with this window's OpenGL
// context current and always before the core itself. Transparent for input: the pointer
// and wheel reach the player widget under it as they would without a picture.
class VideoSurface : public QOpenGLWindow {
    Q_OBJECT

public:
    VideoSurface();
    ~VideoSurface() override;

    // True when a window here can show OpenGL content.
    static bool openGLAvailable();

    // Draws for `core` from now on; nullptr detaches. The caller keeps the core alive
    // until it detaches it again.
    void setCore(mpv_handle* core);
    bool canRender() const { return renderer_ != nullptr; }
    // Frames of the core drawn so far.
    quint64 framesRendered() const { return framesRendered_; }
    // The current picture drawn afresh at the window's size; null when nothing can draw.
    QImage grabPicture();

signals:
    // A render context was made for a new OpenGL context; what the core opened before
    // has no picture until it is opened again.
    void rendererAttached();

protected:
    void initializeGL() override;
    void paintGL() override;
    bool event(QEvent* event) override;

private:
    struct RendererDeleter {
        void operator()(mpv_render_context* renderer) const;
    };

    bool attach();
    void release();
    void render(int framebuffer, QSize pixels);
    static void renderUpdate(void* surface);
    void redraw();

    mpv_handle* core_ = nullptr;
    std::unique_ptr<mpv_render_context, RendererDeleter> renderer_;
    std::atomic<bool> redrawQueued_{false};
    bool framePending_ = false;
    quint64 framesRendered_ = 0;
};
