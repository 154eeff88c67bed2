/*
 * Creates a uniquely named temporary file beside the target, lets a callback fill it by path, and
 * renames it over the target. A later failure removes the temporary file; ReplaceFileWith supplies
 * a callback that writes a block of bytes.
 */
#include "Tools/DataBuilder/ReplacedFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include "Foundation/Logging/LogAssert.h"

bool ReplaceFile(const std::string& path, const std::function<bool(const std::string& temporary)>& write)
{
    std::error_code ignored;
    // Made absolute so that a bare file name also has a parent folder.
    const std::filesystem::path target = std::filesystem::absolute(path, ignored);
    // A dot name ending in ".tmp": the player's folder listings skip it while it exists.
    std::string temporary = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX.tmp")).string();
    // The 4 is the length of ".tmp"; the X's before it are replaced in place, so temporary then
    // holds the real name.
    const int fd = mkstemps(temporary.data(), 4);
    if (fd < 0)
    {
        ZANTH_LOG_ERROR("Could not write %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    // Made readable by its owner alone; a data file is for every reader of the build.
    const bool readable = fchmod(fd, 0644) == 0;
    close(fd);
    if (!readable || !write(temporary))
    {
        std::remove(temporary.c_str());
        ZANTH_LOG_ERROR("Could not write %s: the old file is kept", path.c_str());
        return false;
    }
    if (std::rename(temporary.c_str(), target.c_str()) != 0)
    {
        // Saved first, since std::remove may change errno.
        const int error = errno;
        std::remove(temporary.c_str());
        ZANTH_LOG_ERROR("Could not put %s in place: %s", path.c_str(), std::strerror(error));
        return false;
    }
    return true;
}

bool ReplaceFileWith(const std::string& path, std::string_view bytes)
{
    return ReplaceFile(path, [bytes](const std::string& temporary) {
        FILE* file = std::fopen(temporary.c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // fclose comes first so that the file is closed even after a short write; it also reports
        // bytes that failed to flush.
        return std::fclose(file) == 0 && written;
    });
}
