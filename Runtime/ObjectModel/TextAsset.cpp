/*
 * Stores a text asset's bytes and path and moves both through the serializer after the base class
 * part.
 */
#include "Runtime/ObjectModel/TextAsset.h"

#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/ObjectModel/ClassRegistration.h"

void TextAsset::RegisterClass() { RegisterObjectClass<TextAsset>(kConcreteClass); }

TextAsset::TextAsset(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

bool TextAsset::SetScriptText(const EngineString& text, int extra)
{
    (void)extra;
    m_Script = text;
    return true;
}

const char* TextAsset::GetScriptClassName() const
{
    return "";
}

template<class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Remapping rewrites object references, and the two strings hold none, so that pass does only
    // the base part.
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Script, "m_Script", 1);
        // Realigns after the string, whose byte length can be anything.
        transfer.Align();
        transfer.Transfer(m_PathName, "m_PathName", 1);
        transfer.Align();
    }
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TextAsset)
