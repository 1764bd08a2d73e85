#pragma once

#include <QString>

namespace vistrelo::test {

// What the update window says, word for word.
inline const QString kInitialNotice = QStringLiteral("Perfoming database update, please be patient.");
inline const QString kUpdated = QStringLiteral("List was updated successfully.");
inline const QString kFailed = QStringLiteral("List update failed. The saved list is used.");

}  // namespace vistrelo::test
