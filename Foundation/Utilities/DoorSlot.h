#pragma once

// The one slot behind every door (a service one module offers another): the installed instance, or a
// do-nothing default while none is installed, so callers never test for null. A door is declared as
//     IXxx& GetIXxx();              // the installed instance or the default
//     void SetIXxx(IXxx* xxx);      // null (or the default itself) puts the default back
// and defined over a file-scope `DoorSlot<IXxx>` (or `DoorSlot<IXxx, DefaultXxx>` where the default does
// more than nothing). The slot is constant-initialised and its default is built on first use, so a door
// can be asked for before any constructor of its library ran.
template<class Interface, class Default = Interface>
class DoorSlot
{
public:
    constexpr DoorSlot() = default;
    DoorSlot(const DoorSlot&) = delete;
    DoorSlot& operator=(const DoorSlot&) = delete;

    Interface& Get() const { return m_Installed != nullptr ? *m_Installed : GetDefault(); }
    // The default handed back (a caller restoring what it saw) counts as none installed.
    void Set(Interface* installed) { m_Installed = installed == &GetDefault() ? nullptr : installed; }
    // Whether something other than the default is installed.
    bool IsInstalled() const { return m_Installed != nullptr; }

    static Default& GetDefault()
    {
        static Default standIn;
        return standIn;
    }

private:
    Interface* m_Installed = nullptr;
};
