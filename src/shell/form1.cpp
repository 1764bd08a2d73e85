#include "shell/form1.h"

#include "buttons/lumo_buttons_h.h"
#include "guide/guide_presenter.h"
#include "playback/player.h"
#include "shell/channel_keyboard.h"
#include "shell/channel_logos.h"
#include "shell/desktop_link.h"
#include "shell/form4.h"
#include "shell/search_panel.h"
#include "support/trace.h"
#include "update/form5.h"
#include "window/keyboard_hook.h"
#include "window/screen_modes.h"
#include "window/top_level_window.h"
#include "window/wheel_hook.h"
#include "window/window_layout.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWindow>

namespace {

// How long start-up waits for the window system to ask for the splash window's picture
// (a window manager that has just started can take over a second to map it).
constexpr int kSplashExposeWait = 2000;

QFont namedFont(const QString& family, double pointSize, bool bold)
{
    QFont font(family);
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QLabel* makeLabel(QWidget* parent, const QString& text)
{
    return new QLabel(text, parent);
}

void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, colour);
    widget->setPalette(p);
}

}  // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent),
      channels_(std::make_unique<vistrelo::channels::ChannelList>()),
      cntMaster(channels_->masterRows()),
      cnt(channels_->rows())
{
    setWindowTitle(QStringLiteral("Vistrelo"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(p);
    createControls();
    setUpWindow();
    setUpKeyboard();
    connect(channels_.get(), &vistrelo::channels::ChannelList::started, this, &Form1::channelStarted);
    setUpTracks();
    // A playlist file or address dropped anywhere on the window opens it.
    setAcceptDrops(true);
}

Form1::~Form1()
{
    // The player goes after the members: none of its signals may reach them then.
    ShockwaveFlash1->disconnect(this);
    waitForCoreLoader();
    writePendingLastChannel();
}

void Form1::createControls()
{
    const double tpp = vistrelo::twipsPerPixel(this);
    resize(vistrelo::twipsToPixels(vistrelo::window::kDesignClientWidth, tpp),
           vistrelo::twipsToPixels(vistrelo::window::kDesignClientHeight, tpp));

    // Positions come from twips_; applyTwipsLayout places every control.
    // The player draws in a window of its own, which would cover the controls stacked
    // above it (the top strip, the strip button, the mode buttons): the player and those
    // get windows of their own, stacked in creation order, and no other control does.
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings);
    ShockwaveFlash1 = new Player(this);
    ShockwaveFlash1->setAttribute(Qt::WA_NativeWindow);
    connect(ShockwaveFlash1, &Player::FSCommand, this, &Form1::ShockwaveFlash1_FSCommand);
    connect(ShockwaveFlash1, &Player::stateChanged, this, [this] {
        if (desktop_)
            desktop_->update();
    });

    Frame1 = new QFrame(this);
    Frame1->setAttribute(Qt::WA_NativeWindow);
    Frame1->setAutoFillBackground(true);
    QPalette black = Frame1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Frame1->setPalette(black);

    Command1 = new lumoButtons_H(this);
    Command1->setAttribute(Qt::WA_NativeWindow);
    Command1->setCaption(QStringLiteral("....."));
    Command1->setFont(namedFont(QStringLiteral("Arial"), 8.25, true));
    connect(Command1, &lumoButtons_H::Click, this, &Form1::Command1_Click);

    static const char* const modeTips[3] = {"Full Screen", "Always on Top", "Strip Extras"};
    for (int i = 0; i < 3; ++i) {
        auto* button = new lumoButtons_H(this, i);
        button->setAttribute(Qt::WA_NativeWindow);
        button->setCaption(QString());
        button->setToolTipText(QString::fromLatin1(modeTips[i]));
        connect(button, &lumoButtons_H::Click, this, [this, i] { lumoButtons_H7_Click(i); });
        lumoButtons_H7[static_cast<std::size_t>(i)] = button;
    }

    for (int i = 0; i < 7; ++i) {
        QLabel* number = makeLabel(this, QStringLiteral("0"));
        number->setAlignment(Qt::AlignRight | Qt::AlignTop);
        number->setFont(namedFont(QStringLiteral("Terminal"), 13.5, true));
        setTextColour(number, QColor(128, 128, 128));
        Label1[static_cast<std::size_t>(i)] = number;

        auto* button = new lumoButtons_H(this, i);
        button->setCaption(QString());
        connect(button, &lumoButtons_H::Click, this, [this, i] { lumoButtons_H1_Click(i); });
        lumoButtons_H1[static_cast<std::size_t>(i)] = button;
    }

    VScroll1 = new TaggedScrollBar(Qt::Vertical, this);
    VScroll1->setRange(0, 0);
    VScroll1->setSingleStep(1);
    VScroll1->setPageStep(vistrelo::catalogue::kVisibleRows);
    connect(VScroll1, &QScrollBar::valueChanged, this, &Form1::VScroll1_Change);

    Label8 = makeLabel(this, QStringLiteral("Year:"));
    // Next to the box it names: a wider fallback font makes it grow to the left.
    Label8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    Combo1 = new QComboBox(this);
    Combo1->setToolTip(QStringLiteral("Select country"));

    lumoButtons_H8 = new lumoButtons_H(this);
    lumoButtons_H8->setCaption(QStringLiteral("<"));
    lumoButtons_H8->setToolTipText(QStringLiteral("Apply country"));
    connect(lumoButtons_H8, &lumoButtons_H::Click, this, &Form1::lumoButtons_H8_Click);

    // The single place that holds the program's version.
    ver = makeLabel(this, QStringLiteral("1.0"));
    Label3 = makeLabel(this, QStringLiteral("Volume:"));
    Label4 = makeLabel(this, QString());
    Label4->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label4->setFont(namedFont(QStringLiteral("Terminal"), 18, false));
    setTextColour(Label4, QColor(0, 0xC0, 0));

    static const char* const volumeCaptions[2] = {"-", "+"};
    static const char* const volumeTips[2] = {"Lower volume", "Raise volume"};
    for (int i = 0; i < 2; ++i) {
        auto* button = new lumoButtons_H(this, i);
        button->setCaption(QString::fromLatin1(volumeCaptions[i]));
        button->setToolTipText(QString::fromLatin1(volumeTips[i]));
        connect(button, &lumoButtons_H::Click, this, [this, i] { lumoButtons_H2_Click(i); });
        lumoButtons_H2[static_cast<std::size_t>(i)] = button;
    }

    // The buttons' look: the program's style everywhere; channel and volume captions
    // engraved, those buttons nudged up a pixel while pressed; pictures alone on the
    // mode buttons, stretched to fill them.
    static const char* const modePictures[3] = {":/pictures/buttons/full_screen.xpm",
                                                ":/pictures/buttons/on_top.xpm",
                                                ":/pictures/buttons/strip_extras.xpm"};
    for (lumoButtons_H* button : {Command1, lumoButtons_H8})
        button->setButtonStyle(vistrelo::buttons::ButtonStyle::RoundedBevel);
    for (int i = 0; i < 3; ++i) {
        lumoButtons_H* mode = lumoButtons_H7[static_cast<std::size_t>(i)];
        mode->setButtonStyle(vistrelo::buttons::ButtonStyle::RoundedBevel);
        mode->setPicture(vistrelo::buttons::Picture::fromFile(QString::fromLatin1(modePictures[i])));
        mode->setPictureSize(3);
    }
    for (lumoButtons_H* button : lumoButtons_H1) {
        button->setButtonStyle(vistrelo::buttons::ButtonStyle::RoundedBevel);
        button->setCaptionStyle(vistrelo::buttons::CaptionEffect::Engraved);
        button->setCustomClick(vistrelo::buttons::ClickMove::Up);
    }
    for (lumoButtons_H* button : lumoButtons_H2) {
        button->setButtonStyle(vistrelo::buttons::ButtonStyle::RoundedBevel);
        button->setCaptionStyle(vistrelo::buttons::CaptionEffect::Engraved);
        button->setCustomClick(vistrelo::buttons::ClickMove::Up);
    }

    // The strip, mode buttons and frame stay above the player where they overlap it.
    Frame1->raise();
    Command1->raise();
    for (auto* button : lumoButtons_H7)
        button->raise();
    setUpGuide();
    setUpLogos();
    setUpFavourites();

    Timer3 = new QTimer(this);
    Timer3->setInterval(1000);
    connect(Timer3, &QTimer::timeout, this, &Form1::Timer3_Timer);
    Timer7 = new QTimer(this);
    Timer7->setInterval(1000);
    Timer7->setTimerType(Qt::PreciseTimer);  // start-up waits on it; coarse may run 5 % late
    connect(Timer7, &QTimer::timeout, this, &Form1::Timer7_Timer);
    Timer8 = new QTimer(this);
    Timer8->setInterval(3000);
    connect(Timer8, &QTimer::timeout, this, &Form1::Timer8_Timer);
}

void Form1::showSplash()
{
    if (!form4_)
        form4_ = std::make_unique<Form4>(*this);
    form4_->show();
    // The window system maps the window and asks for its picture some time later; until
    // then the window is black on screen, and the work below would keep it so. Wait (a
    // little) for that request, then paint at once.
    QWindow* const window = form4_->windowHandle();
    const QDeadlineTimer deadline(kSplashExposeWait);
    while (window && !window->isExposed() && !deadline.hasExpired() && !unloaded_)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    form4_->repaint();
    QCoreApplication::processEvents();
}

void Form1::Form_Load()
{
    showSplash();
    // Closed while the splash was up: the shutdown has run, nothing is to start.
    if (unloaded_)
        return;

    layout_->recordStartSize();

    installInputHooks();

    for (auto* button : lumoButtons_H1)
        button->setCaptionAlign(0);

    Combo1->addItem(vistrelo::catalogue::kAllCountries);
    Combo1->setCurrentIndex(0);

    // The player movie loads once the window has painted: its core is the slowest part.
    loadPlayerMovieLater();

    for (auto* button : lumoButtons_H1)
        button->setEnabled(false);
    if (!desktop_)
        connectDesktop(QDBusConnection::sessionBus());

    QCoreApplication::processEvents();
    form4_->hide();
    if (unloaded_)
        return;
    Timer3->start();
    // Last: the update window opens a second after the main window is shown, never during
    // start-up's own event passes.
    Timer7->start();
}

void Form1::Timer7_Timer()
{
    Timer7->stop();
    if (unloaded_)
        return;
    if (!form5_) {
        form5_ = std::make_unique<Form5>(*this);
        releaseWhenUpdateWindowHides();
        form5_->Form_Load();
    }
    form5_->show();
}

void Form1::Form_Unload()
{
    keepWindowGeometry();
    Timer7->stop();
    if (form5_)
        form5_->cancelUpdate();
    // Closed during start-up, before any catalogue was loaded: nothing to write back, and
    // reloading a file the first download has not written yet would only report it missing.
    if (catalogueLoaded_) {
        Combo1->setCurrentIndex(0);
        lumoButtons_H8_Click();
        loadChannels(false);
        saveToFile();
    }
    removeKeyboardHook();
    removeWheelHook();
}

void Form1::closeEvent(QCloseEvent* event)
{
    const bool first = !unloaded_;
    if (first) {
        unloaded_ = true;
        Form_Unload();
    }
    writePendingLastChannel();
    // Off the bus, and the screen saver free again.
    desktop_.reset();
    event->accept();
    // Ends the program at once, whatever other window is still open.
    if (form5_)
        form5_->hide();
    if (form4_)
        form4_->hide();
    if (first)
        emit unloaded();
    // Does nothing before the event loop runs (a close during start-up); main() then ends
    // the program itself.
    QCoreApplication::quit();
}

void Form1::connectDesktop(const QDBusConnection& bus)
{
    desktop_.reset();
    desktop_ = std::make_unique<vistrelo::DesktopLink>(*this, bus);
}

void Form1::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    const double tpp = vistrelo::twipsPerPixel(this);
    const vistrelo::window::TwipsLine& line = twips_.Line1;
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawLine(QPointF(line.X1 / tpp, line.Y1 / tpp), QPointF(line.X2 / tpp, line.Y2 / tpp));
    vistrelo::traceOnce("first-paint");
    mainWindowPainted();
}
