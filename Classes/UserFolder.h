#pragma once
// The player's user folder (preferences, documents, caches, the analytics' files): made when missing,
// refused at start-up when it cannot be written (a full disk included), and held by one player at a time.
#include <string>

class UserFolderLock
{
public:
    UserFolderLock() = default;
    UserFolderLock(const UserFolderLock&) = delete;
    UserFolderLock& operator=(const UserFolderLock&) = delete;
    // Releases the folder.
    ~UserFolderLock();
    // Makes the folder (with its parents) and takes its lock file; false with the sentence to print when
    // the folder cannot be written or another player holds it.
    bool Take(const std::string& folder, std::string& error);

private:
    int m_File = -1;
};

// The lock file's name inside the user folder.
extern const char* const kUserFolderLockName;
