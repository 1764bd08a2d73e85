// The main window's master-volume panel.
#include "shell/form1.h"

#include "volume/alsa_mixer.h"

#include <QLabel>
#include <utility>

void Form1::setVolumeMixer(std::shared_ptr<vistrelo::volume::Mixer> mixer)
{
    masterVolume_ = std::make_unique<vistrelo::volume::MasterVolume>(std::move(mixer));
    connect(masterVolume_.get(), &vistrelo::volume::MasterVolume::levelRead, this,
            [this](int percent) { Label4->setText(QString::number(percent)); });
}

vistrelo::volume::MasterVolume& Form1::masterVolume()
{
    if (!masterVolume_)
        setVolumeMixer(std::make_shared<vistrelo::volume::AlsaMixer>());
    return *masterVolume_;
}

// The read-out follows once the mixer answers; a mixer that does not answer shows "0".
void Form1::refreshVol()
{
    masterVolume().refresh();
}

void Form1::lumoButtons_H2_Click(int Index)
{
    masterVolume().press(Index);
}

void Form1::Timer3_Timer()
{
    refreshVol();
}
