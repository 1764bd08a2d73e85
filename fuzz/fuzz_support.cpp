#include "fuzz_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vistrelo::fuzz {

void startApplication(const char* programName)
{
    // QApplication keeps references to its argument count and vector. It is never
    // destroyed: libFuzzer leaves through exit(), from wherever it happens to be.
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(programName), nullptr};
    static QApplication* app = nullptr;
    if (app)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing here may read or write the settings of the user running the fuzzer.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratchFolder()));
    app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
}

QString scratchFolder()
{
    static std::unique_ptr<QTemporaryDir> dir;
    if (!dir) {
        dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/vistrelo-fuzz-XXXXXX"));
        if (!dir->isValid())
            fail("no scratch folder", dir->errorString());
    }
    return dir->path();
}

InScratchFolder::InScratchFolder() : previous_(QDir::currentPath())
{
    if (!QDir::setCurrent(scratchFolder()))
        fail("cannot enter the scratch folder", scratchFolder());
}

InScratchFolder::~InScratchFolder()
{
    QDir::setCurrent(previous_);
}

MessageCounter& messages()
{
    static MessageCounter counter;
    static const bool installed = (setMessageBoxes(&counter), true);
    (void)installed;
    return counter;
}

void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "invariant broken: %s %s\n", what, qPrintable(detail));
    std::fflush(stderr);
    std::abort();
}

}  // namespace vistrelo::fuzz
