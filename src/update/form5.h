#pragma once

#include "update/image_box.h"

#include <QWidget>
#include <memory>

class CatalogueHost;
class QLabel;
class QTimer;

namespace vistrelo::update {
class ListDownload;
}

// The "Updating Vistrelo" window: fetches the catalogue and has the main window list it.
class Form5 : public QWidget {
    Q_OBJECT

public:
    explicit Form5(CatalogueHost& host, QWidget* parent = nullptr);
    ~Form5() override;

    void Form_Load();

    // Event handlers, public so that tests can drive them.
    void Timer1_Timer();
    void Timer2_Timer();

    // The fetch behind Timer1; tests shorten its limits.
    vistrelo::update::ListDownload& listDownload() { return *Inet1; }

    QLabel* Label1 = nullptr;
    ImageBoxArray AnimatedGIF;
    QTimer* AnimationTimer = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;

private:
    void listArrived(const QByteArray& answer);

    CatalogueHost& host_;
    std::unique_ptr<vistrelo::update::ListDownload> Inet1;
};
