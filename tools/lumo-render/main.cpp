// lumo-render: renders one lumoButtons_H to a PNG, offscreen, for looking at a style.
#include "render.h"

#include <QApplication>
#include <cstdio>

// Exits 0 after writing, 2 on misuse (bad arguments or nothing to write) and 1 when rendering or
// saving fails. On success it prints the written image's width and height.
int main(int argc, char** argv)
{
    // No display is needed or wanted.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Created after the environment variable is set, so the offscreen platform takes effect; it is
    // needed because buttons are real widgets.
    QApplication app(argc, argv);

    namespace render = vistrelo::buttons::render;
    // parseArguments expects the list without the program name.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // Help is looked for before parsing, so -h or --help wins even beside arguments that would
    // otherwise be rejected.
    if (arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"))) {
        std::fputs(qPrintable(render::usage()), stdout);
        return 0;
    }
    render::Request request;
    QString error;
    if (!render::parseArguments(arguments, request, error)) {
        std::fprintf(stderr, "lumo-render: %s\n%s", qPrintable(error), qPrintable(render::usage()));
        return 2;
    }
    // parseArguments already refused --gallery with any other argument, so this branch ignores the
    // rest of the request.
    if (!request.gallery.isEmpty()) {
        const QImage sheet = render::renderGallery();
        if (!sheet.save(request.gallery, "PNG")) {
            std::fprintf(stderr, "lumo-render: cannot write %s\n", qPrintable(request.gallery));
            return 1;
        }
        std::printf("%dx%d\n", sheet.width(), sheet.height());
        return 0;
    }
    // Without -o, --mask or --gallery there is no output, which counts as misuse and returns 2.
    if (request.output.isEmpty() && request.maskOutput.isEmpty()) {
        std::fprintf(stderr, "lumo-render: nothing to write: give -o, --mask or --gallery\n%s", qPrintable(render::usage()));
        return 2;
    }
    render::Rendered rendered;
    if (!render::renderButton(request, rendered, error)) {
        std::fprintf(stderr, "lumo-render: %s\n", qPrintable(error));
        return 1;
    }
    // Image and mask are each saved only when asked for, independently; the first failed save ends
    // the run with 1.
    if (!request.output.isEmpty() && !rendered.image.save(request.output, "PNG")) {
        std::fprintf(stderr, "lumo-render: cannot write %s\n", qPrintable(request.output));
        return 1;
    }
    if (!request.maskOutput.isEmpty() && !rendered.mask.save(request.maskOutput, "PNG")) {
        std::fprintf(stderr, "lumo-render: cannot write %s\n", qPrintable(request.maskOutput));
        return 1;
    }
    // Printed from the rendered image, whose size may differ from the requested --size when the
    // shape changes it.
    std::printf("%dx%d\n", rendered.image.width(), rendered.image.height());
    return 0;
}
