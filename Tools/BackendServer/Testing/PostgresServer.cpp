#include "Tools/BackendServer/Testing/PostgresServer.h"
#include "Tools/BackendServer/Testing/ServerProgram.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Zanth::Testing
{
namespace
{
constexpr const char* User = "zanth";
constexpr const char* Port = "5432"; // names the socket in the private folder only

// Runs a program without a shell; its output goes to log. True when it exits with 0.
bool RunProgram(const std::vector<std::string>& arguments, const std::string& log)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0)
        {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        const int none = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (none >= 0)
            dup2(none, STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
    {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The newest installed server's programs.
std::string ServerBin()
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin" / "initdb"))
            found.push_back(entry.path() / "bin");
    if (found.empty())
        return {};
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
        return std::atoi(a.parent_path().filename().c_str()) < std::atoi(b.parent_path().filename().c_str());
    });
    return found.back().string();
}

std::string ReadAll(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}
} // namespace

PostgresServer::PostgresServer(const std::string& cpus)
{
    m_bin = ServerBin();
    if (m_bin.empty())
    {
        m_error = "no PostgreSQL server programs under /usr/lib/postgresql (bash scripts/setup installs them)";
        return;
    }
    // As root the cluster's user must reach the folder: /tmp, whatever TMPDIR names.
    const std::filesystem::path temp = geteuid() == 0 ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    std::string pattern = (temp / "zanth-pg-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
    {
        m_error = "cannot make a folder for the cluster";
        return;
    }
    m_folder = pattern;
    // The server refuses to run as root: as root the cluster goes to the unprivileged postgres user.
    std::vector<std::string> as;
    if (geteuid() == 0)
    {
        const passwd* postgres = getpwnam("postgres");
        if (!postgres || chown(m_folder.c_str(), postgres->pw_uid, postgres->pw_gid) != 0)
        {
            m_error = "running as root needs the postgres user (bash scripts/setup installs it)";
            return;
        }
        m_asPostgres = true;
        as = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    }
    const std::string log = m_folder + "/setup.log";
    const std::string data = m_folder + "/data";
    std::vector<std::string> initdb = as;
    for (const char* part : {"/initdb", "-D"})
        initdb.push_back(part[0] == '/' ? m_bin + part : std::string(part));
    // Trust holds only on the socket in this folder, which its owner alone may enter.
    initdb.insert(initdb.end(), {data, "-U", User, "--auth=trust", "--no-locale", "-E", "UTF8", "--no-sync"});
    if (!RunProgram(initdb, m_folder + "/initdb.log"))
    {
        m_error = "initdb failed: " + ReadAll(m_folder + "/initdb.log");
        return;
    }
    std::vector<std::string> start = as;
    // The server's processes inherit the processors of the one pg_ctl starts.
    if (!cpus.empty())
        start.insert(start.end(), {"/usr/bin/taskset", "-c", cpus});
    // A deployment's settings (docs/BACKEND.md): the pages written whole into the log after a
    // checkpoint go compressed, and checkpoints come by time, not after every gigabyte of log, so a
    // busy server writes those whole pages once in a quarter of an hour; durable all the same.
    start.insert(start.end(), {m_bin + "/pg_ctl", "-D", data, "-l", m_folder + "/server.log", "-w", "-o",
                               "-c listen_addresses='' -c unix_socket_directories='" + m_folder + "' -p " + Port +
                                   " -c max_connections=200 -c wal_compression=lz4 -c checkpoint_timeout=15min"
                                   " -c max_wal_size=8GB -c min_wal_size=1GB",
                               "start"});
    m_start = start;
    if (!Start())
    {
        m_error = "pg_ctl start failed: " + ReadAll(log) + ReadAll(m_folder + "/server.log");
        return;
    }
    m_uri = "postgresql:///zanth?host=" + m_folder + "&port=" + Port + "&user=" + User;
    if (!RunProgram({m_bin + "/createdb", "-h", m_folder, "-p", Port, "-U", User, "zanth"}, log))
    {
        m_error = "createdb failed: " + ReadAll(log);
        m_uri.clear();
    }
}

PostgresServer::~PostgresServer()
{
    if (m_folder.empty())
        return;
    if (std::filesystem::exists(m_folder + "/data/postmaster.pid"))
        Stop();
    std::error_code ec;
    std::filesystem::remove_all(m_folder, ec);
}

bool PostgresServer::Start()
{
    return !m_start.empty() && RunProgram(m_start, m_folder + "/setup.log");
}

bool PostgresServer::Stop()
{
    std::vector<std::string> stop;
    if (m_asPostgres)
        stop = {"/usr/sbin/runuser", "-u", "postgres", "--"};
    stop.insert(stop.end(), {m_bin + "/pg_ctl", "-D", m_folder + "/data", "-m", "fast", "-w", "stop"});
    return !m_folder.empty() && RunProgram(stop, m_folder + "/setup.log");
}

std::string PostgresServer::NewDatabase(const std::string& name)
{
    if (!Running())
        return {};
    if (!RunProgram({m_bin + "/createdb", "-h", m_folder, "-p", Port, "-U", User, name}, m_folder + "/setup.log"))
        return {};
    return "postgresql:///" + name + "?host=" + m_folder + "&port=" + Port + "&user=" + User;
}

double PostgresServer::ProcessorMillis() const
{
    if (!Running())
        return -1;
    std::ifstream pidFile(m_folder + "/data/postmaster.pid");
    pid_t postmaster = 0;
    if (!(pidFile >> postmaster) || postmaster <= 0)
        return -1;
    // The postmaster with the children it reaped, and its children that still run.
    double millis = ProcessMillis(postmaster, true);
    if (millis < 0)
        return -1;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec))
    {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string text;
        if (!std::getline(stat, text))
            continue;
        const std::size_t nameEnd = text.rfind(')');
        std::istringstream fields(nameEnd == std::string::npos ? std::string() : text.substr(nameEnd + 1));
        std::string state;
        pid_t parent = 0;
        if (fields >> state >> parent && parent == postmaster)
            millis += std::max(0.0, ProcessMillis(pid_t(std::stol(name))));
    }
    return millis;
}

PostgresServer& PostgresServer::Shared()
{
    static PostgresServer server;
    return server;
}
} // namespace Zanth::Testing
