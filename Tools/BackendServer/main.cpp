// zanth-backend-server: the local backend of a run and of the tests.
#include "Game/Wire/GameEvents.h"
#include "Tools/BackendServer/BackendServer.h"
#include "Tools/BackendServer/GameEvents.h"

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace
{
// Goes to standard output even when ParseArguments ends with an error; the error line itself goes
// to standard error. An option added to ParseArguments has to be written in here by hand.
void Usage()
{
    std::cout << "usage: zanth-backend-server [options]\n"
                 "  --port N            WebSocket port on 127.0.0.1 (0: any free port; default 0)\n"
                 "  --file-port N       HTTP port of files and usage analytics (default 0; the data\n"
                 "                      builder's analytics settings name 8788)\n"
                 "  --database DB       a SQLite database file (default :memory:), or a PostgreSQL\n"
                 "                      server as postgresql://[user@]host[:port]/name (its password\n"
                 "                      from PGPASSFILE or ~/.pgpass, never the command line)\n"
                 "  --workers N         store connections and the threads that use them (default 4)\n"
                 "  --cert FILE         TLS certificate chain (PEM); with --key serves wss://\n"
                 "  --key FILE          TLS private key (PEM)\n"
                 "  --secret-file FILE  file holding the handshake secret\n"
                 "                      (else the environment variable ZANTH_BACKEND_SECRET)\n"
                 "  --tutorial FILE     the game's tutorial maze dictionary (JSON), stored under the\n"
                 "                      id \"tutorial\" unless the database has it already\n"
                 "  --max-connections-per-address N\n"
                 "                      open connections one address may hold (default 256)\n"
                 "  --max-new-accounts-per-address N\n"
                 "                      accounts one address may make an hour (default 10)\n"
                 "  --backup FILE       with a SQLite --database: copy it into the new file FILE as\n"
                 "                      one snapshot, while servers write it, and exit\n"
                 "The game's events are answered by the game's server scripts.\n"
                 "Prints one line \"ready <url> <file url>\" when it listens; stops on SIGINT or SIGTERM.\n";
}

// Reads the whole file in binary, so line ends stay as they are. When the file cannot be opened,
// text keeps its old value; an empty file gives an empty text and true.
bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream contents;
    contents << file.rdbuf();
    text = contents.str();
    return true;
}

bool ReadSecret(const std::string& path, std::string& secret)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    std::ostringstream text;
    text << file.rdbuf();
    secret = text.str();
    // Editors and echo end a file with a line break, which would otherwise count as part of the
    // secret. Only line ends at the very end go: "abc\r\n" becomes "abc", while spaces and inner
    // line breaks stay.
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r'))
        secret.pop_back();
    return true;
}

// Takes decimal numbers from 0 to 65535 and leaves port alone on failure. "80x" fails because end
// stops at the x; a number too large for long comes back as the largest long and fails the range
// test.
bool ParsePort(const char* text, std::uint16_t& port)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (!end || *end || value < 0 || value > 65535)
        return false;
    port = std::uint16_t(value);
    return true;
}

// What the command line asks for.
struct Arguments
{
    Zanth::BackendServer::Options options;
    // An empty string means that the option was not given: main then makes no backup, Serve seeds
    // no tutorial, and TakeKeys looks for the secret in the environment.
    std::string cert, key, secretFile, tutorialFile, backupFile;
};

// Reads the options into args; the exit status when the program ends here.
std::optional<int> ParseArguments(int argc, char** argv, Arguments& args)
{
    // Status 0 follows a request for help and 2 a bad command line; no status means that the
    // program goes on. When an option is repeated, the last one wins.
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // Help takes no value, so it is tested before the check for one; after that check it would
        // fail as the last argument.
        if (arg == "--help" || arg == "-h")
        {
            Usage();
            return 0;
        }
        if (!hasValue)
        {
            std::cerr << "missing value after " << arg << "\n";
            Usage();
            return 2;
        }
        // Every option from here on has a value, and the next argument is taken as that value
        // whatever it looks like, even with leading dashes.
        const char* value = argv[++i];
        // A port that does not parse makes the condition false, so the option matches nothing
        // further down and ends at the "bad option" message.
        if (arg == "--port" && ParsePort(value, args.options.port)) continue;
        if (arg == "--file-port" && ParsePort(value, args.options.filePort)) continue;
        if (arg == "--database") { args.options.databaseFile = value; continue; }
        if (arg == "--cert") { args.cert = value; continue; }
        if (arg == "--key") { args.key = value; continue; }
        if (arg == "--secret-file") { args.secretFile = value; continue; }
        if (arg == "--tutorial") { args.tutorialFile = value; continue; }
        if (arg == "--backup") { args.backupFile = value; continue; }
        if (arg == "--workers")
        {
            char* end = nullptr;
            const long count = std::strtol(value, &end, 10);
            // Zero is refused, which also catches a value without digits, as strtol gives 0 for
            // it. A refused count leaves the block without continue and reaches the error below:
            // "--workers 300" prints "bad option --workers".
            if (end && !*end && count > 0 && count <= 256)
            {
                args.options.workers = int(count);
                continue;
            }
        }
        if (arg == "--max-new-accounts-per-address")
        {
            char* end = nullptr;
            const long count = std::strtol(value, &end, 10);
            if (end && !*end && count > 0)
            {
                args.options.maxNewAccountsPerAddress = std::size_t(count);
                continue;
            }
        }
        if (arg == "--max-connections-per-address")
        {
            char* end = nullptr;
            const long count = std::strtol(value, &end, 10);
            if (end && !*end && count > 0)
            {
                args.options.maxConnectionsPerAddress = std::size_t(count);
                continue;
            }
        }
        std::cerr << "bad option " << arg << "\n";
        Usage();
        return 2;
    }
    return std::nullopt;
}

// The handshake secret and the TLS files; the exit status when they do not do.
std::optional<int> TakeKeys(Arguments& args)
{
    // The file wins over the environment variable. A file that was named but cannot be read ends
    // the program; the variable is not tried in its place.
    if (!args.secretFile.empty())
    {
        if (!ReadSecret(args.secretFile, args.options.secret))
        {
            std::cerr << "cannot read the secret file " << args.secretFile << "\n";
            return 2;
        }
    }
    else if (const char* env = std::getenv("ZANTH_BACKEND_SECRET"))
        args.options.secret = env;
    else
    {
        std::cerr << "no secret: give --secret-file or set ZANTH_BACKEND_SECRET\n";
        return 2;
    }
    // True when exactly one of the two is given. Both empty passes and leaves options.tls unset.
    if (args.cert.empty() != args.key.empty())
    {
        std::cerr << "--cert and --key go together\n";
        return 2;
    }
    if (!args.cert.empty())
        args.options.tls = Zanth::TlsFiles{args.cert, args.key};
    return std::nullopt;
}

// Serves until SIGINT or SIGTERM.
int Serve(Arguments args)
{
    // Block the stop signals before the server's thread starts, so that only sigwait sees them.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Threads inherit the mask of the thread that creates them, so this covers those the server
    // starts later. A signal that comes before sigwait stays pending and is taken there, not lost.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // Only the options are moved out; args.tutorialFile is still needed further down.
    Zanth::BackendServer server(std::move(args.options));
    std::string error;
    if (!server.Start(&error))
    {
        std::cerr << "cannot start: " << error << "\n";
        return 1;
    }
    Zanth::GameServer::Install(server, [](const std::string& line) { std::cerr << line << "\n"; });
    if (!args.tutorialFile.empty())
    {
        std::string json;
        // SeedMaze is reached only with a text that was read. A failure here is reported and the
        // server runs on without the seeded maze.
        if (!ReadText(args.tutorialFile, json) || !server.SeedMaze(std::string(Corlith::GameEvents::kTutorialMazeId), json))
            std::cerr << "the tutorial maze " << args.tutorialFile << " is not a readable JSON object; not seeded\n";
    }
    // Printed after the start, the game's scripts and the tutorial, so a program that waits for
    // this line finds them done. endl flushes, without which the line could sit in the buffer of a
    // pipe while sigwait blocks.
    std::cout << "ready " << server.Url() << " " << server.FileUrl() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    server.Stop();
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    Arguments args;
    if (const std::optional<int> status = ParseArguments(argc, argv, args))
        return *status;
    // Comes before TakeKeys, so a backup needs neither a secret nor TLS files, and no server is
    // started for it.
    if (!args.backupFile.empty())
    {
        std::string error;
        if (!Zanth::ServerStore::Backup(args.options.databaseFile, args.backupFile, &error))
        {
            std::cerr << "backup failed: " << error << "\n";
            return 1;
        }
        std::cout << "backed up to " << args.backupFile << std::endl;
        return 0;
    }
    if (const std::optional<int> status = TakeKeys(args))
        return *status;
    return Serve(std::move(args));
}
