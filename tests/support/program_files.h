#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QProcess;

namespace vistrelo::test {

// The whole file; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Writes `bytes` to `path`, making its folder first.
bool writeFile(const QString& path, const QByteArray& bytes);
// Runs `program` to its end (10 s at most) and returns what it printed, trimmed.
QString run(const QString& program, const QStringList& arguments);
// Starts `binary` as a user's desktop would, in `folder` with its settings under
// `folder`/config and its runtime folder `folder`/runtime, on the X server; true once it runs.
bool startProgram(QProcess& program, const QString& binary, const QString& folder, const QStringList& arguments = {});
// Kills the program if it still runs.
void endProgram(QProcess& program);
// The X window of the program's shown main window ("Vistrelo"), waited for up to 20 s; 0 when none.
unsigned long findMainWindow();

}  // namespace vistrelo::test
