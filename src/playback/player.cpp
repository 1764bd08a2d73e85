#include "playback/player.h"

Player::Player(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);
}

Player::~Player() = default;

void Player::LoadMovie(int, const QString&) {}

void Player::SetVariable(const QString&, const QString&) {}
