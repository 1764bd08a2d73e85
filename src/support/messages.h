#pragma once

#include <QString>

namespace vistrelo {

enum class MessageIcon { None, Information, Warning, Critical };

struct Message {
    QString title;
    QString text;
    MessageIcon icon = MessageIcon::None;
};

// Every modal message of the program goes through this, so tests can see what was
// shown without running a modal loop.
class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    virtual void show(const Message& message) = 0;
};

// The message boxes in use: the QMessageBox-backed one unless a test installed another.
MessageBoxes& messageBoxes();
// Installs `boxes` (not owned) and returns the previous one; nullptr restores the default.
MessageBoxes* setMessageBoxes(MessageBoxes* boxes);

// Shows a modal message with an OK button.
void showMessage(const QString& text, MessageIcon icon, const QString& title);

// The program is ending without a user to answer (a termination signal): the message boxes
// open now are closed, and later messages are written to the standard error output instead
// of waiting for a click.
void dismissMessages();
bool messagesDismissed();

}  // namespace vistrelo
