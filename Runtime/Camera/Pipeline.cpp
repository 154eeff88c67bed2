/*
 * Registers a component with no fields of its own; its transfer hands straight on to the base
 * class.
 */
#include "Runtime/Camera/Pipeline.h"

#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Serialize/ObjectTransfer.h"

void Pipeline::RegisterClass() { RegisterObjectClass<Pipeline>(kConcreteClass); }

template<class TransferFunction>
void Pipeline::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Pipeline)
