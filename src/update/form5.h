#pragma once

#include <QWidget>

class CatalogueHost;
class QLabel;
class QTimer;

// The "Updating Vistrelo" window: fetches the catalogue and has the main window list it.
class Form5 : public QWidget {
    Q_OBJECT

public:
    explicit Form5(CatalogueHost& host, QWidget* parent = nullptr);
    ~Form5() override;

    void Form_Load();

    QLabel* Label1 = nullptr;
    QTimer* Timer1 = nullptr;
    QTimer* Timer2 = nullptr;
    QTimer* AnimationTimer = nullptr;

private:
    void Timer1_Timer();
    void Timer2_Timer();

    CatalogueHost& host_;
};
