// Helper of the save-kill test: loads two catalogues into two main windows, then saves
// them in turn into one working folder, one save for each byte read from its input, until
// it is killed. Prints "ready" once loaded and "begin N" / "end N <us>" around each save.
//
//   catalogue_saver <folder of catalogue A> <folder of catalogue B> <folder to save in>
#include "shell/form1.h"
#include "support/messages.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <cstdio>
#include <unistd.h>

namespace {

// A message means the save did not happen as it should; the test sees the exit status.
class FailOnMessage final : public vistrelo::MessageBoxes {
public:
    void show(const vistrelo::Message& message) override
    {
        std::fprintf(stderr, "catalogue_saver: %s\n", qPrintable(message.text));
        ::_exit(3);
    }
};

void say(const QByteArray& line)
{
    const QByteArray text = line + '\n';
    (void)::write(STDOUT_FILENO, text.constData(), static_cast<size_t>(text.size()));
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    FailOnMessage messages;
    vistrelo::setMessageBoxes(&messages);

    Form1 first;
    Form1 second;
    QDir::setCurrent(QString::fromLocal8Bit(argv[1]));
    first.loadChannelsFromFile();
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
    second.loadChannelsFromFile();
    QDir::setCurrent(QString::fromLocal8Bit(argv[3]));
    say("ready");

    QElapsedTimer clock;
    char go = 0;
    for (int n = 0; ::read(STDIN_FILENO, &go, 1) == 1; ++n) {
        say("begin " + QByteArray::number(n));
        clock.start();
        (n % 2 == 0 ? first : second).saveToFile();
        say("end " + QByteArray::number(n) + ' ' + QByteArray::number(clock.nsecsElapsed() / 1000) + "us");
    }
    return 0;
}
