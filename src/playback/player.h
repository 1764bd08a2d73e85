#pragma once

#include <QString>
#include <QWidget>

// The player area of the main window. Keeps the surface the window talks to: load the
// player profile once, hand it a stream address through the variable "l", and hear of
// picture size changes through FSCommand.
class Player : public QWidget {
    Q_OBJECT

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    void LoadMovie(int layer, const QString& path);
    void SetVariable(const QString& name, const QString& value);

signals:
    void FSCommand(const QString& command, const QString& args);
};
