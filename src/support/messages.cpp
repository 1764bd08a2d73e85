#include "support/messages.h"

#include <QApplication>
#include <QMessageBox>

namespace vistrelo {
namespace {

class QtMessageBoxes final : public MessageBoxes {
public:
    void show(const Message& message) override
    {
        QMessageBox box(toQt(message.icon), message.title, message.text, QMessageBox::Ok,
                        QApplication::activeWindow());
        box.exec();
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
        return QMessageBox::NoIcon;
    }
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

}  // namespace vistrelo
