// A termination signal while a message box waits for a click: the box closes, no other one
// opens, and the ordinary shutdown runs to its end.
#include "shell/form1.h"
#include "shell/termination.h"
#include "support/message_recorder.h"
#include "support/messages.h"
#include "support/wait.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QTimer>
#include <csignal>
#include <gtest/gtest.h>
#include <unistd.h>

namespace vistrelo::test {
namespace {

// Counts the boxes that open, sends SIGTERM to the process once the first is up, and closes
// any box still open after the deadline, so that a shutdown held by one fails rather than hangs.
class BoxWatch : public QObject {
public:
    int opened = 0;
    bool heldPastDeadline = false;

    BoxWatch()
    {
        deadline_.setRemainingTime(10000);
        connect(&poll_, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal && deadline_.hasExpired()) {
                heldPastDeadline = true;
                if (auto* box = qobject_cast<QMessageBox*>(modal))
                    box->done(QMessageBox::Ok);
                return;
            }
            if (!modal || modal == last_)
                return;
            last_ = modal;
            ++opened;
            if (opened == 1)
                ::kill(::getpid(), SIGTERM);
        });
        poll_.start(10);
    }

private:
    QTimer poll_;
    QDeadlineTimer deadline_;
    QPointer<QWidget> last_;
};

// The first start without a list: its message waits, and the shutdown's reload would show it again.
TEST(Termination, ClosesTheOpenMessageAndShutsDownWithoutAnother)
{
    ScopedWorkingFolder folder;
    Form1 form;
    bool unloaded = false;
    QObject::connect(&form, &Form1::unloaded, [&] { unloaded = true; });
    closeOnTerminationSignals(form);
    form.show();

    BoxWatch watch;
    form.loadChannelsFromFile();  // no "uninit.dll": the debug-mode message, modal

    EXPECT_TRUE(unloaded) << "the shutdown ran while the box was open";
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(watch.opened, 1);
    EXPECT_FALSE(watch.heldPastDeadline);
    EXPECT_TRUE(messagesDismissed());
}

}  // namespace
}  // namespace vistrelo::test
