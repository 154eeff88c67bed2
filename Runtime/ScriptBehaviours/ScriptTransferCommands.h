#pragma once

// The command records behind script field serialization, shared by its source files only.

#include <cstddef>
#include <cstdint>

#include "Foundation/Strings/EngineString.h"
#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Runtime/Scripting/ScriptingTypes.h"

struct CommonScriptingClasses;

// Type codes of the runtime's type descriptions that the field rules look at.
enum ScriptTypeCode
{
    kCodeBool = 2,
    kCodeChar = 3,
    kCodeSByte = 4,
    kCodeByte = 5,
    kCodeShort = 6,
    kCodeUShort = 7,
    kCodeInt = 8,
    kCodeUInt = 9,
    kCodeLong = 10,
    kCodeULong = 11,
    kCodeFloat = 12,
    kCodeDouble = 13,
    kCodeString = 14,
    kCodeStruct = 17,
    kCodeClass = 18,
    kCodeGenericInstance = 21,
    kCodeArray = 29,
};

enum ScriptFieldKind
{
    kFieldKindNone = 0,
    kFieldKindBool,
    kFieldKindUInt8,
    kFieldKindSInt8,
    kFieldKindUInt16,
    kFieldKindSInt16,
    kFieldKindInt,
    kFieldKindUInt,
    kFieldKindSInt64,
    kFieldKindUInt64,
    kFieldKindFloat,
    kFieldKindDouble,
    kFieldKindString,
    kFieldKindVector3,
    kFieldKindVector2,
    kFieldKindVector4,
    kFieldKindRect,
    kFieldKindQuaternion,
    kFieldKindMatrix4x4,
    kFieldKindBounds,
    kFieldKindColor,
    kFieldKindColor32,
    kFieldKindLayerMask,
    kFieldKindAnimationCurve,
    kFieldKindGradient,
    kFieldKindRectOffset,
    kFieldKindGUIStyle,
    kFieldKindObjectReference,
};

// Bytes of a kind's value in memory and in the stream when it is a plain copy; 0 for the others.
int PlainFieldKindSize(ScriptFieldKind kind);
inline bool FieldKindHoldsReferences(ScriptFieldKind kind)
{
    return kind == kFieldKindGUIStyle || kind == kFieldKindObjectReference;
}

struct ScriptFieldInfo
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr typeClass = nullptr;
    ScriptingTypePtr type = nullptr;
    int typeCode = 0;
    int attributeFlags = 0;
    const char* name = "";
    ScriptTransferKind kind = 0;
    uint32_t metaFlags = 0;
    int depth = 0;
    const CommonScriptingClasses* common = nullptr;
    ScriptingClassPtr elementClass = nullptr;
};

struct TransferCommandContext;
struct TransferCommandPayload;
typedef void (*TransferCommandCallback)(const TransferCommandPayload& payload, TransferCommandContext& context);

struct TransferCommandPayload
{
    ScriptingFieldPtr field;
    const char* fieldName;
    const char* typeName;
    ScriptingClassPtr typeClass;
    int typeCode;
    int fieldOffset;
    uint32_t metaFlags;
    ScriptingClassPtr valueClass;
    int valueTypeCode;
    const char* elementClassName;
    TransferCommandCallback elementCallback;
    int subCommandCount;
    ScriptingMethodPtr method;
    uint8_t before;
    uint8_t after;
    // Read lists only: the bytes of a plain field that needs no alignment (it may join a run), and
    // for the first command of a joined run the number of its commands and their bytes.
    int plainSize;
    int runCount;
    int runBytes;
    bool runContiguous; // the run's fields lie one after another in memory, in stream order
};

struct TransferCommand
{
    TransferCommandCallback callback;
    TransferCommandPayload payload;
};

// The commands of one class and kind in walk order; nested classes are flattened behind their header.
class TransferCommandList
{
public:
    TransferCommandList() : commands(kMemDynamicArray) {}
    void Append(const TransferCommand& command) { commands.push_back(command); }
    size_t Size() const { return commands.size(); }

    DynamicArray<TransferCommand> commands;
    bool reported = false; // the depth-limit message was logged for this list
    // A read list that is one run of plain fields lying in memory as in the stream (a class of plain
    // values): the run's offset and bytes, read with one copy and no command; 0 bytes for any other.
    int wholeRunOffset = 0;
    int wholeRunBytes = 0;
};

struct TransferCommandCursor
{
    const TransferCommand* current;
    const TransferCommand* end;
    size_t remaining;
};

// What the commands address: a managed object (offsets as they are) or the raw data of a struct
// embedded elsewhere (offsets less the 8-byte object header).
struct TransferCommandBase
{
    bool baseIsObject;
    void* base;
    ScriptingClassPtr klass;
    bool scratch; // stand-in storage of an object that could not be created
};

struct ScriptArrayView
{
    ScriptingArrayPtr array;
    int count; // -1: the field holds null
};

struct TransferCommandContext
{
    TransferCommandBase owner;
    TransferCommandCursor* cursor;
    void* transfer;
    ScriptArrayView* arrayView;
};

struct TransferCommandBuildContext
{
    ScriptingClassPtr klass;
    const CommonScriptingClasses* common;
    int depth;
    ScriptTransferKind kind;
};

constexpr int kScriptObjectHeaderSize = 8;

inline void* FieldAddress(const TransferCommandBase& owner, int offset)
{
    return static_cast<char*>(owner.base) + offset - (owner.baseIsObject ? 0 : kScriptObjectHeaderSize);
}
template<class T>
inline T& FieldAt(const TransferCommandBase& owner, int offset)
{
    return *static_cast<T*>(FieldAddress(owner, offset));
}

// Cuts the commands following the running one (a header's sub-commands) off the outer cursor.
inline TransferCommandCursor TakeSubCommands(TransferCommandContext& context, int count)
{
    TransferCommandCursor sub{context.cursor->current, context.cursor->current + count, size_t(count)};
    context.cursor->current += count;
    context.cursor->remaining -= size_t(count);
    return sub;
}

// ----- the walk (ScriptFieldSerialization.cpp) -----
ScriptFieldKind ClassifyScriptField(const ScriptFieldInfo& info, bool logEnumError);
void BuildTransferCommands(const TransferCommandBuildContext& context, TransferCommandList& list, void* user,
                           bool isBaseLevel);
// Builds a nested class's list and appends {header, N sub-commands}; false when nothing was appended.
bool EmitNestedClassCommands(const ScriptFieldInfo& info, TransferCommandList& list, void* user,
                             TransferCommandCallback header);
void FillPayload(const ScriptFieldInfo& info, TransferCommandPayload& payload);
ScriptingObjectPtr NewDefaultScriptingObject(ScriptingClassPtr klass);
// {true, object in the field, its class}: a null field gets a new default instance (stored when asked).
TransferCommandBase GetOrCreateNestedObject(const TransferCommandPayload& payload, const TransferCommandBase& owner,
                                            bool store);
void ResizeArrayView(ScriptArrayView& view, ScriptingClassPtr elementClass, int count);

// ----- value commands (ScriptFieldValueCommands.cpp) -----
void EmitReadFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user);
void EmitWriteFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user);
void EmitRemapFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user);
void EmitTypeTreeFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user);
void RunTransferCommandRange(TransferCommandCursor& cursor, void* transfer, const TransferCommandBase& base);
// Joins consecutive plain fields of a finished read list into runs read with one bounds check and one
// call; nested groups are joined inside, never across their ends. Run once per list.
void JoinPlainReadRuns(TransferCommandList& list);
// Reads a list that is one whole run (wholeRunBytes > 0) into the object; false when the data runs
// short, for the commands to read field by field.
bool ReadWholeRun(const TransferCommandList& list, void* transfer, ScriptingObjectPtr instance);

// Stream helpers shared by single fields and arrays.
class BinaryReadTransfer;
class BinaryWriteTransfer;
// The stream keeps a matrix's rows, the managed value its columns: one transpose serves both ways.
void CopyScriptMatrixTransposed(const float* from, float* to);
// False, with a logged error, for a negative count or one whose least bytes exceed what is left.
bool CheckScriptElementCount(BinaryReadTransfer& transfer, int32_t count, size_t leastElementSize, const char* fieldName);
// int32 byte count, bytes, align; false (nothing consumed past the count) for a damaged count.
bool ReadScriptString(BinaryReadTransfer& transfer, EngineString& text, const char* fieldName);
ScriptingStringPtr NewScriptStringCutAtZero(const EngineString& text);
// The string as UTF-8 up to its first zero character (null: empty), then align.
void WriteScriptString(BinaryWriteTransfer& transfer, ScriptingStringPtr string);
// The wrapper for an object-reference field: null for a missing object or one of another class.
ScriptingObjectPtr ReferenceForField(int instanceID, uint32_t transferFlags, ScriptingClassPtr fieldClass);

// ----- arrays and lists (ScriptArrayFields.cpp) -----
void EmitArrayFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user);

// The element callback of an array kind, from its family.
TransferCommandCallback SelectArrayElementCallback(ScriptTransferKind kind, ScriptFieldKind elementKind);
TransferCommandCallback SelectArrayCommand(ScriptTransferKind kind);
TransferCommandCallback SelectArrayOfClassHeader(ScriptTransferKind kind);

// ----- engine value types (ScriptEngineValueFields.cpp) -----
TransferCommandCallback SelectEngineValueFieldCallback(ScriptTransferKind kind, ScriptFieldKind fieldKind);
TransferCommandCallback SelectEngineValueArrayCallback(ScriptTransferKind kind, ScriptFieldKind fieldKind);
