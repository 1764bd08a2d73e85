/*
 * Helpers for tests that drive the built program from outside. They read and write whole files and
 * run short commands for their output. They start the program with its settings and runtime folder
 * kept inside a test folder, kill it, and find its main window on the X server.
 */
#include "support/program_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

namespace vistrelo::test {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is not checked; a failure shows up when opening the file fails.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    p.waitForFinished(10000);
    // Output is read even when the 10-second wait ran out, so a slow command returns what it had
    // printed so far.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

bool startProgram(QProcess& program, const QString& binary, const QString& folder, const QStringList& arguments)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(folder).filePath(QStringLiteral("config")));
    // A private runtime folder of its own: the program meets later starts of its own there,
    // never a program another test or the user runs.
    const QString runtime = QDir(folder).filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return false;
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Forces the X11 platform plugin so the window can be found through the X server.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    program.setProcessEnvironment(env);
    program.setWorkingDirectory(folder);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(binary, arguments);
    return program.waitForStarted(10000);
}

void endProgram(QProcess& program)
{
    if (program.state() != QProcess::NotRunning) {
        program.kill();
        program.waitForFinished(5000);
    }
}

unsigned long findMainWindow()
{
    QString id;
    (void)QTest::qWaitFor([&] {
        // Polls for up to 20 s and keeps the first window id printed. If the wait ends empty,
        // toULong of an empty string gives 0.
        id = run(QStringLiteral("xdotool"), {"search", "--onlyvisible", "--name", "^Vistrelo$"}).section('\n', 0, 0);
        return !id.isEmpty();
    }, 20000);
    return id.toULong();
}

}  // namespace vistrelo::test
