// The main window's layout, screen modes and input hooks.
#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "playback/player.h"
#include "settings/settings.h"
#include "window/kept_geometry.h"
#include "window/keyboard_hook.h"
#include "window/screen_modes.h"
#include "window/top_level_window.h"
#include "window/wheel.h"
#include "window/wheel_hook.h"
#include "window/window_layout.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWheelEvent>

namespace win = vistrelo::window;
using vistrelo::setTwipsGeometry;

namespace {

// Makes `label` big enough for `widest`, the longest text it shows, in the font it really
// gets (a named font may fall back to a wider one). It grows away from the side its text
// keeps to: a right-aligned label to the left, a centred one to both sides.
void fitLabel(QLabel* label, const QString& widest)
{
    const QFontMetrics metrics(label->font());
    QRect r = label->geometry();
    const QSize chrome = r.size() - label->contentsRect().size();
    const int needWidth = metrics.horizontalAdvance(widest) + chrome.width();
    const int needHeight = metrics.height() + chrome.height();
    if (needWidth > r.width()) {
        const int extra = needWidth - r.width();
        const Qt::Alignment align = label->alignment();
        if (align & Qt::AlignRight)
            r.setLeft(r.left() - extra);
        else if (align & Qt::AlignHCenter)
            r.setLeft(r.left() - extra / 2);
        r.setWidth(needWidth);
    }
    if (needHeight > r.height())
        r.setHeight(needHeight);
    label->setGeometry(r);
}

// F alone, typed on the picture.
bool isFullScreenKey(const QKeyEvent& event)
{
    return event.key() == Qt::Key_F && (event.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace

void TaggedScrollBar::wheelEvent(QWheelEvent* event)
{
    event->ignore();
}

void Form1::setUpWindow()
{
    win::TopLevelWindow::Handlers handlers;
    handlers.resized = [this] { Form_Resize(); };
    handlers.frameChanged = [this](float dw, float dh) { layout_->frameChanged(dw, dh); };
    handlers.windowStateChanged = [this] { layout_->windowStateChanged(); };
    handlers.controlsChanged = [this] { applyTwipsLayout(); };
    handlers.setHideTimer = [this](bool on) {
        if (on)
            Timer8->start();
        else
            Timer8->stop();
    };
    topLevel_ = std::make_unique<win::TopLevelWindow>(*this, std::move(handlers));
    layout_ = std::make_unique<win::WindowLayout>(fields_, twips_, *topLevel_);
    modes_ = std::make_unique<win::ScreenModes>(fields_, twips_, *topLevel_, *layout_);
    keyboardHook_ = std::make_unique<win::KeyboardHook>();
    wheelHook_ = std::make_unique<win::WheelHook>();
    connect(keyboardHook_.get(), &win::KeyboardHook::escapePressed, this, &Form1::escaped);
    connect(wheelHook_.get(), &win::WheelHook::wheelTurned, this, &Form1::MouseWheel);

    // Moving the mouse over the background or the strip along the top shows the mode buttons.
    setMouseTracking(true);
    Frame1->setMouseTracking(true);
    Frame1->installEventFilter(this);
    // The picture passes moves on to the window; its double-clicks and keys come here.
    ShockwaveFlash1->installEventFilter(this);
    applyTwipsLayout();
}

void Form1::applyTwipsLayout()
{
    const win::FormLayout& t = twips_;
    setTwipsGeometry(ShockwaveFlash1, t.ShockwaveFlash1);
    setTwipsGeometry(Frame1, t.Frame1);
    setTwipsGeometry(Command1, t.Command1);
    for (std::size_t i = 0; i < lumoButtons_H7.size(); ++i)
        setTwipsGeometry(lumoButtons_H7[i], t.lumoButtons_H7[i]);
    for (std::size_t i = 0; i < Label1.size(); ++i) {
        setTwipsGeometry(Label1[i], t.Label1[i]);
        setTwipsGeometry(lumoButtons_H1[i], t.lumoButtons_H1[i]);
    }
    setTwipsGeometry(VScroll1, t.VScroll1);
    setTwipsGeometry(Label8, t.Label8);
    setTwipsGeometry(Combo1, t.Combo1);
    setTwipsGeometry(lumoButtons_H8, t.lumoButtons_H8);
    setTwipsGeometry(ver, t.ver);
    setTwipsGeometry(Label3, t.Label3);
    setTwipsGeometry(Label4, t.Label4);
    for (std::size_t i = 0; i < lumoButtons_H2.size(); ++i)
        setTwipsGeometry(lumoButtons_H2[i], t.lumoButtons_H2[i]);
    placeFavouritesButton();

    Command1->setVisible(t.Command1Visible);
    for (std::size_t i = 0; i < lumoButtons_H7.size(); ++i)
        lumoButtons_H7[i]->setVisible(t.lumoButtons_H7Visible[i]);
    lumoButtons_H7[2]->setEnabled(t.stripExtrasEnabled);
    // The channel numbers go up to the table's last row; the volume read-out up to 100.
    const QString lastChannel = QString::number(vistrelo::catalogue::kTableRows);
    for (QLabel* number : Label1)
        fitLabel(number, lastChannel);
    fitLabel(Label4, QStringLiteral("100"));
    for (QLabel* label : {Label8, ver, Label3})
        fitLabel(label, label->text());

    // Line1 is painted by the window.
    update();
}

void Form1::installInputHooks()
{
    keyboardHook_->hookKeyboard();
    wheelHook_->hookWheel(this);
}

void Form1::removeKeyboardHook()
{
    keyboardHook_->unhookKeyboard();
}

void Form1::removeWheelHook()
{
    wheelHook_->unhookWheel();
}

void Form1::Form_Resize()
{
    layout_->onResize();
}

void Form1::moveThem(float x, float y)
{
    layout_->shiftControls(x, y);
}

void Form1::setSize()
{
    layout_->fitPlayerToScreen();
}

void Form1::autoHide()
{
    modes_->showModeButtons();
}

void Form1::escaped()
{
    modes_->leaveFullScreen();
}

void Form1::keepWindowGeometry()
{
    // Never shown (closed during start-up): there is nothing to keep.
    if (!isVisible() || !fields_.resizeReady)
        return;
    const double tpp = vistrelo::twipsPerPixel(this);
    const win::WholeTwipsRect& saved = fields_.savedRect.window;
    const QRect savedOuter(vistrelo::twipsToPixels(saved.Left, tpp), vistrelo::twipsToPixels(saved.Top, tpp),
                           vistrelo::twipsToPixels(saved.Width, tpp), vistrelo::twipsToPixels(saved.Height, tpp));
    const QRect beforeFullScreen = savedOuter.marginsRemoved(fields_.frameless ? QMargins() : topLevel_->framedMargins());
    const QRect kept = win::keptGeometry(fields_, isMaximized(), isMaximized() ? normalGeometry() : geometry(),
                                         beforeFullScreen, vistrelo::twipsToPixels(win::ScreenModes::kCompactStep, tpp));
    const QString text = win::geometryText(kept);
    namespace set = vistrelo::settings;
    if (set::read(set::kWindowGeometry) != text)
        set::write(set::kWindowGeometry, text);
}

void Form1::restoreWindowGeometry()
{
    namespace set = vistrelo::settings;
    const std::optional<QRect> kept = win::geometryFromText(set::read(set::kWindowGeometry));
    if (!kept || unloaded_)
        return;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen == QGuiApplication::primaryScreen())
            areas.prepend(screen->availableGeometry());
        else
            areas.append(screen->availableGeometry());
    }
    // The resize lays the controls out for the size as a drag would.
    setGeometry(win::placeOnScreens(*kept, areas));
}

void Form1::toggleFullScreen()
{
    // After the event that asked: the mode change lets window events run while it waits for
    // the window manager.
    QTimer::singleShot(0, this, [this] {
        if (unloaded_)
            return;
        if (fields_.inFullScreen)
            escaped();
        else
            lumoButtons_H7_Click(0);
    });
}

bool Form1::pictureKey(const QKeyEvent& event)
{
    if (isFullScreenKey(event)) {
        toggleFullScreen();
        return true;
    }
    return ShockwaveFlash1->pictureKey(event);
}

void Form1::MouseWheel(int MouseKeys, int Rotation, int Xpos, int Ypos)
{
    Q_UNUSED(MouseKeys);
    Q_UNUSED(Xpos);
    Q_UNUSED(Ypos);
    const int v = win::wheelTarget(VScroll1->value(), cnt, Rotation);
    // The scroll bar refuses a value outside its range and keeps its own.
    if (v >= VScroll1->minimum() && v <= VScroll1->maximum())
        VScroll1->setValue(v);
}

void Form1::Command1_Click()
{
    modes_->toggleCompact();
}

void Form1::lumoButtons_H7_Click(int Index)
{
    switch (Index) {
    case 0:
        modes_->enterFullScreen();
        break;
    case 1:
        modes_->toggleAlwaysOnTop();
        break;
    case 2:
        modes_->toggleStripExtras();
        break;
    default:
        break;
    }
}

void Form1::Timer8_Timer()
{
    modes_->hideModeButtons();
}

void Form1::ShockwaveFlash1_FSCommand(const QString& command, const QString& args)
{
    Q_UNUSED(command);
    Q_UNUSED(args);
    modes_->refitFullScreenPlayer();
}

void Form1::Form_MouseMove()
{
    autoHide();
}

void Form1::Frame1_MouseMove()
{
    autoHide();
}

void Form1::mouseMoveEvent(QMouseEvent* event)
{
    Form_MouseMove();
    QWidget::mouseMoveEvent(event);
}

bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Frame1 && event->type() == QEvent::MouseMove)
        Frame1_MouseMove();
    if (watched == ShockwaveFlash1) {
        if (event->type() == QEvent::MouseButtonDblClick
            && static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton) {
            toggleFullScreen();
            return true;
        }
        if (event->type() == QEvent::KeyPress && isFullScreenKey(*static_cast<const QKeyEvent*>(event))) {
            toggleFullScreen();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
