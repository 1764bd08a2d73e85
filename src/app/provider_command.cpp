/*
 * Runs the provider commands from the command line without opening a window. answerProviderCommand
 * scans the arguments for a provider flag and checks their count, then hands off to addProvider or
 * removeProvider. addProvider checks the server and user, reads the password with readPasswordLine
 * and writes it under a key made from server and user. Before that it drops any secret kept under
 * a different saved login's key. Exit codes are 2 for bad input, 1 when the settings cannot be
 * written and 0 on success.
 */
#include "app/provider_command.h"

#include "provider/password_store.h"
#include "provider/provider_source.h"
#include "settings/settings.h"

#include <QCoreApplication>
#include <QString>
#include <cstdio>
#include <cstring>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace vistrelo {
namespace {

namespace prov = provider;

// Echo off on the terminal while it lives; the terminal's own settings back after.
class NoEcho {
public:
    // TCSAFLUSH also discards input typed before the prompt. If tcgetattr fails, active_ stays
    // false, so the destructor leaves the terminal alone.
    explicit NoEcho(int fd) : fd_(fd)
    {
        if (tcgetattr(fd_, &saved_) != 0)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        active_ = tcsetattr(fd_, TCSAFLUSH, &quiet) == 0;
    }
    ~NoEcho()
    {
        if (active_)
            tcsetattr(fd_, TCSAFLUSH, &saved_);
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    int fd_;
    termios saved_{};
    bool active_ = false;
};

// The first line of standard input, without its line end.
QString readPasswordLine(const QString& user, const QUrl& server)
{
    const bool terminal = isatty(STDIN_FILENO) == 1;
    std::string line;
    {
        // The inner scope ends NoEcho's life before the newline below, so echo is back on before
        // anything else is written.
        std::optional<NoEcho> quiet;
        if (terminal) {
            std::fprintf(stderr, "Password of %s at %s: ", qPrintable(user),
                         qPrintable(server.toDisplayString()));
            std::fflush(stderr);
            // Echo goes off only after the prompt is flushed, and only on a terminal; piped input
            // needs no prompt.
            quiet.emplace(STDIN_FILENO);
        }
        // At most 4 KiB: a password, not a file piped in by mistake.
        int c = 0;
        // Reading stops at end of input, at the first newline or once 4096 characters are kept,
        // whichever comes first.
        while ((c = std::fgetc(stdin)) != EOF && c != '\n' && line.size() < 4096)
            line.push_back(static_cast<char>(c));
    }
    if (terminal)
        std::fputc('\n', stderr);
    // Drops the carriage return that CRLF input leaves before the newline.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

int addProvider(const QString& serverText, const QString& userText)
{
    // The server is checked before the user, so input with both wrong reports only the server.
    const std::optional<QUrl> server = prov::serverAddress(serverText);
    const QString user = userText.trimmed();
    if (!server) {
        std::fprintf(stderr, "vistrelo: %s is not an http or https server address\n", qPrintable(serverText));
        return 2;
    }
    if (user.isEmpty()) {
        std::fprintf(stderr, "vistrelo: the user name is empty\n");
        return 2;
    }
    const QString password = readPasswordLine(user, *server);
    if (password.isEmpty()) {
        std::fprintf(stderr, "vistrelo: no password was given\n");
        return 2;
    }
    const QString key = prov::secretKey(*server, user);
    // The old secret is removed only when the saved login maps to a different key; re-adding the
    // same server and user leaves it for writeNow.
    if (const std::optional<prov::SavedLogin> old = prov::readSavedLogin()) {
        const QString oldKey = prov::secretKey(old->server, old->user);
        if (oldKey != key)
            prov::secret_store::removeNow(oldKey);
    }
    prov::password_file::remove();
    const prov::StoreOutcome stored = prov::secret_store::writeNow(key, password);
    // Short-circuit: if saveLogin fails, the playlist setting is not removed. Either failure
    // returns 1 even if the password was stored.
    if (!prov::saveLogin(*server, user) || !settings::remove(settings::kPlaylist)) {
        std::fprintf(stderr, "vistrelo: the settings could not be written\n");
        return 1;
    }
    // Any outcome other than Done is reported as having no secret store.
    if (stored == prov::StoreOutcome::Done)
        std::printf("Provider %s at %s saved; the password is in the desktop's secret store.\n", qPrintable(user),
                    qPrintable(server->toDisplayString()));
    else
        std::printf("Provider %s at %s saved. There is no secret store on this desktop: the password is not "
                    "kept, and Vistrelo asks for it at each start.\n",
                    qPrintable(user), qPrintable(server->toDisplayString()));
    return 0;
}

int removeProvider()
{
    // The secret is removed before the saved login is forgotten, while the login still tells which
    // key to remove.
    if (const std::optional<prov::SavedLogin> saved = prov::readSavedLogin())
        prov::secret_store::removeNow(prov::secretKey(saved->server, saved->user));
    prov::password_file::remove();
    if (!prov::forgetSavedLogin()) {
        std::fprintf(stderr, "vistrelo: the settings could not be written\n");
        return 1;
    }
    std::printf("Provider removed; the list service is the source again.\n");
    return 0;
}

}  // namespace

std::optional<int> answerProviderCommand(int argc, char* argv[])
{
    int at = -1;
    // A "--" ends the scan, so a flag after it is not a command. The first provider flag found
    // wins.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "--add-provider") == 0 || std::strcmp(argv[i], "--remove-provider") == 0) {
            at = i;
            break;
        }
    }
    if (at < 0)
        return std::nullopt;
    // The secret store answers over the session bus: an event loop, but no window.
    QCoreApplication app(argc, argv);
    const bool adding = std::strcmp(argv[at], "--add-provider") == 0;
    // The count covers the program name, so "vistrelo --add-provider SERVER USER" gives 4 and
    // "vistrelo --remove-provider" gives 2.
    const int expected = adding ? 4 : 2;
    if (argc != expected) {
        std::fprintf(stderr, adding ? "usage: vistrelo --add-provider SERVER USER (the password on standard input)\n"
                                    : "usage: vistrelo --remove-provider\n");
        return 2;
    }
    if (!adding)
        return removeProvider();
    return addProvider(QString::fromLocal8Bit(argv[at + 1]), QString::fromLocal8Bit(argv[at + 2]));
}

}  // namespace vistrelo
