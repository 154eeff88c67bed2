// The commands of single-value script fields and of nested classes in the read, write, remap and
// type-tree lists, and the nodes the type-tree list opens for them.

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ScriptBehaviours/ScriptTransferCommands.h"
#include "Runtime/ScriptBehaviours/ScriptTypeTreeNodes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// Raw storage for a value of a given size, so one instantiation serves every field kind of that
// size. An int and a float field both go through ReadPlainField<4, false>, since nothing here
// interprets the bytes.
template<int Size>
struct Bytes
{
    uint8_t data[Size];
};

// The context carries the transfer as an untyped pointer, and the cast here is unchecked. A
// command list may therefore only be run with the transfer class of the kind it was built for; the
// three accessors below rely on the same rule.
BinaryReadTransfer& Reader(TransferCommandContext& context)
{
    return *static_cast<BinaryReadTransfer*>(context.transfer);
}
BinaryWriteTransfer& Writer(TransferCommandContext& context)
{
    return *static_cast<BinaryWriteTransfer*>(context.transfer);
}
PPtrRemapTransfer& Remapper(TransferCommandContext& context)
{
    return *static_cast<PPtrRemapTransfer*>(context.transfer);
}
TypeTreeGenerateTransfer& TreeOf(TransferCommandContext& context)
{
    return *static_cast<TypeTreeGenerateTransfer*>(context.transfer);
}

// ----- read -----

template<int Size, bool Align>
void ReadPlainField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // Reads the value straight into the field. The aligned variants then skip the padding that
    // WritePlainField put after the value, so both must be instantiated with the same Align for a
    // size or every later field would be read from the wrong position.
    BinaryReadTransfer& transfer = Reader(context);
    transfer.GetCachedReader().Read(FieldAt<Bytes<Size>>(context.owner, payload.fieldOffset));
    if constexpr (Align)
        transfer.Align();
}

// Upper limit for one joined run, and the size of the stack buffer that scattered runs are read
// into. JoinPlainReadRange keeps runBytes within it: 64 four-byte fields make 256 bytes and fit,
// and a 65th starts a new run.
constexpr int kMaxRunBytes = 256;

// Stands in for the callback of the first command of a run and handles all runCount commands in
// one read. The joined commands stay in the list unchanged, because their offsets and sizes are
// needed for scattering and their callbacks for short data.
void ReadPlainRun(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // The cursor has already moved past the command being run, so the run's first command is one
    // behind it. This has to be worked out before TakeSubCommands moves the cursor on over the
    // rest of the run, which keeps those fields from being read a second time.
    const TransferCommand* first = context.cursor->current - 1;
    const TransferCommand* end = first + payload.runCount;
    TakeSubCommands(context, payload.runCount - 1);
    CachedBlockReader& reader = Reader(context).GetCachedReader();
    // The size of the whole run is checked once here, before either of the bulk reads below.
    if (reader.GetRemainingBytes() < size_t(payload.runBytes))
    {
        // Data that runs short: field by field, each taking what the stream gives.
        payload.elementCallback(payload, context);
        for (const TransferCommand* command = first + 1; command != end; ++command)
            command->callback(command->payload, context);
        return;
    }
    size_t size = size_t(payload.runBytes);
    if (payload.runContiguous)
    {
        // The fields lie one after another in memory as in the stream: one copy.
        reader.ReadInline(FieldAddress(context.owner, payload.fieldOffset), size);
        return;
    }
    // The fields have gaps between them or are out of order in memory, while the stream holds them
    // packed. The run is read in one piece and then handed out in command order, which is the
    // stream order.
    alignas(16) uint8_t bytes[kMaxRunBytes];
    reader.ReadInline(bytes, size);
    const uint8_t* from = bytes;
    for (const TransferCommand* command = first; command != end; ++command)
    {
        void* field = FieldAddress(context.owner, command->payload.fieldOffset);
        // The common sizes are spelled out so that each copy has a constant length the compiler
        // can expand in place. Other sizes, such as 24, take the default case.
        switch (command->payload.plainSize)
        {
        case 4: std::memcpy(field, from, 4); break;
        case 8: std::memcpy(field, from, 8); break;
        case 12: std::memcpy(field, from, 12); break;
        case 16: std::memcpy(field, from, 16); break;
        default: std::memcpy(field, from, size_t(command->payload.plainSize)); break;
        }
        from += command->payload.plainSize;
    }
}

// Finds stretches of neighbouring plain commands between begin and end and turns the first command
// of each into a ReadPlainRun. It changes payloads and callbacks in place and never adds, removes
// or moves a command, so the sub-command counts of enclosing headers stay valid.
void JoinPlainReadRange(TransferCommand* begin, TransferCommand* end)
{
    for (TransferCommand* command = begin; command < end;)
    {
        // A header's sub-commands are joined among themselves only. They run on the nested
        // object's base, not on the owner's, so a run reaching across the header's boundary would
        // apply offsets to the wrong memory.
        if (command->payload.subCommandCount > 0)
        {
            TransferCommand* groupEnd = command + 1 + command->payload.subCommandCount;
            JoinPlainReadRange(command + 1, groupEnd);
            command = groupEnd;
            continue;
        }
        // Size 0 marks a command that cannot be joined: strings, references and matrices, and also
        // one- and two-byte values, whose padding is not part of their size. Such a command ends
        // the run before it.
        if (command->payload.plainSize == 0)
        {
            ++command;
            continue;
        }
        TransferCommand* last = command;
        int bytes = command->payload.plainSize;
        bool contiguous = true;
        while (last + 1 < end && last[1].payload.plainSize > 0 && last[1].payload.subCommandCount == 0 &&
               bytes + last[1].payload.plainSize <= kMaxRunBytes)
        {
            // Compares the next field's offset with the run's start plus the bytes collected so
            // far. An int at 16, a float at 20 and a 12-byte vector at 24 are contiguous with 20
            // bytes; an int at 16 followed by a double at 24 is not, since 16 + 4 is 20.
            contiguous &= last[1].payload.fieldOffset == command->payload.fieldOffset + bytes;
            ++last;
            bytes += last->payload.plainSize;
        }
        // A run of one command keeps its own callback, as there is nothing to gain from joining
        // it.
        if (last != command)
        {
            // The original callback has to be saved before it is replaced below. ReadPlainRun
            // calls it for the first field when the data runs short; calling the command's own
            // callback there would lead back into ReadPlainRun.
            command->payload.elementCallback = command->callback;
            command->payload.runCount = int(last - command) + 1;
            command->payload.runBytes = bytes;
            command->payload.runContiguous = contiguous;
            command->callback = &ReadPlainRun;
        }
        command = last + 1;
    }
}

// The stream holds the matrix transposed compared with the script's memory, so it passes through a
// local copy. This is also why matrices are kept out of joined runs, which copy bytes unchanged.
void ReadMatrixField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    float rows[16];
    Reader(context).GetCachedReader().Read(*reinterpret_cast<Bytes<64>*>(rows));
    CopyScriptMatrixTransposed(rows, static_cast<float*>(FieldAddress(context.owner, payload.fieldOffset)));
}

void ReadStringField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    EngineString text;
    // When the stored length is refused, the field is not touched and keeps its current string.
    if (ReadScriptString(Reader(context), text, payload.fieldName))
        FieldAt<ScriptingStringPtr>(context.owner, payload.fieldOffset) = NewScriptStringCutAtZero(text);
}

void ReadObjectReferenceField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    InstanceID id = 0;
    // Only the instance id is in the stream; ReferenceForField turns it into the wrapper. The
    // field is assigned in every case, so an id that resolves to nothing, or to an object of
    // another class, clears the reference the field had.
    TransferPPtrInstanceID(id, transfer);
    FieldAt<ScriptingObjectPtr>(context.owner, payload.fieldOffset) =
        ReferenceForField(id, transfer.GetFlags(), payload.valueClass);
}

// ----- write -----

template<int Size, bool Align>
void WritePlainField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryWriteTransfer& transfer = Writer(context);
    transfer.GetCachedWriter().Write(FieldAt<Bytes<Size>>(context.owner, payload.fieldOffset));
    if constexpr (Align)
        transfer.Align();
}

void WriteMatrixField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    float rows[16];
    CopyScriptMatrixTransposed(static_cast<const float*>(FieldAddress(context.owner, payload.fieldOffset)), rows);
    Writer(context).GetCachedWriter().Write(*reinterpret_cast<Bytes<64>*>(rows));
}

void WriteStringField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    WriteScriptString(Writer(context), FieldAt<ScriptingStringPtr>(context.owner, payload.fieldOffset));
}

void WriteObjectReferenceField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    InstanceID id = ScriptingObjectGetInstanceID(FieldAt<ScriptingObjectPtr>(context.owner, payload.fieldOffset));
    TransferPPtrInstanceID(id, Writer(context));
}

// ----- remap -----

void RemapObjectReferenceField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    PPtrRemapTransfer& transfer = Remapper(context);
    ScriptingObjectPtr& slot = FieldAt<ScriptingObjectPtr>(context.owner, payload.fieldOffset);
    InstanceID id = ScriptingObjectGetInstanceID(slot);
    transfer.PushMetaFlag(payload.metaFlags);
    transfer.TransferInstanceID(id);
    transfer.PopMetaFlag();
    slot = ReferenceForField(id, transfer.GetFlags(), payload.valueClass);
}

// ----- type tree -----

void TypeTreeValueField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // In type-tree lists a value command carries its field kind in subCommandCount and has no
    // sub-commands. Code that walks a list by sub-command counts, as JoinPlainReadRange does,
    // would misread such a command.
    ScriptFieldKind kind = ScriptFieldKind(payload.subCommandCount);
    // A type tree can be described without an instance. The node then gets null data, since an
    // offset added to a null base would give an address that looks valid but is not.
    const void* data = context.owner.base != nullptr ? FieldAddress(context.owner, payload.fieldOffset) : nullptr;
    TypeTreeValueNode(TreeOf(context), kind, payload.fieldName, payload.metaFlags, data, payload.typeName, true);
}

void TypeTreeObjectReferenceField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    const void* data = context.owner.base != nullptr ? FieldAddress(context.owner, payload.fieldOffset) : nullptr;
    TypeTreeValueNode(TreeOf(context), kFieldKindObjectReference, payload.fieldName, payload.metaFlags, data,
                      payload.typeName, true);
}

// ----- nested classes -----

// The storage nested commands run on when the object cannot be created: zeroed memory of the
// class's size, so reads have somewhere to go and writes produce defaults.
class ScratchBase
{
public:
    // The memory goes away with this object, so a ScratchBase must outlive the run of the commands
    // that use it. The nested callbacks declare it as a local before they start the run.
    ~ScratchBase()
    {
        if (m_Memory != nullptr)
            ZANTH_FREE(kMemTempAlloc, m_Memory);
    }
    // To be called once per ScratchBase, since only the last block is remembered for freeing. The
    // last member of the result marks the base as scratch, and structs nested inside it inherit
    // that mark in GetNestedBase.
    TransferCommandBase Make(ScriptingClassPtr klass)
    {
        size_t size = size_t(ScriptingClassGetInstanceSize(klass));
        if (size < kScriptObjectHeaderSize)
            size = kScriptObjectHeaderSize;
        m_Memory = ZANTH_MALLOC(kMemTempAlloc, size);
        std::memset(m_Memory, 0, size);
        return {true, m_Memory, klass, true};
    }

private:
    void* m_Memory = nullptr;
};

// Always yields a base with memory behind it, so the nested commands run in every case. For reads
// this matters even when the object could not be created: the commands still consume the nested
// data, and the next field of the owner starts at the right stream position.
TransferCommandBase GetNestedBase(const TransferCommandPayload& payload, const TransferCommandBase& owner,
                                  ScratchBase& scratch)
{
    if (owner.base == nullptr)
        return scratch.Make(payload.typeClass);
    // A struct lies inside its owner's memory, so its base is simply the field's address and
    // nothing is created. A class field holds a reference, and its object has to be fetched or
    // created first.
    if (payload.typeCode == kCodeStruct)
        return {false, FieldAddress(owner, payload.fieldOffset), payload.typeClass, owner.scratch};
    TransferCommandBase nested = GetOrCreateNestedObject(payload, owner, true);
    if (nested.base == nullptr)
    {
        ZANTH_LOG_ERROR("The serialized field '%s' of type '%s' could not be created; its data is skipped.",
                        payload.fieldName, payload.typeName);
        return scratch.Make(payload.typeClass);
    }
    return nested;
}

TransferCommandBase GetReadNestedBase(const TransferCommandPayload& payload, const TransferCommandBase& owner,
                                      ScratchBase& scratch)
{
    return GetNestedBase(payload, owner, scratch);
}
TransferCommandBase GetWriteNestedBase(const TransferCommandPayload& payload, const TransferCommandBase& owner,
                                       ScratchBase& scratch)
{
    return GetNestedBase(payload, owner, scratch);
}
TransferCommandBase GetRemapNestedBase(const TransferCommandPayload& payload, const TransferCommandBase& owner,
                                       ScratchBase& scratch)
{
    return GetNestedBase(payload, owner, scratch);
}

void ReadNestedClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // Taking the sub-commands moves the parent's cursor past them, so that after this callback the
    // parent goes on with the next field of its own instead of running the nested commands again
    // on the wrong base.
    TransferCommandCursor sub = TakeSubCommands(context, payload.subCommandCount);
    ScratchBase scratch;
    RunTransferCommandRange(sub, context.transfer, GetReadNestedBase(payload, context.owner, scratch));
}

void WriteNestedClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor sub = TakeSubCommands(context, payload.subCommandCount);
    ScratchBase scratch;
    RunTransferCommandRange(sub, context.transfer, GetWriteNestedBase(payload, context.owner, scratch));
}

void RemapNestedClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor sub = TakeSubCommands(context, payload.subCommandCount);
    ScratchBase scratch;
    TransferCommandBase nested = GetRemapNestedBase(payload, context.owner, scratch);
    // The nested field's flags stay pushed for the whole nested run, so references inside it are
    // transferred with them beneath their own. The base is obtained first, outside the pushed
    // flags.
    Remapper(context).PushMetaFlag(payload.metaFlags);
    RunTransferCommandRange(sub, context.transfer, nested);
    Remapper(context).PopMetaFlag();
}

// Unlike GetNestedBase this may return a null base and uses no scratch memory. Without an owner, a
// struct gets a null base, which the value callbacks turn into null data, and a class field gets a
// new object of its type to describe.
TransferCommandBase GetTypeTreeNestedBase(const TransferCommandPayload& payload, const TransferCommandBase& owner)
{
    if (owner.base != nullptr)
    {
        if (payload.typeCode == kCodeStruct)
            return {false, FieldAddress(owner, payload.fieldOffset), payload.typeClass, owner.scratch};
        TransferCommandBase nested = GetOrCreateNestedObject(payload, owner, true);
        if (nested.base != nullptr)
            return nested;
    }
    if (payload.typeCode == kCodeStruct)
        return {true, nullptr, payload.typeClass, false};
    return {true, ScriptingObjectNew(payload.typeClass), payload.typeClass, false};
}

void TypeTreeNestedClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor sub = TakeSubCommands(context, payload.subCommandCount);
    TypeTreeGenerateTransfer& tree = TreeOf(context);
    TransferCommandBase nested = GetTypeTreeNestedBase(payload, context.owner);
    // The nested commands add their nodes between BeginTransfer and EndTransfer, which makes them
    // children of this field's node. An unpaired call would attach the following fields at the
    // wrong level.
    tree.BeginTransfer(payload.fieldName, payload.typeName, nested.base, payload.metaFlags);
    RunTransferCommandRange(sub, context.transfer, nested);
    tree.EndTransfer();
}

TransferCommandCallback NestedHeaderOf(ScriptTransferKind kind)
{
    switch (kind)
    {
    case kScriptTransferRead: return &ReadNestedClassField;
    case kScriptTransferWrite: return &WriteNestedClassField;
    case kScriptTransferRemap: return &RemapNestedClassField;
    default: return &TypeTreeNestedClassField;
    }
}

// ----- callback choice -----

template<int Size, bool Align>
TransferCommandCallback PlainCallback(ScriptTransferKind kind)
{
    // Every kind other than read gets the write callback. That holds only because
    // SelectFieldCallback deals with the type-tree and remap kinds before it comes here.
    return kind == kScriptTransferRead ? &ReadPlainField<Size, Align> : &WritePlainField<Size, Align>;
}

// One- and two-byte values are padded in the stream, larger ones are not. An unlisted size gives
// null, and EmitFieldCommand then leaves the field out.
TransferCommandCallback PlainCallbackOfSize(ScriptTransferKind kind, int size)
{
    switch (size)
    {
    case 1: return PlainCallback<1, true>(kind);
    case 2: return PlainCallback<2, true>(kind);
    case 4: return PlainCallback<4, false>(kind);
    case 8: return PlainCallback<8, false>(kind);
    case 12: return PlainCallback<12, false>(kind);
    case 16: return PlainCallback<16, false>(kind);
    case 24: return PlainCallback<24, false>(kind);
    default: return nullptr;
    }
}

// Picks the callback for a single value of the given transfer kind. The result may be null,
// meaning that the field has no command in this list. Read and write must offer the same field
// kinds, or the reader would lose its place in the stream.
TransferCommandCallback SelectFieldCallback(ScriptTransferKind kind, ScriptFieldKind fieldKind)
{
    if (kind == kScriptTransferTypeTree)
    {
        if (fieldKind == kFieldKindObjectReference)
            return &TypeTreeObjectReferenceField;
        if (TransferCommandCallback engineValue = SelectEngineValueFieldCallback(kind, fieldKind))
            return engineValue;
        return &TypeTreeValueField;
    }
    if (kind == kScriptTransferRemap)
    {
        if (fieldKind == kFieldKindObjectReference)
            return &RemapObjectReferenceField;
        return SelectEngineValueFieldCallback(kind, fieldKind);
    }
    bool read = kind == kScriptTransferRead;
    switch (fieldKind)
    {
    case kFieldKindString: return read ? &ReadStringField : &WriteStringField;
    case kFieldKindMatrix4x4: return read ? &ReadMatrixField : &WriteMatrixField;
    case kFieldKindObjectReference: return read ? &ReadObjectReferenceField : &WriteObjectReferenceField;
    case kFieldKindAnimationCurve:
    case kFieldKindGradient:
    case kFieldKindRectOffset:
    case kFieldKindGUIStyle: return SelectEngineValueFieldCallback(kind, fieldKind);
    default: return PlainCallbackOfSize(kind, PlainFieldKindSize(fieldKind));
    }
}

// Decides in a fixed order what a field becomes: an array or list command, a single value, or a
// nested class header with its sub-commands. A field that fits none of these adds nothing to the
// list.
void EmitFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user)
{
    if (IsArrayOrListClass(info.typeClass))
    {
        EmitArrayFieldCommand(info, list, user);
        return;
    }
    ScriptFieldKind fieldKind = ClassifyScriptField(info, true);
    if (fieldKind != kFieldKindNone)
    {
        // The remap kind 0x0107 has the references-only bit 0x0100 set, so plain values such as
        // ints are dropped here and the remap list stays short. The read kind 0x0001 lacks the bit
        // and keeps them.
        if ((info.kind & kScriptTransferReferencesOnly) && !FieldKindHoldsReferences(fieldKind))
            return;
        TransferCommand command{};
        command.callback = SelectFieldCallback(info.kind, fieldKind);
        if (command.callback == nullptr)
            return;
        FillPayload(info, command.payload);
        int plainSize = PlainFieldKindSize(fieldKind);
        // A non-zero plainSize offers the command to JoinPlainReadRuns. A size of 4 or 12
        // qualifies; a bool of size 1 does not, because the padding after it would be missing from
        // the run's byte count.
        if (info.kind == kScriptTransferRead && fieldKind != kFieldKindMatrix4x4 && plainSize % 4 == 0)
            command.payload.plainSize = plainSize;
        if (fieldKind == kFieldKindBool)
            command.payload.metaFlags += 0x100;
        // The type-tree value callback reads its kind from the otherwise unused sub-command count.
        if (info.kind == kScriptTransferTypeTree)
            command.payload.subCommandCount = int(fieldKind);
        list.Append(command);
        return;
    }
    if ((info.typeCode == kCodeStruct || info.typeCode == kCodeClass) && IsSerializableNestedClass(info.typeClass))
        EmitNestedClassCommands(info, list, user, NestedHeaderOf(info.kind));
}
} // namespace

// ----- shared helpers ---------------------------------------------------------------------------------

void CopyScriptMatrixTransposed(const float* from, float* to)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            to[r + 4 * c] = from[4 * r + c];
}

// Rejects a count before anything is allocated for it. Dividing the bytes left avoids the overflow
// that multiplying the count could cause: with 100 bytes left and 8 bytes per element, 12 passes
// and 13 is refused. A least size of 0 leaves only the test for negative counts.
bool CheckScriptElementCount(BinaryReadTransfer& transfer, int32_t count, size_t leastElementSize, const char* fieldName)
{
    size_t left = transfer.GetCachedReader().GetRemainingBytes();
    if (count >= 0 && (leastElementSize == 0 || size_t(count) <= left / leastElementSize))
        return true;
    ZANTH_LOG_ERROR("The serialized field '%s' holds a damaged element count %d (%zu bytes left); the field keeps its "
                    "value.",
                    fieldName != nullptr ? fieldName : "", int(count), left);
    return false;
}

bool ReadScriptString(BinaryReadTransfer& transfer, EngineString& text, const char* fieldName)
{
    int32_t length = 0;
    transfer.GetCachedReader().Read(length);
    if (!CheckScriptElementCount(transfer, length, 1, fieldName))
        return false;
    text.resize(size_t(length));
    // Taking the address of the first character is meant for non-empty text only, but the
    // alignment below is done for empty strings too, matching WriteScriptString.
    if (length > 0)
        transfer.ReadBytes(&text[0], size_t(length));
    transfer.Align();
    return true;
}

// The managed string ends at the first zero byte: the five bytes "ab\0cd" give the two-character
// string "ab". Text without a zero is taken whole, since strnlen stops at its size.
ScriptingStringPtr NewScriptStringCutAtZero(const EngineString& text)
{
    return ScriptingStringNewLength(text.data(), int(strnlen(text.data(), text.size())));
}

void WriteScriptString(BinaryWriteTransfer& transfer, ScriptingStringPtr string)
{
    EngineString text = ScriptingStringToUTF8(string);
    // The length counts UTF-8 bytes, not characters, and stops at the first zero byte just as on
    // reading. Exactly that many bytes must follow it, because ReadScriptString takes the count at
    // its word.
    int32_t length = int32_t(strnlen(text.data(), text.size()));
    transfer.GetCachedWriter().Write(length);
    transfer.WriteBytes(text.data(), size_t(length));
    transfer.Align();
}

ScriptingObjectPtr ReferenceForField(int instanceID, uint32_t transferFlags, ScriptingClassPtr fieldClass)
{
    ScriptingObjectPtr object = InstanceIDToScriptingObjectForTransfer(instanceID, transferFlags);
    // A wrapper of another class would be a wrongly typed reference in the field: it reads as missing.
    if (object != nullptr && fieldClass != nullptr && !ScriptingClassIsSubclassOf(ScriptingObjectGetClass(object), fieldClass))
        return nullptr;
    return object;
}

// For read lists only, and once per list when it is complete. A second pass would save
// ReadPlainRun as its own element callback, and short data would then recurse without end.
void JoinPlainReadRuns(TransferCommandList& list)
{
    JoinPlainReadRange(list.commands.begin(), list.commands.end());
    list.wholeRunOffset = list.wholeRunBytes = 0;
    if (list.commands.empty())
        return;
    const TransferCommand& first = list.commands[0];
    // The shortcut applies only when a single contiguous run covers the entire list. A list with
    // one command is never turned into a run, so its wholeRunBytes stays 0, as it does for lists
    // over kMaxRunBytes.
    if (first.callback == &ReadPlainRun && first.payload.runContiguous && size_t(first.payload.runCount) == list.Size())
    {
        list.wholeRunOffset = first.payload.fieldOffset;
        list.wholeRunBytes = first.payload.runBytes;
    }
}

// Fills all serialized fields of an instance with one copy, without running any command. It is
// meant for lists whose wholeRunBytes is not 0. On false nothing has been consumed, so the
// commands can still be run from the same position.
bool ReadWholeRun(const TransferCommandList& list, void* transfer, ScriptingObjectPtr instance)
{
    CachedBlockReader& reader = static_cast<BinaryReadTransfer*>(transfer)->GetCachedReader();
    size_t size = size_t(list.wholeRunBytes);
    if (reader.GetRemainingBytes() < size)
        return false;
    reader.ReadInline(reinterpret_cast<char*>(instance) + list.wholeRunOffset, size);
    return true;
}

// This and the three functions below share one routine. The callbacks are chosen by info.kind, not
// by which of the four is called, so the kind must be set to match before the call.
void EmitReadFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user)
{
    EmitFieldCommand(info, list, user);
}
void EmitWriteFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user)
{
    EmitFieldCommand(info, list, user);
}
void EmitRemapFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user)
{
    EmitFieldCommand(info, list, user);
}
void EmitTypeTreeFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user)
{
    EmitFieldCommand(info, list, user);
}
