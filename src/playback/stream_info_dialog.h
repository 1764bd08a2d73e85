#pragma once

#include <QDialog>
#include <QList>
#include <QTimer>

class Player;
class QLabel;

// "Stream information…": what the core says about the stream playing, read again every
// second while the dialog is open.
class StreamInfoDialog : public QDialog {
    Q_OBJECT

public:
    explicit StreamInfoDialog(Player& player);

    // The value shown against `caption` ("Container", "Frame rate"...); empty when there is
    // no such row.
    QString value(const QString& caption) const;

private:
    void refresh();

    Player& player_;
    QTimer timer_;
    QList<QLabel*> captions_;
    QList<QLabel*> values_;
};
