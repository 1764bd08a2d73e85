/*
 * Every message goes to the installed MessageBoxes, or to one QMessageBox-backed instance when
 * none is installed. That default instance records its open boxes, innermost last, so
 * dismissMessages can end every modal loop at once. It also sets a file-wide flag, after which the
 * default instance prints messages to stderr.
 */
#include "support/messages.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <cstdio>

namespace vistrelo {
namespace {

bool dismissed = false;

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(const Message& message) override
    {
        // After dismissal a message becomes one stderr line, "title: text", so nothing waits for a
        // click.
        if (dismissed) {
            std::fprintf(stderr, "%s: %s\n", qUtf8Printable(message.title), qUtf8Printable(message.text));
            return;
        }
        QMessageBox box(toQt(message.icon), message.title, message.text, QMessageBox::Ok,
                        QApplication::activeWindow());
        // The box lives on the stack, so its pointer stays in open_ only while exec runs and is
        // removed before the box is destroyed.
        open_.append(&box);
        box.exec();
        open_.removeOne(&box);
    }

    // Each one's own loop ends as the loops nested in it return.
    void closeAll()
    {
        for (QMessageBox* box : std::as_const(open_))
            box->done(QMessageBox::Ok);
    }

private:
    static QMessageBox::Icon toQt(MessageIcon icon)
    {
        switch (icon) {
        case MessageIcon::Information: return QMessageBox::Information;
        case MessageIcon::Warning: return QMessageBox::Warning;
        case MessageIcon::Critical: return QMessageBox::Critical;
        case MessageIcon::None: break;
        }
        // None, and any value outside the enum, map to NoIcon.
        return QMessageBox::NoIcon;
    }

    QList<QMessageBox*> open_;  // innermost last
};

QtMessageBoxes& defaultBoxes()
{
    static QtMessageBoxes boxes;
    return boxes;
}

MessageBoxes* current = nullptr;

}  // namespace

MessageBoxes& messageBoxes()
{
    // A null current means no test installed boxes, so the default serves.
    return current ? *current : defaultBoxes();
}

MessageBoxes* setMessageBoxes(MessageBoxes* boxes)
{
    MessageBoxes* previous = current;
    current = boxes;
    return previous;
}

void showMessage(const QString& text, MessageIcon icon, const QString& title)
{
    messageBoxes().show(Message{title, text, icon});
}

void dismissMessages()
{
    dismissed = true;
    // Only the default boxes are closed; an installed MessageBoxes is left alone and still
    // receives later show calls.
    defaultBoxes().closeAll();
}

bool messagesDismissed()
{
    return dismissed;
}

}  // namespace vistrelo
