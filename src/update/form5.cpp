#include "update/form5.h"

#include "update/catalogue_host.h"

#include <QLabel>
#include <QTimer>

Form5::Form5(CatalogueHost& host, QWidget* parent) : QWidget(parent, Qt::Window), host_(host)
{
    setWindowTitle(QStringLiteral("Updating Vistrelo"));
    resize(494, 48);
    Label1 = new QLabel(QStringLiteral("Perfoming database update, please be patient."), this);
    Label1->setGeometry(8, 4, 480, 16);
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer2 = new QTimer(this);
    Timer2->setInterval(2000);
    AnimationTimer = new QTimer(this);
    AnimationTimer->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form5::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &Form5::Timer2_Timer);
}

Form5::~Form5() = default;

void Form5::Form_Load()
{
    Timer1->start();
}

void Form5::Timer1_Timer()
{
    Timer1->stop();
    Label1->setText(QStringLiteral("List was updated successfully."));
    host_.loadChannelsFromFile();
    bool showFavorites = false;
    host_.loadChannels(showFavorites);
    Timer2->start();
}

void Form5::Timer2_Timer()
{
    Timer2->stop();
    hide();
}
