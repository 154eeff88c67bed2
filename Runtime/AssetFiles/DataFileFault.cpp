/*
 * Recognises essential data files by name and keeps a record of their faults. A report makes the
 * path absolute, enters it in a set that filters repeats, keeps the first message for later
 * queries and logs the new fault. One mutex guards the set and the message.
 */
#include "Runtime/AssetFiles/DataFileFault.h"

#include <cstring>
#include <mutex>
#include <set>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/PathUtility.h"

const char* const kDataFileMissing = "is missing";
const char* const kDataFileDamaged = "is damaged: it cannot be read";

namespace
{
std::mutex gFaultMutex;
std::set<std::string> gReported;
std::string gFirstText;

bool IsNumbered(const char* text, const char* prefix, const char* suffix)
{
    const size_t prefixLength = std::strlen(prefix), suffixLength = std::strlen(suffix), length = std::strlen(text);
    // The strict length test demands at least one digit between prefix and suffix: with prefix
    // "level" and no suffix, "level12" passes, while "level" and "level1a" do not.
    if (length <= prefixLength + suffixLength || std::strncmp(text, prefix, prefixLength) != 0 ||
        std::strcmp(text + length - suffixLength, suffix) != 0)
        return false;
    for (size_t i = prefixLength; i < length - suffixLength; ++i)
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}
} // namespace

bool IsDataFilePath(const char* path)
{
    if (path == nullptr)
        return false;
    const char* slash = std::strrchr(path, '/');
    const char* name = slash != nullptr ? slash + 1 : path;
    return std::strcmp(name, "mainData") == 0 || std::strcmp(name, "resources.assets") == 0 ||
           std::strcmp(name, "zanth default resources") == 0 || IsNumbered(name, "level", "") ||
           IsNumbered(name, "sharedassets", ".assets");
}

void ReportDataFileFault(const char* path, const char* problem)
{
    std::string full = path != nullptr ? path : "";
    // Made absolute before the set sees it, so a relative and an absolute path to one file count
    // as one fault.
    if (!full.empty() && full[0] != '/')
        full = AppendPathName(GetCurrentDirectory(), full.c_str()).c_str();
    const std::string folder = DeleteLastPathNameComponent(full.c_str()).c_str();
    const std::string text = "The data file " + full + " " + problem + ".\nRebuild the data: zanth_databuilder " +
                             folder + " (bash scripts/run rebuilds it too).";
    {
        std::lock_guard<std::mutex> lock(gFaultMutex);
        if (!gReported.insert(full).second)
            return;
        // An empty text doubles as "no fault yet", which HasDataFileFault relies on.
        if (gFirstText.empty())
            gFirstText = text;
    }
    // Logged after the lock is released: the mutex is not recursive, so a log handler asking for
    // the fault text would otherwise deadlock.
    ZANTH_LOG_ERROR("%s", text.c_str());
}

void ReportIfDataFileFault(const char* path, const char* problem)
{
    if (IsDataFilePath(path))
        ReportDataFileFault(path, problem);
}

bool HasDataFileFault()
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    return !gFirstText.empty();
}

std::string GetDataFileFaultText()
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    return gFirstText;
}

void ResetDataFileFaults()
{
    std::lock_guard<std::mutex> lock(gFaultMutex);
    gReported.clear();
    gFirstText.clear();
}
