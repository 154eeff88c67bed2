#pragma once

#include <cstdlib>
#include <string>

#include "Runtime/Foundation/Files/File.h"

// A fresh folder below the system's temporary folder, deleted with everything in it at the end.
class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/zanth-assetfiles-XXXXXX";
        char* made = mkdtemp(pattern.data());
        m_Path = made ? made : "";
    }
    ~TemporaryFolder()
    {
        if (!m_Path.empty())
            DeleteFileOrDirectory(m_Path);
    }
    std::string Path(const char* name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};
