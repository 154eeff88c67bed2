/*
 * Turns the fields of a managed script class into a flat list of commands and runs that list to
 * read, write, remap or describe an instance. BuildTransferCommands walks the class from its
 * topmost script base down, IsSerializableScriptField picks the fields, and an emitter chosen by
 * transfer kind appends their commands. A nested class places its commands right after a header
 * that holds their number, so the order within a list matters. Lists are built once per
 * ScriptAssetCache and shared between threads through an atomic slot; without a cache, a list is
 * built for the single call.
 */
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"

#include <atomic>
#include <cstring>

#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/Format.h"
#include "Foundation/Threads/MainThread.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptAssetCache.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/ScriptBehaviours/ScriptTransferCommands.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// ----- classification and the field rules -------------------------------------------------------------

int PlainFieldKindSize(ScriptFieldKind kind)
{
    // Gives the bytes of a kind with a fixed size, such as 12 for the three floats of a Vector3 or
    // 64 for the sixteen of a Matrix4x4. 0 means the kind has no such size, as with strings and
    // object references.
    switch (kind)
    {
    case kFieldKindBool:
    case kFieldKindUInt8:
    case kFieldKindSInt8: return 1;
    case kFieldKindUInt16:
    case kFieldKindSInt16: return 2;
    case kFieldKindInt:
    case kFieldKindUInt:
    case kFieldKindFloat:
    case kFieldKindColor32:
    case kFieldKindLayerMask: return 4;
    case kFieldKindSInt64:
    case kFieldKindUInt64:
    case kFieldKindDouble:
    case kFieldKindVector2: return 8;
    case kFieldKindVector3: return 12;
    case kFieldKindVector4:
    case kFieldKindQuaternion:
    case kFieldKindRect:
    case kFieldKindColor: return 16;
    case kFieldKindBounds: return 24;
    case kFieldKindMatrix4x4: return 64;
    default: return 0;
    }
}

namespace
{
// A null class gives 0, the same code that BuildTransferCommands gives a field without a type.
int TypeCodeOfClass(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingTypeGetType(ScriptingClassGetType(klass)) : 0;
}

// Number types that the field rules refuse, both as a field and as an array element, although
// ClassifyScriptField has a kind for each of them.
bool IsExcludedNumberCode(int code)
{
    return code == kCodeChar || code == kCodeShort || code == kCodeUShort || code == kCodeUInt || code == kCodeLong ||
           code == kCodeULong;
}

// An entry of the common table may be null when its class is not bound. Without the first test, a
// null class would match such an entry.
bool Is(ScriptingClassPtr klass, ScriptingClassPtr entry)
{
    return entry != nullptr && klass == entry;
}

void LogDepthLimit(ScriptingClassPtr klass)
{
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    EngineString name = *nameSpace != 0 ? Format("%s::%s", nameSpace, ScriptingClassGetName(klass))
                                        : EngineString(ScriptingClassGetName(klass));
    // The context ties the message to a script asset and stays 0 when none is found.
    int context = 0;
    // Looking up the script can also drop stale ids from the manager's set, so it is done on the
    // main thread only. Other threads log without a context.
    if (CurrentThreadIsMainThread())
        if (ScriptClassManager* manager = GetScriptClassManagerPtr())
            if (ScriptAsset* script = manager->FindScriptByClass(klass))
                context = script->GetInstanceID();
    LogMessage(Format("Serialization depth limit exceeded at '%s'. There may be an object composition cycle in one or "
                      "more of your serialized classes.",
                      name.c_str())
                   .c_str(),
               0, __FILE__, __LINE__, kLogModeError, context);
}
} // namespace

// Finds the kind from the type code first and from the class after that. None does not mean that a
// field cannot be serialized: arrays, lists and nested classes end there as well.
ScriptFieldKind ClassifyScriptField(const ScriptFieldInfo& info, bool logEnumError)
{
    switch (info.typeCode)
    {
    case kCodeBool: return kFieldKindBool;
    case kCodeByte: return kFieldKindUInt8;
    case kCodeSByte: return kFieldKindSInt8;
    // A char is handled as a 16-bit number. In the walk such a field does not get this far, since
    // IsSerializableScriptField refuses it.
    case kCodeChar:
    case kCodeUShort: return kFieldKindUInt16;
    case kCodeShort: return kFieldKindSInt16;
    case kCodeInt: return kFieldKindInt;
    case kCodeUInt: return kFieldKindUInt;
    case kCodeLong: return kFieldKindSInt64;
    case kCodeULong: return kFieldKindUInt64;
    case kCodeFloat: return kFieldKindFloat;
    case kCodeDouble: return kFieldKindDouble;
    case kCodeString: return kFieldKindString;
    default: break;
    }
    ScriptingClassPtr klass = info.typeClass;
    const CommonScriptingClasses& c = *info.common;
    if (klass == nullptr)
        return kFieldKindNone;
    // These tests ask for the very class, so their order does not matter. A class missing from the
    // common table matches nothing and falls through to the later tests.
    if (Is(klass, c.vector3)) return kFieldKindVector3;
    if (Is(klass, c.vector2)) return kFieldKindVector2;
    if (Is(klass, c.vector4)) return kFieldKindVector4;
    if (Is(klass, c.rect)) return kFieldKindRect;
    if (Is(klass, c.quaternion)) return kFieldKindQuaternion;
    if (Is(klass, c.matrix4x4)) return kFieldKindMatrix4x4;
    if (Is(klass, c.bounds)) return kFieldKindBounds;
    if (Is(klass, c.color)) return kFieldKindColor;
    if (Is(klass, c.color32)) return kFieldKindColor32;
    if (Is(klass, c.layerMask)) return kFieldKindLayerMask;
    if (ScriptingClassIsEnum(klass))
    {
        // An enum takes the kind of its underlying type, and only int and byte are accepted. An
        // enum based on short gives None, with an error in the log if the caller asked for it.
        int code = TypeCodeOfClass(ScriptingClassEnumBaseType(klass));
        if (code == kCodeInt)
            return kFieldKindInt;
        if (code == kCodeByte)
            return kFieldKindUInt8;
        if (logEnumError)
        {
            char* typeName = ScriptingTypeGetName(ScriptingClassGetType(klass));
            ScriptingClassPtr declaring = ScriptingFieldGetParent(info.field);
            LogMessage(Format("Unsupported enum type '%s' used for field '%s' in class '%s'", typeName, info.name,
                              declaring != nullptr ? ScriptingClassGetName(declaring) : "")
                           .c_str(),
                       0, __FILE__, __LINE__, kLogModeError);
            // The name belongs to this function and may be freed only now, after Format has used
            // it.
            ScriptingFree(typeName);
        }
        return kFieldKindNone;
    }
    if (Is(klass, c.animationCurve)) return kFieldKindAnimationCurve;
    if (Is(klass, c.gradient)) return kFieldKindGradient;
    if (Is(klass, c.rectOffset)) return kFieldKindRectOffset;
    if (Is(klass, c.guiStyle)) return kFieldKindGUIStyle;
    // Arrays and structs have other type codes and are kept out by the first test. The null test
    // keeps an unbound engineObject from reaching the subclass query.
    if (info.typeCode == kCodeClass && c.engineObject != nullptr && ScriptingClassIsSubclassOf(klass, c.engineObject))
        return kFieldKindObjectReference;
    return kFieldKindNone;
}

bool IsArrayOrListClass(ScriptingClassPtr klass)
{
    // Arrays are told by their type code, lists by their generic class.
    return klass != nullptr && (TypeCodeOfClass(klass) == kCodeArray || IsGenericListClass(klass));
}

// Decides whether a class may be stored by value inside its owner.
bool IsSerializableNestedClass(ScriptingClassPtr klass)
{
    // An abstract class or an interface is refused because a null field needs a new instance, and
    // neither can be instantiated.
    if (klass == nullptr || (ScriptingClassGetFlags(klass) & 0x2000) == 0 || ScriptingClassIsAbstract(klass) ||
        ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == GetCorlibImage())
        return false;
    // The class must come from one of the assemblies the manager has opened. With no manager
    // loaded, no nested class qualifies.
    ScriptClassManager* manager = GetScriptClassManagerPtr();
    return manager != nullptr && manager->IndexOfImage(image) >= 0;
}

bool IsSerializableScriptField(TransferCommandList& list, ScriptingClassPtr klass, int depth, ScriptFieldInfo& info,
                               const CommonScriptingClasses& common)
{
    // Set before any test, because info is also an output: FillPayload later copies these flags
    // into the command.
    info.metaFlags = 0x800;
    // One of these bits is enough to refuse the field, even if it is public or carries the
    // serializeField attribute.
    if (info.attributeFlags & (0x10 | 0x20 | 0x80))
        return false;
    int code = info.typeCode;
    if (IsExcludedNumberCode(code))
        return false;
    if (code == kCodeArray && info.typeClass != nullptr)
    {
        // The call may hand back the array class itself; that counts as no known element. With an
        // element class, the number rule applies to it too, so an array of ushort is refused just
        // like a single ushort.
        ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(info.typeClass));
        if (element == info.typeClass)
            element = nullptr;
        if (element != nullptr && IsExcludedNumberCode(TypeCodeOfClass(element)))
            return false;
    }
    if (code == kCodeClass)
    {
        // Delegates are refused.
        if (common.systemMulticastDelegate != nullptr &&
            ScriptingClassIsSubclassOf(info.typeClass, common.systemMulticastDelegate))
            return false;
        // A class with a field of its own type, such as a Node with a Node next, would nest
        // without end when stored by value. Classes derived from engineObject may do so because
        // they are stored as references. Longer cycles, such as A holding B holding A, are not
        // seen here and end at the depth limit below.
        if (info.typeClass == klass &&
            !(common.engineObject != nullptr && ScriptingClassIsSubclassOf(klass, common.engineObject)))
            return false;
    }
    // The script's own fields are at depth 0, and each nested class adds 1. At depth 8 numbers and
    // strings still pass, while classes, arrays and lists are cut off; that is what ends a cycle.
    if (depth >= 8 && (code == kCodeClass || IsArrayOrListClass(info.typeClass)))
    {
        // One message per list is enough. EmitNestedClassCommands passes the mark down to nested
        // lists and back up again.
        if (!list.reported)
        {
            LogDepthLimit(klass);
            list.reported = true;
        }
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    // From here on only visibility is left: a public field passes, another needs an attribute on
    // its class or on itself. The class is the level now being walked, not the class of the
    // instance.
    if (ScriptingFieldIsPublic(info.field))
        return true;
    if (common.serializePrivateVariables != nullptr && ScriptingClassHasAttribute(klass, common.serializePrivateVariables))
        return true;
    return common.serializeField != nullptr && ScriptingFieldHasAttribute(info.field, common.serializeField);
}

// ----- objects --------------------------------------------------------------------------------------------

ScriptingObjectPtr NewDefaultScriptingObject(ScriptingClassPtr klass)
{
    // Creating the object does not run its constructor, so that is a second step, skipped when
    // there is no object. Callers must expect null.
    ScriptingObjectPtr object = ScriptingObjectNew(klass);
    if (object != nullptr)
        ScriptingObjectInvokeDefaultConstructor(object);
    return object;
}

TransferCommandBase GetOrCreateNestedObject(const TransferCommandPayload& payload, const TransferCommandBase& owner,
                                            bool store)
{
    // Without an owner there is no field to look at, so the result has no base either, and
    // serialization callbacks do not run on it.
    if (owner.base == nullptr)
        return {true, nullptr, nullptr, false};
    ScriptingObjectPtr& slot = FieldAt<ScriptingObjectPtr>(owner, payload.fieldOffset);
    ScriptingObjectPtr object = slot;
    // A null field gets a default instance. With store it becomes the field's value; without store
    // the owner stays unchanged and the instance only serves the caller.
    if (object == nullptr)
    {
        object = NewDefaultScriptingObject(payload.typeClass);
        if (store && object != nullptr)
            slot = object;
    }
    return {true, object, payload.typeClass, false};
}

// Old elements are not carried over. Only the view changes, so the caller must see to it that the
// new array reaches its field.
void ResizeArrayView(ScriptArrayView& view, ScriptingClassPtr elementClass, int count)
{
    view.array = ScriptingArrayNew(elementClass, ScriptingClassArrayElementSize(elementClass), count);
    view.count = count;
}

ScriptingObjectPtr InstanceIDToScriptingObjectForTransfer(int instanceID, uint32_t transferFlags)
{
    // Id 0 is the null reference, so no lookup is made.
    if (instanceID == 0)
        return nullptr;
    Object* object;
    if (transferFlags & kLoadAndUnloadAssetsDuringBuild)
        object = Object::IDToPointerThreadSafe(instanceID); // the loader has made what this file refers to
    else
        object = PPtr<Object>(instanceID);
    return ObjectToScriptingObject(object);
}

// ----- serialization callbacks --------------------------------------------------------------------------

namespace
{
// Every list holds both the before and the after command of a class; which of them takes effect is
// decided here when the list runs.
bool CallbackRuns(ScriptTransferKind kind, const TransferCommandPayload& payload, void* transfer)
{
    switch (kind)
    {
    case kScriptTransferRead: return payload.after != 0;
    case kScriptTransferWrite: return payload.before != 0;
    // In a remap the before callback runs each time, the after callback only if the transfer
    // writes references back. That depends on the transfer in use, so it cannot be settled when
    // the list is built.
    case kScriptTransferRemap: return payload.before != 0 || static_cast<PPtrRemapTransfer*>(transfer)->IsWritingPPtr();
    default: return false;
    }
}

template<ScriptTransferKind Kind>
void InvokeSerializationCallback(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // Nothing runs on the stand-in storage of an object that could not be created.
    if (context.owner.base == nullptr || context.owner.scratch || !CallbackRuns(Kind, payload, context.transfer))
        return;
    ScriptingInvocationNoArgs invocation(payload.method);
    // A struct's method sees its data as a boxed value's: one header before it.
    invocation.object = context.owner.baseIsObject
                            ? static_cast<ScriptingObjectPtr>(context.owner.base)
                            : reinterpret_cast<ScriptingObjectPtr>(static_cast<char*>(context.owner.base) -
                                                                   kScriptObjectHeaderSize);
    CallScriptingInvocation(invocation);
}

TransferCommandCallback SerializationCallbackInvoker(ScriptTransferKind kind)
{
    switch (kind)
    {
    case kScriptTransferRead: return &InvokeSerializationCallback<kScriptTransferRead>;
    case kScriptTransferWrite: return &InvokeSerializationCallback<kScriptTransferWrite>;
    case kScriptTransferRemap: return &InvokeSerializationCallback<kScriptTransferRemap>;
    // CallbackRuns is false for the type tree, so this command does nothing, yet it still takes a
    // place in the list and counts among a header's sub-commands.
    default: return &InvokeSerializationCallback<kScriptTransferTypeTree>;
    }
}

void AddSerializationCallbackCommand(ScriptingMethodPtr interfaceMethod, ScriptingClassPtr interfaceClass,
                                     ScriptingClassPtr klass, TransferCommandList& list, ScriptTransferKind kind,
                                     bool after, bool before)
{
    if (interfaceClass == nullptr || interfaceMethod == nullptr || !ScriptingClassIsSubclassOf(klass, interfaceClass))
        return;
    // The probe serves only to find the class's own implementation of the interface method, and
    // its constructor is not run. The method is thus looked up once per command instead of on each
    // call.
    ScriptingObjectPtr probe = ScriptingObjectNew(klass);
    ScriptingMethodPtr method = probe != nullptr ? ScriptingObjectGetVirtualMethod(probe, interfaceMethod) : nullptr;
    if (method == nullptr)
        return;
    TransferCommand command{};
    command.callback = SerializationCallbackInvoker(kind);
    command.payload.method = method;
    command.payload.before = before ? 1 : 0;
    command.payload.after = after ? 1 : 0;
    list.Append(command);
}

// The untyped pointer is the user argument of BuildTransferCommands, passed through unchanged.
typedef void (*FieldEmitter)(ScriptFieldInfo&, TransferCommandList&, void*);
FieldEmitter EmitterOf(ScriptTransferKind kind)
{
    switch (kind)
    {
    case kScriptTransferRead: return &EmitReadFieldCommand;
    case kScriptTransferWrite: return &EmitWriteFieldCommand;
    case kScriptTransferRemap: return &EmitRemapFieldCommand;
    default: return &EmitTypeTreeFieldCommand;
    }
}
} // namespace

// ----- the walk ---------------------------------------------------------------------------------------

void FillPayload(const ScriptFieldInfo& info, TransferCommandPayload& payload)
{
    // Cleared first, so a payload that was used before keeps nothing. The value class and code
    // start out as those of the field itself.
    payload = TransferCommandPayload{};
    payload.field = info.field;
    payload.fieldName = info.name;
    payload.typeName = info.typeClass != nullptr ? ScriptingClassGetName(info.typeClass) : "";
    payload.typeClass = info.typeClass;
    payload.typeCode = info.typeCode;
    payload.fieldOffset = ScriptingFieldGetOffset(info.field);
    payload.metaFlags = info.metaFlags;
    payload.valueClass = info.typeClass;
    payload.valueTypeCode = info.typeCode;
}

void BuildTransferCommands(const TransferCommandBuildContext& context, TransferCommandList& list, void* user,
                           bool isBaseLevel)
{
    const CommonScriptingClasses& common = *context.common;
    // Only the outermost call for a class adds callbacks, so one before command and one after
    // command enclose the fields of the whole hierarchy.
    if (!isBaseLevel)
        AddSerializationCallbackCommand(common.onBeforeSerialize, common.serializationCallbackReceiver, context.klass,
                                        list, context.kind, false, true);
    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    // The walk ends below the engine's base classes, and also below any class without a parent,
    // which holds even when systemObject is not bound. Base fields come first: with B derived from
    // A and A from scriptBehaviour, the list has A's fields and then B's.
    if (parent != nullptr && !Is(parent, common.scriptBehaviour) && !Is(parent, common.scriptableObject) &&
        !Is(parent, common.systemObject) && ScriptingClassGetParent(parent) != nullptr)
    {
        // Only the class differs in the copy. Inherited fields keep the same depth, so a long
        // chain of bases does not use up the depth limit.
        TransferCommandBuildContext base = context;
        base.klass = parent;
        BuildTransferCommands(base, list, user, true);
    }
    DynamicArray<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    FieldEmitter emit = EmitterOf(context.kind);
    for (ScriptingFieldPtr field : fields)
    {
        ScriptFieldInfo info;
        info.field = field;
        info.type = ScriptingFieldGetType(field);
        info.typeClass = info.type != nullptr ? ScriptingClassFromType(info.type) : nullptr;
        info.typeCode = info.type != nullptr ? ScriptingTypeGetType(info.type) : 0;
        info.attributeFlags = ScriptingFieldGetFlags(field);
        info.name = ScriptingFieldGetName(field);
        info.kind = context.kind;
        info.depth = context.depth;
        info.common = context.common;
        // The test must come before the emitter, as it also sets the flags that go into the
        // command.
        if (IsSerializableScriptField(list, context.klass, context.depth, info, common))
            emit(info, list, user);
    }
    if (!isBaseLevel)
        AddSerializationCallbackCommand(common.onAfterDeserialize, common.serializationCallbackReceiver, context.klass,
                                        list, context.kind, true, false);
}

bool EmitNestedClassCommands(const ScriptFieldInfo& info, TransferCommandList& list, void* user,
                             TransferCommandCallback header)
{
    // The nested commands go into a list of their own first, because the header comes before them
    // and has to hold their number.
    TransferCommandList nested;
    nested.reported = list.reported;
    BuildTransferCommands({info.typeClass, info.common, info.depth + 1, info.kind}, nested, user, false);
    if (nested.reported)
        list.reported = true;
    // When only references matter, a class that yields no commands is left out, and false says so.
    // In the other kinds an empty class still gets its header, with a count of 0.
    if ((info.kind & kScriptTransferReferencesOnly) && nested.Size() == 0)
        return false;
    TransferCommand command{};
    command.callback = header;
    FillPayload(info, command.payload);
    // The count covers all deeper levels too, since the nested list is already flat. If it holds 4
    // commands, the header says 4 and the outer list grows by 5.
    command.payload.subCommandCount = int(nested.Size());
    list.Append(command);
    for (const TransferCommand& sub : nested.commands)
        list.Append(sub);
    return true;
}

namespace
{
inline void RunCommands(TransferCommandContext& context)
{
    TransferCommandCursor& cursor = *context.cursor;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the callback runs, so a header finds it at its first
        // sub-command and may move it past them. With 5 commands in the list, the first callback
        // sees 4 remaining.
        const TransferCommand& command = *cursor.current++;
        cursor.remaining = size_t(cursor.end - cursor.current);
        command.callback(command.payload, context);
    }
}

// The base is passed by its parts: a copy of a base that was just stored field by field stalls the
// read of the whole record.
void ExecuteTransferCommands(const TransferCommandList& list, void* transfer, ScriptingObjectPtr instance,
                             ScriptingClassPtr klass)
{
    // The cursor points into the list itself, so the list must stay alive and unchanged until the
    // run is over.
    TransferCommandCursor cursor{list.commands.begin(), list.commands.end(), list.Size()};
    TransferCommandContext context{{true, instance, klass, false}, &cursor, transfer, nullptr};
    RunCommands(context);
}
} // namespace

void RunTransferCommandRange(TransferCommandCursor& cursor, void* transfer, const TransferCommandBase& base)
{
    // Uses the caller's cursor with another owner and runs up to the cursor's end, so the caller
    // has to set that end to the last sub-command meant for this base.
    TransferCommandContext context{base, &cursor, transfer, nullptr};
    RunCommands(context);
}

// ----- the cache ----------------------------------------------------------------------------------------

struct TransferCommandCache
{
    // One list with the kind it was built for; only the first used slots hold valid lists.
    struct Slot
    {
        ScriptTransferKind kind = 0;
        TransferCommandList list;
    };
    int32_t used = 0;
    Slot slots[7];
};

void DestroyTransferCommandCache(TransferCommandCache* cache)
{
    if (cache != nullptr)
        ZANTH_DELETE(cache, kMemScriptRuntime);
}

namespace
{
const TransferCommandList* FindTransferCommandList(const TransferCommandCache* cache, ScriptTransferKind kind)
{
    // The slots are filled in a fixed order: try the kind's own first.
    int expected = kind == kScriptTransferRead ? 0 : kind == kScriptTransferWrite ? 1 : kind == kScriptTransferTypeTree ? 2 : 3;
    // The guess is checked against both the number of slots and the kind. If the fill order
    // changes, the scan below still finds the list, only more slowly.
    if (expected < cache->used && cache->slots[expected].kind == kind)
        return &cache->slots[expected].list;
    for (int i = 0; i < cache->used; ++i)
        if (cache->slots[i].kind == kind)
            return &cache->slots[i].list;
    return nullptr;
}
} // namespace

// Returns the list of one kind and builds the whole cache on first use. Null means there is no
// script cache or no list of that kind.
const TransferCommandList* GetCachedTransferCommands(ScriptAssetCache* scriptCache, ScriptTransferKind kind, bool& reported)
{
    if (scriptCache == nullptr)
        return nullptr;
    std::atomic<TransferCommandCache*>& slot = scriptCache->GetTransferCommandCacheSlot();
    // The acquire load makes sure that a thread which sees the pointer also sees the finished
    // lists behind it.
    TransferCommandCache* cache = slot.load(std::memory_order_acquire);
    if (cache == nullptr)
    {
        const CommonScriptingClasses& common = GetCommonScriptingClasses();
        TransferCommandCache* built = ZANTH_NEW(TransferCommandCache, kMemScriptRuntime)();
        // All four kinds are built together, so that the cache is complete when it is published
        // and need not change afterwards. FindTransferCommandList expects this order.
        static const ScriptTransferKind kKinds[] = {kScriptTransferRead, kScriptTransferWrite, kScriptTransferTypeTree,
                                                    kScriptTransferRemap};
        for (ScriptTransferKind each : kKinds)
        {
            TransferCommandList list;
            // The mark is carried from kind to kind, so a class that is nested too deeply is
            // reported once and not four times.
            list.reported = reported;
            BuildTransferCommands({scriptCache->GetClass(), &common, 0, each}, list, nullptr, false);
            if (each == kScriptTransferRead)
                JoinPlainReadRuns(list);
            TransferCommandCache::Slot& entry = built->slots[built->used++];
            entry.kind = each;
            // The run data belongs to the joined read commands and has to be copied along with
            // them.
            entry.list.commands = list.commands;
            entry.list.wholeRunOffset = list.wholeRunOffset;
            entry.list.wholeRunBytes = list.wholeRunBytes;
            if (list.reported)
                reported = true;
        }
        TransferCommandCache* expected = nullptr;
        // Two threads may both have built a cache, but only the first to swap it in wins. The
        // loser deletes its own, which nobody else has seen, and uses the winner's, which the
        // failed exchange has left in expected.
        if (slot.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            cache = built;
        else
        {
            DestroyTransferCommandCache(built);
            cache = expected;
        }
    }
    return FindTransferCommandList(cache, kind);
}

int GetCachedTransferCommandCount(ScriptAssetCache* scriptCache, ScriptTransferKind kind)
{
    // Asking for the count also builds the cache if there is none yet. -1 means no list, while 0
    // is a list without commands.
    bool reported = false;
    const TransferCommandList* list = GetCachedTransferCommands(scriptCache, kind, reported);
    return list != nullptr ? int(list->Size()) : -1;
}

// ----- entries ------------------------------------------------------------------------------------------

namespace
{
// Takes the list from the installed cache, else has the cache built, else builds a list for this
// call alone.
template<ScriptTransferKind kind>
void RunEntry(void* transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass, ScriptAssetCache* cache)
{
    if (klass == nullptr)
        return;
    // An installed cache never changes: its list is found without the build path.
    TransferCommandCache* installed =
        cache != nullptr ? cache->GetTransferCommandCacheSlot().load(std::memory_order_acquire) : nullptr;
    bool reported = false;
    if (const TransferCommandList* list = installed != nullptr ? FindTransferCommandList(installed, kind)
                                                               : GetCachedTransferCommands(cache, kind, reported))
    {
        // A read list with a whole run is first tried in one go. If ReadWholeRun returns false,
        // the commands run one by one as usual.
        if constexpr (kind == kScriptTransferRead)
            if (list->wholeRunBytes > 0 && ReadWholeRun(*list, transfer, instance))
                return;
        ExecuteTransferCommands(*list, transfer, instance, klass);
        return;
    }
    // Without a script cache this work is repeated on every call, and the depth error can be
    // logged again each time.
    TransferCommandList temporary;
    BuildTransferCommands({klass, &GetCommonScriptingClasses(), 0, kind}, temporary, nullptr, false);
    if constexpr (kind == kScriptTransferRead)
        JoinPlainReadRuns(temporary);
    ExecuteTransferCommands(temporary, transfer, instance, klass);
}
} // namespace

void TransferScriptInstanceWrite(BinaryWriteTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                 ScriptAssetCache* cache)
{
    // The transfer is passed on as an untyped pointer and the commands cast it back, so the kind
    // named here must fit the transfer's type. The same holds for the three entries below.
    RunEntry<kScriptTransferWrite>(&transfer, instance, klass, cache);
}

void TransferScriptInstanceRead(BinaryReadTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                ScriptAssetCache* cache)
{
    RunEntry<kScriptTransferRead>(&transfer, instance, klass, cache);
}

void TransferScriptInstanceRemapPPtrs(PPtrRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                      ScriptAssetCache* cache)
{
    RunEntry<kScriptTransferRemap>(&transfer, instance, klass, cache);
}

void TransferScriptInstanceTypeTree(TypeTreeGenerateTransfer& transfer, ScriptingObjectPtr instance,
                                    ScriptingClassPtr klass, ScriptAssetCache* cache)
{
    RunEntry<kScriptTransferTypeTree>(&transfer, instance, klass, cache);
}
