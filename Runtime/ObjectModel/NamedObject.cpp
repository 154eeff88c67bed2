#include "Runtime/ObjectModel/NamedObject.h"

#include <cstring>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void NamedObject::RegisterClass() { RegisterObjectClass<NamedObject>(kAbstractClass); }

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

namespace
{
// Out of line, so that a name kept in place saves no registers for the general path.
template<class TransferFunction>
__attribute__((noinline)) void ReadName(TransferFunction& transfer, ConstantString& name, MemoryLabel label)
{
    auto assign = [&name, label](const char* characters, size_t length) { name.Assign(characters, length, label); };
    if constexpr (requires { transfer.TransferString(assign); })
        transfer.TransferString(assign);
    else
    {
        EngineString text;
        transfer.Transfer(text, "m_Name", 1);
        assign(text.data(), text.size());
    }
}
} // namespace

template<class TransferFunction>
void NamedObject::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (TransferFunction::kIsTypeTreeTransfer)
    {
        EngineString name;
        transfer.Transfer(name, "m_Name", 1);
    }
    else if constexpr (TransferFunction::kIsReading)
    {
        // Most names are short: kept in place straight from the file's bytes.
        auto keep = [this](const char* characters, size_t length) { return m_Name.KeepInPlace(characters, length); };
        if constexpr (requires { transfer.TransferShortString(keep); })
            if (transfer.TransferShortString(keep))
                return;
        ReadName(transfer, m_Name, GetMemoryLabel());
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        EngineString name(m_Name.c_str());
        transfer.Transfer(name, "m_Name", 1);
    }
    // No references: nothing to remap.
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NamedObject)
