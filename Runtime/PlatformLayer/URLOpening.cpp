/*
 * Hands an address to a replaceable opener; the default one starts a child process and returns
 * without reporting failure.
 */
#include "Runtime/PlatformLayer/URLOpening.h"

#include "Foundation/Utilities/DoorSlot.h"

#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace
{
class DesktopOpener : public IURLOpener
{
public:
    void Open(const std::string& address) override
    {
        std::string copy = address;
        char program[] = "xdg-open";
        char* argv[] = {program, copy.data(), nullptr};
        pid_t child = 0;
        if (posix_spawnp(&child, program, nullptr, nullptr, argv, environ) != 0)
            return;
        // An exited child stays a zombie until it is waited for; the detached thread does that so
        // Open need not block.
        std::thread([child] { waitpid(child, nullptr, 0); }).detach();
    }
};

DoorSlot<IURLOpener, DesktopOpener> gOpener;
} // namespace

IURLOpener& GetIURLOpener() { return gOpener.Get(); }
void SetIURLOpener(IURLOpener* opener) { gOpener.Set(opener); }

void OpenURL(const std::string& address)
{
    if (address.empty() || address[0] == '-')
        return;
    gOpener.Get().Open(address);
}
