#include "support/message_recorder.h"

#include <QDir>

namespace vistrelo::test {

MessageRecorder::MessageRecorder() : previous_(setMessageBoxes(this)) {}

MessageRecorder::~MessageRecorder()
{
    setMessageBoxes(previous_);
}

ScopedWorkingFolder::ScopedWorkingFolder() : previous_(QDir::currentPath())
{
    QDir::setCurrent(dir_.path());
}

ScopedWorkingFolder::~ScopedWorkingFolder()
{
    QDir::setCurrent(previous_);
}

}  // namespace vistrelo::test
