#pragma once

#include <QString>

namespace vistrelo {

// An installed program keeps its channel list and scratch files in a folder of the user's
// ("$XDG_DATA_HOME/vistrelo"), made on first start with the progress animation copied in.
// Run from a build tree, it works in the folder it was started in. Returns the folder the
// program now works in.
QString enterWorkingFolder(const QString& programFolder);

}  // namespace vistrelo
