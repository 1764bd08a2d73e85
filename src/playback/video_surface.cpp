#include "playback/video_surface.h"

#include "playback/mpv_library.h"

#include <QExposeEvent>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPlatformSurfaceEvent>
#include <QThread>

namespace pb = vistrelo::playback;

namespace {

void* glProcAddress(void*, const char* name)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    return context ? reinterpret_cast<void*>(context->getProcAddress(QByteArray(name))) : nullptr;
}

struct RenderContextDeleter {
    void operator()(mpv_render_context* renderer) const { pb::mpv().render_context_free(renderer); }
};

}  // namespace

// Everything that touches OpenGL or the core's render context, on the render thread (or on
// the UI thread where OpenGL cannot be used from another thread). The window's size, whether
// it is on screen and whether it has a native window come in through atomics: the UI thread
// changes the window's handle, so this thread never reads it. The UI thread asks for a redraw
// after any of them changes.
class VideoSurface::Renderer : public QObject {
public:
    Renderer(QWindow* window, const QSurfaceFormat& format) : window_(window), format_(format) {}
    // On the renderer's own thread, after dropContext: an OpenGL context can only be made
    // current, and so freed cleanly, on its own thread.
    ~Renderer() override { assertOwnThread(); }

    // The rest on the renderer's thread.
    bool attach(mpv_handle* core);
    void detach();
    // Before the native window goes: the OpenGL context goes with it.
    void dropContext();
    QImage grab();
    void redraw();

    // Any thread.
    void setPixels(QSize pixels)
    {
        pixels_ = (quint64(quint32(pixels.width())) << 32) | quint32(pixels.height());
    }
    void setExposed(bool exposed) { exposed_ = exposed; }
    // The window has a native window now; it is cleared by dropContext, which the window
    // waits for before its native window goes.
    void surfaceCreated() { hasSurface_ = true; }
    void queueRedraw() { QMetaObject::invokeMethod(this, &Renderer::redraw, Qt::QueuedConnection); }
    bool attached() const { return attached_; }
    quint64 frames() const { return frames_; }

private:
    void assertOwnThread() const { Q_ASSERT(QThread::currentThread() == thread()); }
    QSize pixels() const
    {
        const quint64 packed = pixels_;
        return QSize(int(quint32(packed >> 32)), int(quint32(packed)));
    }
    bool makeCurrent();
    // Draws the core's picture into `framebuffer`; with `skip`, only takes the new frame.
    void render(quint32 framebuffer, QSize pixels, bool skip = false);
    void update();
    void draw();
    void skipFrame();
    static void renderUpdate(void* renderer);

    QWindow* window_;
    const QSurfaceFormat format_;
    std::unique_ptr<QOpenGLContext> context_;
    std::unique_ptr<mpv_render_context, RenderContextDeleter> renderContext_;
    std::atomic<quint64> pixels_{0};
    std::atomic<bool> exposed_{false};
    std::atomic<bool> hasSurface_{false};
    std::atomic<bool> updateQueued_{false};
    std::atomic<bool> attached_{false};
    std::atomic<quint64> frames_{0};
    bool framePending_ = false;
};

bool VideoSurface::Renderer::makeCurrent()
{
    assertOwnThread();
    if (!hasSurface_)
        return false;
    if (!context_) {
        context_ = std::make_unique<QOpenGLContext>();
        context_->setFormat(format_);
        if (!context_->create()) {
            qWarning("VideoSurface: no OpenGL context for the picture");
            context_.reset();
            return false;
        }
    }
    return context_->makeCurrent(window_);
}

bool VideoSurface::Renderer::attach(mpv_handle* core)
{
    assertOwnThread();
    if (renderContext_)
        return true;
    if (!makeCurrent())
        return false;
    mpv_opengl_init_params gl{&glProcAddress, nullptr};
    char api[] = MPV_RENDER_API_TYPE_OPENGL;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, api},
        {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &gl},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    mpv_render_context* renderContext = nullptr;
    if (pb::mpv().render_context_create(&renderContext, core, params) < 0) {
        qWarning("VideoSurface: the player core cannot draw with this OpenGL context");
        return false;
    }
    renderContext_.reset(renderContext);
    attached_ = true;
    pb::mpv().render_context_set_update_callback(renderContext, &Renderer::renderUpdate, this);
    return true;
}

void VideoSurface::Renderer::detach()
{
    assertOwnThread();
    if (!renderContext_)
        return;
    // Freed with its OpenGL context current; makeCurrent fails only once the window is gone,
    // and the window waits for dropContext before it goes.
    makeCurrent();
    renderContext_.reset();
    attached_ = false;
    framePending_ = false;
}

void VideoSurface::Renderer::dropContext()
{
    assertOwnThread();
    detach();
    hasSurface_ = false;
    if (context_) {
        context_->doneCurrent();
        context_.reset();
    }
}

void VideoSurface::Renderer::render(quint32 framebuffer, QSize pixels, bool skip)
{
    assertOwnThread();
    mpv_opengl_fbo fbo{int(framebuffer), pixels.width(), pixels.height(), 0};
    // Both the window and Qt's framebuffer objects count rows from the bottom.
    int flipY = 1;
    int skipRendering = skip ? 1 : 0;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
        {MPV_RENDER_PARAM_FLIP_Y, &flipY},
        {MPV_RENDER_PARAM_SKIP_RENDERING, &skipRendering},
        {MPV_RENDER_PARAM_INVALID, nullptr},
    };
    pb::mpv().render_context_render(renderContext_.get(), params);
}

// Called on the core's threads: only queue an update for the render thread, once per batch.
void VideoSurface::Renderer::renderUpdate(void* renderer)
{
    auto* self = static_cast<Renderer*>(renderer);
    if (!self->updateQueued_.exchange(true))
        QMetaObject::invokeMethod(self, &Renderer::update, Qt::QueuedConnection);
}

// A new frame is drawn and shown at once: the core's video output waits for the swap
// before it counts the frame as shown, and after a channel switch it waits so before
// playback starts. The core's other requests to the renderer are answered here too.
void VideoSurface::Renderer::update()
{
    assertOwnThread();
    updateQueued_ = false;
    if (!renderContext_ || !makeCurrent())
        return;
    if (pb::mpv().render_context_update(renderContext_.get()) & MPV_RENDER_UPDATE_FRAME)
        framePending_ = true;
    if (!framePending_)
        return;
    if (exposed_)
        draw();
    else
        skipFrame();
}

// Off screen (a minimised window) a new frame is taken without drawing it. The core's video
// output waits for each frame to be drawn and shown; left waiting, it would drop every frame
// as late. The window draws the newest frame when it shows again.
void VideoSurface::Renderer::skipFrame()
{
    assertOwnThread();
    render(context_->defaultFramebufferObject(), pixels(), true);
    pb::mpv().render_context_report_swap(renderContext_.get());
    framePending_ = false;
}

void VideoSurface::Renderer::redraw()
{
    assertOwnThread();
    if (exposed_ && makeCurrent())
        draw();
}

void VideoSurface::Renderer::draw()
{
    assertOwnThread();
    const QSize size = pixels();
    if (size.isEmpty())
        return;
    if (renderContext_) {
        render(context_->defaultFramebufferObject(), size);
    } else {
        QOpenGLFunctions* gl = context_->functions();
        gl->glViewport(0, 0, size.width(), size.height());
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
    }
    context_->swapBuffers(window_);
    if (!renderContext_)
        return;
    pb::mpv().render_context_report_swap(renderContext_.get());
    if (framePending_) {
        framePending_ = false;
        ++frames_;
    }
}

QImage VideoSurface::Renderer::grab()
{
    assertOwnThread();
    const QSize size = pixels();
    if (!renderContext_ || size.isEmpty() || !makeCurrent())
        return {};
    QOpenGLFramebufferObject target(size);
    render(target.handle(), target.size());
    return target.toImage();
}

VideoSurface::VideoSurface()
{
    setSurfaceType(QWindow::OpenGLSurface);
    setFlag(Qt::WindowTransparentForInput);
    renderer_ = std::make_unique<Renderer>(this, requestedFormat());
    if (QOpenGLContext::supportsThreadedOpenGL()) {
        thread_ = std::make_unique<QThread>();
        thread_->setObjectName(QStringLiteral("picture"));
        renderer_->moveToThread(thread_.get());
        thread_->start();
    }
}

VideoSurface::~VideoSurface()
{
    onRenderer([](Renderer& renderer) { renderer.dropContext(); });
    if (thread_) {
        // Deleted on its own thread, at the latest as the thread finishes, before wait()
        // returns.
        renderer_.release()->deleteLater();
        thread_->quit();
        thread_->wait();
        thread_.reset();
    }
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

void VideoSurface::onRenderer(const std::function<void(Renderer&)>& work)
{
    Renderer& renderer = *renderer_;
    if (!thread_ || QThread::currentThread() == thread_.get())
        work(renderer);
    else
        QMetaObject::invokeMethod(&renderer, [&] { work(renderer); }, Qt::BlockingQueuedConnection);
}

bool VideoSurface::canRender() const
{
    return renderer_->attached();
}

quint64 VideoSurface::framesRendered() const
{
    return renderer_->frames();
}

void VideoSurface::setCore(mpv_handle* core)
{
    if (core == core_)
        return;
    if (core_)
        onRenderer([](Renderer& renderer) { renderer.detach(); });
    core_ = core;
    if (core_ && handle())
        attach();
}

void VideoSurface::attach()
{
    onRenderer([this](Renderer& renderer) { renderer.attach(core_); });
}

QImage VideoSurface::grabPicture()
{
    QImage picture;
    onRenderer([&picture](Renderer& renderer) { picture = renderer.grab(); });
    return picture;
}

bool VideoSurface::event(QEvent* event)
{
    if (event->type() == QEvent::PlatformSurface) {
        switch (static_cast<QPlatformSurfaceEvent*>(event)->surfaceEventType()) {
        case QPlatformSurfaceEvent::SurfaceCreated:
            // A new native window: a new OpenGL context and render context for it.
            renderer_->setPixels(size() * devicePixelRatio());
            renderer_->surfaceCreated();
            if (core_) {
                attach();
                if (canRender())
                    emit rendererAttached();
            }
            break;
        case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
            renderer_->setExposed(false);
            onRenderer([](Renderer& renderer) { renderer.dropContext(); });
            break;
        }
    }
    return QWindow::event(event);
}

void VideoSurface::exposeEvent(QExposeEvent* event)
{
    renderer_->setExposed(isExposed());
    if (isExposed())
        renderer_->queueRedraw();
    event->accept();
}

void VideoSurface::resizeEvent(QResizeEvent* event)
{
    QWindow::resizeEvent(event);
    renderer_->setPixels(size() * devicePixelRatio());
    renderer_->queueRedraw();
}
