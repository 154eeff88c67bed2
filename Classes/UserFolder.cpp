#include "Classes/UserFolder.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

const char* const kUserFolderLockName = "corlith.lock";

namespace
{
// Room for what the player writes at its start (its keys, preferences and caches): a folder on a full
// disk takes the empty lock file but none of those.
constexpr size_t kStartRoom = 64 * 1024;

// 0, or the errno of a write of that much into the folder.
int WriteFailure(const std::string& folder)
{
    const std::string probe = folder + "/corlith.room";
    const int file = open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return errno;
    static const char kZeros[kStartRoom] = {};
    int failure = 0;
    for (size_t done = 0; done < kStartRoom && failure == 0;)
    {
        const ssize_t written = write(file, kZeros + done, kStartRoom - done);
        if (written < 0 && errno != EINTR)
            failure = errno;
        else if (written == 0)
            failure = ENOSPC;
        else if (written > 0)
            done += size_t(written);
    }
    if (failure == 0 && fsync(file) != 0)
        failure = errno;
    close(file);
    unlink(probe.c_str());
    return failure;
}
} // namespace

UserFolderLock::~UserFolderLock()
{
    if (m_File >= 0)
        close(m_File); // the lock goes with the descriptor
}

bool UserFolderLock::Take(const std::string& folder, std::string& error)
{
    if (folder.empty())
    {
        error = "There is no user folder: set HOME (or XDG_DATA_HOME), or give one with -userdata FOLDER.";
        return false;
    }
    std::error_code made;
    std::filesystem::create_directories(folder, made);
    const std::string lockPath = folder + "/" + kUserFolderLockName;
    m_File = made ? -1 : open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_File < 0)
    {
        const std::string reason = made ? made.message() : std::strerror(errno);
        error = "The user folder " + folder + " cannot be written (" + reason +
                "): give a folder the player may write with -userdata FOLDER.";
        return false;
    }
    // A file that can be made is not yet a folder that can be written into (a read-only mount's old file).
    if (access(folder.c_str(), W_OK) != 0)
    {
        error = "The user folder " + folder + " cannot be written (" + std::strerror(errno) +
                "): give a folder the player may write with -userdata FOLDER.";
        return false;
    }
    if (flock(m_File, LOCK_EX | LOCK_NB) != 0)
    {
        error = errno == EWOULDBLOCK
                    ? "The user folder " + folder + " is in use by another player: close it, or give this one another "
                                                     "folder with -userdata FOLDER."
                    : "The user folder " + folder + " cannot be locked (" + std::strerror(errno) + ").";
        close(m_File);
        m_File = -1;
        return false;
    }
    if (const int failure = WriteFailure(folder); failure != 0)
    {
        error = "The user folder " + folder + " cannot be written (" + std::strerror(failure) +
                "): give a folder the player may write with -userdata FOLDER.";
        close(m_File);
        m_File = -1;
        return false;
    }
    return true;
}
