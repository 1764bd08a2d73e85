#pragma once

#include <QOpenGLWidget>
#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_render_context;

// Draws the player core's picture with OpenGL. Owns the core's render context, which is
// freed with this widget's OpenGL context current and always before the core itself.
class VideoSurface : public QOpenGLWidget {
    Q_OBJECT

public:
    explicit VideoSurface(QWidget* parent = nullptr);
    ~VideoSurface() override;

    // True when a window here can show OpenGL content. Qt crashes showing a window that
    // holds a QOpenGLWidget where it cannot, so the player makes a surface only if so.
    static bool openGLAvailable();

    // Draws for `core` from now on; nullptr detaches. The caller keeps the core alive
    // until it detaches it again.
    void setCore(mpv_handle* core);
    bool canRender() const { return renderer_ != nullptr; }
    // Frames of the core drawn so far.
    quint64 framesRendered() const { return framesRendered_; }

signals:
    // A render context was made for a new OpenGL context; what the core opened before
    // has no picture until it is opened again.
    void rendererAttached();

protected:
    void initializeGL() override;
    void paintGL() override;

private:
    struct RendererDeleter {
        void operator()(mpv_render_context* renderer) const;
    };

    bool attach();
    void release();
    static void renderUpdate(void* surface);
    void redraw();

    mpv_handle* core_ = nullptr;
    std::unique_ptr<mpv_render_context, RendererDeleter> renderer_;
    std::atomic<bool> redrawQueued_{false};
    bool framePending_ = false;
    quint64 framesRendered_ = 0;
};
