/*
 * Handles the command line in two passes that share one description. answerInformationRequest
 * scans the raw arguments before any application object exists and, only for help or version
 * flags, builds a temporary QCoreApplication and lets QCommandLineParser print and exit.
 * readCommandLine later parses the running application's arguments, allows at most one playlist
 * and resolves it to its setting value, which applyCommandLine stores.
 */
#include "shell/command_line.h"

#include "update/playlist_source.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <cstdio>

namespace vistrelo {
namespace {

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Vistrelo, a player for internet television channels."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Answered before this parser runs (app/provider_command.h); here for the help text.
    parser.addOption({QStringLiteral("add-provider"),
                      QStringLiteral("Saves a TV provider (its player API) as the channel source; the password is "
                                     "read from standard input and kept in the desktop's secret store."),
                      QStringLiteral("SERVER USER")});
    parser.addOption({QStringLiteral("remove-provider"), QStringLiteral("Forgets the TV provider and its password.")});
    parser.addPositionalArgument(
        QStringLiteral("PLAYLIST"),
        QStringLiteral("An M3U playlist to open, a file or an http/https address; it is remembered for later starts."),
        QStringLiteral("[PLAYLIST]"));
}

void setNames()
{
    QCoreApplication::setApplicationName(QStringLiteral("vistrelo"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VISTRELO_VERSION));
}

}  // namespace

std::optional<int> answerInformationRequest(int argc, char* argv[])
{
    bool asks = false;
    // Arguments after "--" are positional, so a playlist named like a flag is not taken as a
    // request.
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (argument == "--")
            break;
        asks = asks || argument == "-h" || argument == "--help" || argument == "--help-all" || argument == "-v"
               || argument == "--version" || argument == "-?";
    }
    if (!asks)
        return std::nullopt;
    // QCommandLineParser::process needs an application object for the arguments and names it
    // reports.
    QCoreApplication app(argc, argv);
    setNames();
    QCommandLineParser parser;
    describe(parser);
    parser.process(app);  // prints and ends the program
    return 0;
}

std::optional<CommandLine> readCommandLine()
{
    QCommandLineParser parser;
    describe(parser);
    // parse, unlike process, does not exit on an unknown option, so the error is printed here and
    // the caller gets nothing.
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "vistrelo: %s\n", qPrintable(parser.errorText()));
        return std::nullopt;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "vistrelo: one playlist at most\n");
        return std::nullopt;
    }
    CommandLine commandLine;
    if (positional.isEmpty())
        return commandLine;
    const std::optional<update::PlaylistSource> playlist =
        update::playlistSourceFrom(positional.first(), QDir::currentPath(), true);
    if (!playlist) {
        std::fprintf(stderr, "vistrelo: %s is neither a playlist file nor an http or https address\n",
                     qPrintable(positional.first()));
        return std::nullopt;
    }
    commandLine.playlist = playlist->settingValue();
    return commandLine;
}

void applyCommandLine(const CommandLine& commandLine)
{
    // Without a playlist the setting is not written, so the one remembered from an earlier start
    // stays.
    if (!commandLine.playlist.isEmpty())
        update::writePlaylistSetting(commandLine.playlist);
}

}  // namespace vistrelo
