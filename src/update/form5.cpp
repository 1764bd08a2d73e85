#include "update/form5.h"

#include "catalogue/catalogue_file.h"
#include "catalogue/channel_tables.h"
#include "provider/provider_load.h"
#include "support/freed_memory.h"
#include "support/trace.h"
#include "support/twips.h"
#include "update/catalogue_host.h"
#include "update/list_download.h"
#include "update/list_service.h"
#include "update/playlist_source.h"

#include <QCoreApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <utility>

using vistrelo::setTwipsGeometry;
namespace upd = vistrelo::update;

namespace {

const QString kUpdated = QStringLiteral("List was updated successfully.");
const QString kUpdateFailed = QStringLiteral("List update failed. The saved list is used.");

}  // namespace

Form5::Form5(CatalogueHost& host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      AnimatedGIF(new ImageBox(this)),
      host_(host),
      Inet1(std::make_unique<upd::ListDownload>()),
      providerLoad_(std::make_unique<vistrelo::provider::ProviderLoad>())
{
    setWindowTitle(QStringLiteral("Updating Vistrelo"));
    const double tpp = vistrelo::twipsPerPixel(this);
    setFixedSize(vistrelo::twipsToPixels(7410, tpp), vistrelo::twipsToPixels(720, tpp));
    if (const QScreen* s = screen())
        move(s->geometry().center() - rect().center());

    Label1 = new QLabel(QStringLiteral("Perfoming database update, please be patient."), this);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    Label1->setFont(font);
    setTwipsGeometry(Label1, {120, 75, 7170, 255});

    AnimatedGIF[0]->setLeft(225);
    AnimatedGIF[0]->setTop(390);

    AnimationTimer = new QTimer(this);
    AnimationTimer->setInterval(1000);
    // The start-up steps wait on these; a coarse timer may fire 5 % late (or early).
    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    Timer1->setTimerType(Qt::PreciseTimer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(2000);
    Timer2->setTimerType(Qt::PreciseTimer);
    connect(Timer1, &QTimer::timeout, this, &Form5::Timer1_Timer);
    connect(Timer2, &QTimer::timeout, this, &Form5::Timer2_Timer);
    connect(AnimationTimer, &QTimer::timeout, this, &Form5::AnimationTimer_Timer);
    connect(Inet1.get(), &upd::ListDownload::finished, this, [this](const QByteArray& answer) {
        QByteArray catalogue = std::exchange(checkedAnswer_, QByteArray());
        // A file read in its place since: that one counts.
        if (downloadGeneration_ == fetchGeneration_)
            catalogueArrived(answer.isEmpty() ? QByteArray() : catalogue);
    });
    // An error page or a blank answer must not replace the saved list: it counts as nothing.
    // A playlist counts by what it converts to, and is converted only once.
    Inet1->setAnswerCheck([this](const QByteArray& answer) {
        return upd::answerListsChannel(answer, fromPlaylist_, &checkedAnswer_, &guideAddresses_, playlistLocation_,
                                       &conversionCapped_);
    });
}

Form5::~Form5() = default;

void Form5::Form_Load()
{
    LoadAniGif(QStringLiteral("progress_bar.gif"), AnimatedGIF);
    Timer1->start();
}

void Form5::cancelUpdate()
{
    Timer1->stop();
    Timer2->stop();
    Inet1->cancel();
    providerLoad_->cancel();
    ++fetchGeneration_;
}

void Form5::Timer1_Timer()
{
    Timer1->stop();
    // The handler goes on in listArrived once the answer or the failure is in; the window
    // keeps painting and its animation keeps running meanwhile.
    fetchList();
}

void Form5::updateAgain()
{
    Timer1->stop();
    Timer2->stop();
    newList_ = true;
    Label1->setText(QStringLiteral("Perfoming database update, please be patient."));
    show();
    fetchList();
}

void Form5::listArrived(const QByteArray& received)
{
    // A playlist is stored as the catalogue it converts to, as if the service had sent that.
    catalogueArrived(upd::catalogueAnswer(received, fromPlaylist_, &guideAddresses_, playlistLocation_, &conversionCapped_));
}

void Form5::catalogueArrived(const QByteArray& answer)
{
    // Nothing from either endpoint must not cost the user the list saved last time.
    const bool updated = !answer.isEmpty()
        && upd::writeListAnswer(QString::fromLatin1(vistrelo::catalogue::kCatalogueFileName), answer);
    // The guide follows the list stored: a playlist's header names it, a service list does not.
    if (updated)
        upd::writePlaylistGuideSetting(guideAddresses_);
    const QString sourceNotice = std::exchange(sourceNotice_, QString());
    Label1->setText(!sourceNotice.isEmpty() ? sourceNotice : updated ? kUpdated : kUpdateFailed);
    QCoreApplication::processEvents();

    if (std::exchange(newList_, false))
        host_.startNewList();
    host_.loadChannelsFromFile();
    host_.loadChannels(false);
    host_.listLoaded();
    // A list longer than any list that is kept says so.
    const QString notice = conversionCapped_ ? vistrelo::catalogue::listCapNotice({.entries = true}) : host_.listNotice();
    // A provider's account state stays: the list's own notice is the list's tool tip too.
    if (updated && !notice.isEmpty() && sourceNotice.isEmpty())
        Label1->setText(notice);
    vistrelo::traceOnce("list-loaded");
    Timer2->start();
}

void Form5::Timer2_Timer()
{
    Timer2->stop();
    hide();
    // Start-up's holdings are gone by now: the download, the file's text, the list before.
    vistrelo::returnFreedMemory();
}
