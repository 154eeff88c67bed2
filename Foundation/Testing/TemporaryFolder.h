#pragma once

#include <cstdlib>
#include <string>

#include "Foundation/Files/File.h"

// Test helper: a fresh folder below the system's temporary folder ($TMPDIR, else /tmp), deleted with
// everything in it at the end. The path is empty when no folder could be made.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = SystemTemporaryFolder() + "/zanth-test-XXXXXX";
        char* made = mkdtemp(pattern.data());
        m_Path = made ? made : "";
    }
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            DeleteFileOrDirectory(m_Path);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    // $TMPDIR, else /tmp: where tests and fuzz targets put what they write.
    static std::string SystemTemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        return base && *base ? base : "/tmp";
    }

    // The folder itself, and a name inside it.
    const std::string& Path() const { return m_Path; }
    std::string Path(const char* name) const { return m_Path + "/" + name; }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
