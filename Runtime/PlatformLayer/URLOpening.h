#pragma once

// Opening an address in the desktop's program for it: "xdg-open" with the address as its one argument,
// never through a shell; an address that could pass for an option is refused. Tests put a recorder in
// place of the program.

#include <string>

class IURLOpener
{
public:
    virtual ~IURLOpener() = default;
    virtual void Open(const std::string& address) = 0;
};
// The one opener (default: the desktop's program); null puts the default back.
IURLOpener& GetIURLOpener();
void SetIURLOpener(IURLOpener* opener);
void OpenURL(const std::string& address);
