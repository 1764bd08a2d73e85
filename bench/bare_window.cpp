// The idle and start-up reference: a plain Qt window of the main window's size with nothing
// in it, so the benchmarks can tell what Qt and the X server cost on their own.
#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.resize(800, 447);
    window.show();
    return app.exec();
}
