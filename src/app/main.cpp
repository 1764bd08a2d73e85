#include "app/provider_command.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"
#include "shell/form1.h"
#include "shell/later_start.h"
#include "shell/termination.h"
#include "instance/program_instance.h"

#include <QApplication>
#include <clocale>
#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char* argv[])
{
#ifdef __GLIBC__
    // Two heaps, not up to eight per core: the picture's thread, the player core's and the
    // decoders' would each keep what they freed, 11 MiB more while playing. Before any
    // thread starts.
    mallopt(M_ARENA_MAX, 2);
    // Blocks of 4 MiB and more (a full-screen picture is 8 MiB) are mapped on their own and
    // given back when freed. Left to itself, glibc raises this limit at the first such free
    // and keeps the later ones in a heap: each channel started in full screen left 10 MiB
    // behind, three times over, in an hour of use.
    mallopt(M_MMAP_THRESHOLD, 4 * 1024 * 1024);
#endif
    if (const std::optional<int> code = vistrelo::answerInformationRequest(argc, argv))
        return *code;
    if (const std::optional<int> code = vistrelo::answerProviderCommand(argc, argv))
        return *code;
    QApplication app(argc, argv);
    // libmpv parses numbers with the C locale.
    std::setlocale(LC_NUMERIC, "C");
    // Before the working folder changes: a playlist path is relative to where the user was.
    const std::optional<vistrelo::CommandLine> commandLine = vistrelo::readCommandLine();
    if (!commandLine)
        return 2;
    // One program per user and display: a later start hands its playlist over and ends.
    const std::unique_ptr<vistrelo::instance::ProgramInstance> instance =
        vistrelo::instance::ProgramInstance::forSession();
    if (instance && !instance->takePlace())
        return vistrelo::handOverToRunningProgram(*instance, *commandLine);
    vistrelo::applyCommandLine(*commandLine);
    vistrelo::enterWorkingFolder(QCoreApplication::applicationDirPath());
    Form1 form;
    vistrelo::closeOnTerminationSignals(form);
    // The catalogue is written back and the hooks are off: the program ends at once, also
    // when the window is closed while it is still starting.
    QObject::connect(&form, &Form1::unloaded, [&instance] {
        if (instance)
            instance->release();
        vistrelo::endProgramNow(0);
    });
    form.Form_Load();
    form.show();
    form.restoreWindowGeometry();
    if (instance)
        vistrelo::openLaterStartsIn(*instance, form);
    return app.exec();
}
