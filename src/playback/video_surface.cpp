#include "playback/video_surface.h"

#include "playback/mpv_library.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>

namespace pb = vistrelo::playback;

namespace {

void* glProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

}  // namespace

void VideoSurface::RendererDeleter::operator()(mpv_render_context* renderer) const
{
    pb::mpv().render_context_free(renderer);
}

VideoSurface::VideoSurface() : QOpenGLWindow(QOpenGLWindow::NoPartialUpdate)
{
    setFlag(Qt::WindowTransparentForInput);
    connect(this, &QOpenGLWindow::frameSwapped, this, [this] {
        if (renderer_)
            pb::mpv().render_context_report_swap(renderer_.get());
    });
}

VideoSurface::~VideoSurface()
{
    release();
}

bool VideoSurface::openGLAvailable()
{
    static const bool available = [] {
        // The headless platforms cannot show OpenGL content.
        const QString platform = QGuiApplication::platformName();
        if (platform == u"offscreen" || platform == u"minimal")
            return false;
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return false;
        context.doneCurrent();
        return true;
    }();
    return available;
}

void VideoSurface::setCore(mpv_handle* core)
{
    if (core == core_)
        return;
    release();
    core_ = core;
    attach();
}

bool VideoSurface::attach()
{
    if (renderer_ || !core_ || !isValid())
        return renderer_ != nullptr;
    makeCurrent();
    mpv_opengl_init_params gl{&glProcAddress, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, api},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* renderer = nullptr;
    if (pb::mpv().render_context_create(&renderer, core_, params) < 0) {
        qWarning("VideoSurface: the player core cannot draw with this OpenGL context");
        return false;
    }
    renderer_.reset(renderer);
    pb::mpv().render_context_set_update_callback(renderer, &VideoSurface::renderUpdate, this);
    return true;
}

void VideoSurface::release()
{
    if (!renderer_)
        return;
    makeCurrent();
    renderer_.reset();
    doneCurrent();
}

bool VideoSurface::event(QEvent* event)
{
    // The window's OpenGL context goes with its native window (or with the window itself,
    // after the destructor's release); the render context must go first.
    if (event->type() == QEvent::PlatformSurface
        && static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()
               == QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
        release();
    return QOpenGLWindow::event(event);
}

void VideoSurface::initializeGL()
{
    if (attach())
        emit rendererAttached();
}

void VideoSurface::paintGL()
{
    if (!renderer_) {
        QOpenGLFunctions* gl = context()->functions();
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        return;
    }
    render(static_cast<int>(defaultFramebufferObject()), size() * devicePixelRatio());
    if (framePending_) {
        framePending_ = false;
        ++framesRendered_;
    }
}

void VideoSurface::render(int framebuffer, QSize pixels)
{
    mpv_opengl_fbo fbo{framebuffer, pixels.width(), pixels.height(), 0};
    // Both the window and Qt's framebuffer objects count rows from the bottom.
    int flipY = 1;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    pb::mpv().render_context_render(renderer_.get(), params);
}

QImage VideoSurface::grabPicture()
{
    if (!renderer_ || !isValid())
        return {};
    makeCurrent();
    QOpenGLFramebufferObject target(size() * devicePixelRatio());
    render(static_cast<int>(target.handle()), target.size());
    QImage picture = target.toImage();
    doneCurrent();
    return picture;
}

// Called on the core's threads: only queue a redraw for the UI thread, once per batch.
void VideoSurface::renderUpdate(void* surface)
{
    auto* self = static_cast<VideoSurface*>(surface);
    if (!self->redrawQueued_.exchange(true))
        QMetaObject::invokeMethod(self, &VideoSurface::redraw, Qt::QueuedConnection);
}

// A new frame is drawn and shown at once rather than on Qt's next update (some
// milliseconds later): the core's video output waits for the swap before it counts the
// frame as shown, and after a channel switch it waits so before playback starts.
void VideoSurface::redraw()
{
    redrawQueued_ = false;
    if (!renderer_ || !(pb::mpv().render_context_update(renderer_.get()) & MPV_RENDER_UPDATE_FRAME))
        return;
    framePending_ = true;
    if (!isExposed() || !context()) {
        // Nothing on screen to swap to; drawn when the window shows again.
        update();
        return;
    }
    makeCurrent();
    paintGL();
    context()->swapBuffers(this);
    pb::mpv().render_context_report_swap(renderer_.get());
}
