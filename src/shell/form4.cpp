/*
 * Builds the splash window shown during start-up: a frameless white box with a picture on top and,
 * below it, the name, the version and a waiting line. All its parts are placed in twips, so their
 * size follows the screen's scale. Form1 releases it with its other start-up holdings.
 */
#include "shell/form4.h"

#include "shell/form1.h"
#include "support/twips.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>

using vistrelo::setTwipsGeometry;

Form4::Form4(const Form1& main, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Vistrelo"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    const double tpp = vistrelo::twipsPerPixel(this);
    // The 7200 by 5115 twips size holds every rectangle below: the picture takes the top 3600, and
    // Label3 ends at 4860.
    resize(vistrelo::twipsToPixels(7200, tpp), vistrelo::twipsToPixels(5115, tpp));

    Image1 = new QLabel(this);
    Image1->setPixmap(QPixmap(QStringLiteral(":/pictures/splash.jpg")));
    setTwipsGeometry(Image1, {0, 0, 7200, 3600});
    Image1->setAlignment(Qt::AlignCenter);

    QFont nina(QStringLiteral("Nina"));
    nina.setPointSize(20);
    nina.setBold(true);
    Label1 = new QLabel(QStringLiteral("Vistrelo"), this);
    Label1->setFont(nina);
    setTwipsGeometry(Label1, {240, 3720, 4200, 600});

    // The same font is reused, so Label2 is still bold Nina, only smaller; its "#.#" text is
    // replaced in Form_Load.
    nina.setPointSize(14);
    Label2 = new QLabel(QStringLiteral("#.#"), this);
    Label2->setFont(nina);
    setTwipsGeometry(Label2, {4560, 3780, 2400, 480});
    Label2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(8);
    Label3 = new QLabel(QStringLiteral("Internet television channels. Starting, please wait..."), this);
    Label3->setFont(arial);
    setTwipsGeometry(Label3, {240, 4560, 6720, 300});

    // This comes after resize so that rect() is the final size; with no primary screen, the window
    // keeps its default position.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    Form_Load(main);
}

void Form4::Form_Load(const Form1& main)
{
    // The main window's version label must already hold its text when the splash is built.
    Label2->setText(main.ver->text());
}
