#include "Runtime/ObjectModel/NamedObject.h"

#include <cstring>

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void NamedObject::RegisterClass() { RegisterObjectClass<NamedObject>(kAbstractClass); }

NamedObject::NamedObject(MemoryLabel label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    if (std::strcmp(m_Name.c_str(), name) == 0)
        return;
    m_Name.Assign(name, GetMemoryLabel());
}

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
        const MemoryLabel label = GetMemoryLabel();
        auto assign = [this, label](const char* characters, size_t length) { m_Name.Assign(characters, length, label); };
        if constexpr (requires { transfer.TransferString(assign); })
            transfer.TransferString(assign);
        else
        {
            EngineString name;
            transfer.Transfer(name, "m_Name", 1);
            assign(name.data(), name.size());
        }
    }
    else if constexpr (TransferFunction::kIsWriting)
    {
        EngineString name(m_Name.c_str());
        transfer.Transfer(name, "m_Name", 1);
    }
    // No references: nothing to remap.
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(NamedObject)
