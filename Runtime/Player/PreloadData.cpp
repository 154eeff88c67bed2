/*
 * Registers PreloadData as a concrete class and defines its serialised form: the base class's
 * fields first, then the asset list, written as one template.
 */
#include "Runtime/Player/PreloadData.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void PreloadData::RegisterClass() { RegisterObjectClass<PreloadData>(kConcreteClass); }

PreloadData::PreloadData(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}

template<class TransferFunction>
void PreloadData::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    TRANSFER(m_Assets);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(PreloadData)
