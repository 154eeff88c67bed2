#include "Runtime/PlatformLayer/PlatformUtilities.h"

#include <algorithm>
#include <cctype>
#include <vector>
#include <sys/utsname.h>
#include <sys/xattr.h>

#include "Runtime/ModuleInterfaces/ShellInterface.h"

namespace
{
bool gIdleTimerEnabled = true;
}

int SetExcludedFromBackup(const char* path)
{
    const char value = 1;
    return path != nullptr && setxattr(path, "user.com.apple.MobileBackup", &value, 1, 0) == 0 ? 0 : -1;
}

int CompareSystemVersions(const std::string& a, const std::string& b)
{
    // The numeric parts up to the first other character ("6.1.0-13-amd64" is 6.1.0); a missing part is 0.
    auto parts = [](const std::string& text) {
        std::vector<unsigned long> numbers;
        size_t i = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        {
            unsigned long number = 0;
            while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
                number = std::min(number * 10 + unsigned(text[i++] - '0'), 1000000000ul);
            numbers.push_back(number);
            if (i < text.size() && text[i] == '.')
                ++i;
        }
        return numbers;
    };
    const std::vector<unsigned long> x = parts(a), y = parts(b);
    for (size_t i = 0; i < std::max(x.size(), y.size()); ++i)
    {
        const unsigned long left = i < x.size() ? x[i] : 0, right = i < y.size() ? y[i] : 0;
        if (left != right)
            return left < right ? -1 : 1;
    }
    return 0;
}

bool IsSystemVersionInRange(const char* lowest, const char* below)
{
    std::string version;
    if (const char* shell = ZanthSystemVersion())
        version = shell;
    else
    {
        utsname machine{};
        uname(&machine);
        version = machine.release;
    }
    return CompareSystemVersions(version, lowest != nullptr ? lowest : "") >= 0 &&
           CompareSystemVersions(version, below != nullptr ? below : "") < 0;
}

bool GetIdleTimerEnabled() { return gIdleTimerEnabled; }
void SetIdleTimerEnabled(bool enabled) { gIdleTimerEnabled = enabled; }
