#pragma once

// The one slot behind every door (a service one module offers another): the installed instance, or a
// do-nothing default while none is installed, so callers never test for null. A door is declared as
//     IXxx& GetIXxx();              // the installed instance or the default
//     void SetIXxx(IXxx* xxx);      // null (or the default itself) puts the default back
// and defined over a file-scope `DoorSlot<IXxx>` (or `DoorSlot<IXxx, DefaultXxx>` where the default does
// more than nothing). The slot is constant-initialised and its default is built on first use, so a door
// can be asked for before any constructor of its library ran; it may be read on any thread.

#include <atomic>

template<class Interface, class Default = Interface>
class DoorSlot
{
public:
    constexpr DoorSlot() = default;
    DoorSlot(const DoorSlot&) = delete;
    DoorSlot& operator=(const DoorSlot&) = delete;

    Interface& Get() const
    {
        Interface* installed = m_Installed.load(std::memory_order_acquire);
        return installed != nullptr ? *installed : GetDefault();
    }
    // The default handed back (a caller restoring what it saw) counts as none installed.
    void Set(Interface* installed)
    {
        m_Installed.store(installed == &GetDefault() ? nullptr : installed, std::memory_order_release);
    }
    // Whether something other than the default is installed.
    bool IsInstalled() const { return m_Installed.load(std::memory_order_acquire) != nullptr; }

    static Default& GetDefault()
    {
        static Default standIn;
        return standIn;
    }

private:
    std::atomic<Interface*> m_Installed{nullptr};
};
