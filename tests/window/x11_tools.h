#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <memory>

namespace vistrelo::window::test {

// Runs xdotool to its end; it sends real input through the XTEST extension.
bool xdotool(const QStringList& args);

// Another X client with a window of its own: xev, printing the key events it receives.
class XevWitness {
public:
    XevWitness();
    ~XevWitness();

    bool started() const { return !windowId_.isEmpty(); }
    // Gives the witness the keyboard focus.
    bool focus();
    // The Esc key events (down and up) the witness received so far.
    int escapeEvents();
    QString output();

private:
    std::unique_ptr<QProcess> process_;
    QString windowId_;
    QByteArray output_;
};

}  // namespace vistrelo::window::test
