#pragma once

// The serialized fields of script instances: which managed fields of a script class take part, in
// which order, and how each is read, written, remapped and described. A script class's fields are
// compiled once into one flat command list per transfer kind, cached on its ScriptAssetCache and
// shared by every instance of the class on every thread.

#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class BinaryReadTransfer;
class BinaryWriteTransfer;
class PPtrRemapTransfer;
class TypeTreeGenerateTransfer;
class ScriptAssetCache;
class TransferCommandList;
struct CommonScriptingClasses;
struct ScriptFieldInfo;
struct TransferCommandCache;

// Low byte: the stream kind; high byte: option bits (0x100 = references only).
typedef uint16_t ScriptTransferKind;
enum : uint16_t
{
    kScriptTransferRead = 0x0001,
    kScriptTransferWrite = 0x0003,
    kScriptTransferTypeTree = 0x0006,
    kScriptTransferRemap = 0x0107,
    kScriptTransferReferencesOnly = 0x0100,
};

// Called by the behaviour after its own fields; the cache may be null (the lists are then built for
// this transfer alone).
void TransferScriptInstanceWrite(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                 ScriptAssetCache* cache);
void TransferScriptInstanceRead(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                ScriptAssetCache* cache);
void TransferScriptInstanceRemapPPtrs(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      ScriptAssetCache* cache);
void TransferScriptInstanceTypeTree(TypeTreeGenerateTransfer& transfer, ScriptingObjectPtr instance,
                                    ScriptingClassPtr klass, ScriptAssetCache* cache);

// The cached list of a kind, building all four on first use; null without a cache. reported is set
// when the build logged the depth-limit message.
const TransferCommandList* GetCachedTransferCommands(ScriptAssetCache* cache, ScriptTransferKind kind, bool& reported);

// The field rules: true when the field takes part.
bool IsSerializableScriptField(TransferCommandList& list, ScriptingClassPtr klass, int depth, ScriptFieldInfo& info,
                               const CommonScriptingClasses& common);
bool IsArrayOrListClass(ScriptingClassPtr klass);
bool IsSerializableNestedClass(ScriptingClassPtr klass);

// The wrapper of the engine object with that id for a field being transferred, or null (id 0, no
// such object); with the threaded-loading flag 0x800000 the id is resolved without loading.
ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int instanceID, uint32_t transferFlags);

// Frees an installed cache with the ScriptAssetCache that holds it.
void DestroyTransferCommandCache(TransferCommandCache* cache);

// The number of commands in the cached list of a kind (tests and tools); -1 without one.
int GetCachedTransferCommandCount(ScriptAssetCache* cache, ScriptTransferKind kind);
