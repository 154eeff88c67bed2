#pragma once

// A PostgreSQL server of the tests' own: a fresh cluster in a new folder of the temporary directory,
// reached only through a Unix socket in that folder (no TCP port), stopped and removed with the
// object. Run as root, the cluster belongs to the unprivileged "postgres" user.
#include <string>
#include <vector>

namespace Zanth::Testing
{
class PostgresServer
{
public:
    // cpus, when given, pins the cluster's processes to those processors (a taskset list).
    explicit PostgresServer(const std::string& cpus = {});
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Running() const { return !m_uri.empty(); }
    // Why it did not start.
    const std::string& Error() const { return m_error; }
    // The URI of its first database, "zanth".
    const std::string& Uri() const { return m_uri; }
    // A further empty database; its URI, empty when it could not be made.
    std::string NewDatabase(const std::string& name);
    // Stops the cluster (its clients' connections end) and starts it again on the same folder;
    // false when that failed.
    bool Stop();
    bool Start();
    // The processor time its processes have used so far (those that ended included), in milliseconds;
    // -1 when unknown.
    double ProcessorMillis() const;

    // One server for the whole test program, started on first use.
    static PostgresServer& Shared();

private:
    std::string m_folder;
    std::string m_bin;
    std::string m_uri;
    std::string m_error;
    std::vector<std::string> m_start; // the command that starts the cluster
    bool m_asPostgres = false;
};
} // namespace Zanth::Testing
