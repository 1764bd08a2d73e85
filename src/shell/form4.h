#pragma once

#include <QWidget>

class Form1;
class QLabel;

// The splash window shown while the main window starts.
class Form4 : public QWidget {
    Q_OBJECT

public:
    explicit Form4(const Form1& main, QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;

private:
    void Form_Load(const Form1& main);
};
