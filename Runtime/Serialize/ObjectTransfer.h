#pragma once

// Included by the source file of every class with serialized fields: the four streams, and the macro
// that defines the class's four transfer operations around its one Transfer function.

#include "Runtime/Serialize/BinaryReadTransfer.h"
#include "Runtime/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTreeGenerateTransfer.h"

// The type-tree operation opens the root node "Base" typed with the class name around the body.
#define ZANTH_IMPLEMENT_OBJECT_TRANSFER(ClassName)                                                   \
    void ClassName::TransferWrite(BinaryWriteTransfer& transfer) { Transfer(transfer); }             \
    void ClassName::TransferRead(BinaryReadTransfer& transfer) { Transfer(transfer); }               \
    void ClassName::TransferRemapPPtrs(PPtrRemapTransfer& transfer) { Transfer(transfer); }          \
    void ClassName::TransferTypeTree(TypeTreeGenerateTransfer& transfer)                             \
    {                                                                                                \
        transfer.BeginTransfer("Base", ClassName::GetClassStringStatic(), this, 0);                  \
        Transfer(transfer);                                                                          \
        transfer.EndTransfer();                                                                      \
    }                                                                                                \
    template void ClassName::Transfer(BinaryWriteTransfer&);                                         \
    template void ClassName::Transfer(BinaryReadTransfer&);                                          \
    template void ClassName::Transfer(PPtrRemapTransfer&);                                           \
    template void ClassName::Transfer(TypeTreeGenerateTransfer&);
