// Array and List<T> fields of scripts: the array command of each kind, the element callbacks, and
// arrays of serializable classes and structs.

#include "Runtime/ScriptBehaviours/ScriptArrayFields.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptTypeTreeNodes.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"

// ----- the accessor -----------------------------------------------------------------------------------

ScriptingClassPtr ArrayOrListElementClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return nullptr;
    if (IsGenericListClass(klass))
    {
        ScriptingFieldPtr items = GetGenericListItemsField(klass);
        return items != nullptr ? ArrayOrListElementClass(ScriptingClassFromType(ScriptingFieldGetType(items))) : nullptr;
    }
    ScriptingClassPtr element = ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(klass));
    return element != klass ? element : nullptr;
}

ScriptArrayFieldAccessor::ScriptArrayFieldAccessor(const TransferCommandBase& owner, const TransferCommandPayload& payload)
    : m_Owner(owner), m_FieldOffset(payload.fieldOffset), m_ElementClass(ArrayOrListElementClass(payload.typeClass))
{
    m_PlainArray = !IsGenericListClass(payload.typeClass);
    if (m_PlainArray)
    {
        m_Target = owner;
        m_TargetOffset = payload.fieldOffset;
        return;
    }
    ScriptingFieldPtr items = GetGenericListItemsField(payload.typeClass);
    m_TargetOffset = items != nullptr ? ScriptingFieldGetOffset(items) : 0;
    // _size is the list's first field.
    m_SizeOffset = ScriptingFieldGetOffset(ScriptingClassGetField(payload.typeClass, "_size"));
    m_Target = GetOrCreateNestedObject(payload, owner, false);
}

ScriptArrayView ScriptArrayFieldAccessor::GetArray() const
{
    if (m_Target.base == nullptr)
        return {nullptr, -1};
    ScriptingArrayPtr array = FieldAt<ScriptingArrayPtr>(m_Target, m_TargetOffset);
    if (array == nullptr)
        return {nullptr, -1};
    if (m_PlainArray)
        return {array, ScriptingArrayLength(array)};
    int size = FieldAt<int32_t>(m_Target, m_SizeOffset);
    int length = ScriptingArrayLength(array);
    // A list whose count is out of its array's range holds what its array holds.
    return {array, size >= 0 && size <= length ? size : length};
}

void ScriptArrayFieldAccessor::SetArray(const ScriptArrayView& view)
{
    if (m_Target.base == nullptr)
        return;
    FieldAt<ScriptingArrayPtr>(m_Target, m_TargetOffset) = view.array;
    if (m_PlainArray)
        return;
    FieldAt<int32_t>(m_Target, m_SizeOffset) = view.count < 0 ? 0 : view.count;
    if (m_Owner.base != nullptr)
        FieldAt<ScriptingObjectPtr>(m_Owner, m_FieldOffset) = static_cast<ScriptingObjectPtr>(m_Target.base);
}

// ----- element callbacks ------------------------------------------------------------------------------

namespace
{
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

void* ElementAt(const ScriptArrayView& view, int index, int size)
{
    return ScriptingArrayElementAddress(view.array, index, size);
}

template<int Size>
bool ElementSizeMatches(const TransferCommandPayload& payload)
{
    if (ScriptingClassArrayElementSize(payload.valueClass) == Size)
        return true;
    ZANTH_LOG_ERROR("The serialized array field '%s' has elements of an unexpected size.", payload.fieldName);
    return false;
}

template<int Size>
void ReadPlainArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    ScriptArrayView& view = *context.arrayView;
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    if (!CheckScriptElementCount(transfer, count, Size, payload.fieldName) || !ElementSizeMatches<Size>(payload))
        return;
    if (view.count != count)
        ResizeArrayView(view, payload.valueClass, count);
    if (count > 0)
        transfer.ReadBytes(ElementAt(view, 0, Size), size_t(count) * Size);
    if constexpr (Size <= 2)
        transfer.Align();
}

template<int Size>
void WritePlainArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryWriteTransfer& transfer = Writer(context);
    const ScriptArrayView& view = *context.arrayView;
    int32_t count = view.count < 0 ? 0 : view.count;
    if (count > 0 && !ElementSizeMatches<Size>(payload))
        count = 0;
    transfer.GetCachedWriter().Write(count);
    CachedBlockWriter& writer = transfer.GetCachedWriter();
    struct Element
    {
        uint8_t data[Size];
    };
    for (int i = 0; i < count; ++i)
        writer.Write(*static_cast<const Element*>(ElementAt(view, i, Size)));
    if constexpr (Size <= 2)
        transfer.Align();
}

void ReadMatrixArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    ScriptArrayView& view = *context.arrayView;
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    if (!CheckScriptElementCount(transfer, count, 64, payload.fieldName) || !ElementSizeMatches<64>(payload))
        return;
    if (view.count != count)
        ResizeArrayView(view, payload.valueClass, count);
    for (int i = 0; i < count; ++i)
    {
        float rows[16];
        transfer.ReadBytes(rows, sizeof(rows));
        CopyScriptMatrixTransposed(rows, static_cast<float*>(ElementAt(view, i, 64)));
    }
}

void WriteMatrixArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryWriteTransfer& transfer = Writer(context);
    const ScriptArrayView& view = *context.arrayView;
    int32_t count = view.count < 0 ? 0 : view.count;
    if (count > 0 && !ElementSizeMatches<64>(payload))
        count = 0;
    transfer.GetCachedWriter().Write(count);
    for (int i = 0; i < count; ++i)
    {
        float rows[16];
        CopyScriptMatrixTransposed(static_cast<const float*>(ElementAt(view, i, 64)), rows);
        transfer.WriteBytes(rows, sizeof(rows));
    }
}

constexpr int kReferenceSize = int(sizeof(void*));

void ReadStringArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    ScriptArrayView& view = *context.arrayView;
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    if (!CheckScriptElementCount(transfer, count, 4, payload.fieldName))
        return;
    DynamicArray<EngineString> texts(kMemTempAlloc);
    texts.resize(size_t(count));
    for (EngineString& text : texts)
        if (!ReadScriptString(transfer, text, payload.fieldName))
            return;
    if (view.count != count)
        ResizeArrayView(view, payload.valueClass, count);
    for (int i = 0; i < count; ++i)
        *static_cast<ScriptingStringPtr*>(ElementAt(view, i, kReferenceSize)) = NewScriptStringCutAtZero(texts[i]);
}

void WriteStringArray(const TransferCommandPayload&, TransferCommandContext& context)
{
    BinaryWriteTransfer& transfer = Writer(context);
    const ScriptArrayView& view = *context.arrayView;
    int32_t count = view.count < 0 ? 0 : view.count;
    transfer.GetCachedWriter().Write(count);
    for (int i = 0; i < count; ++i)
        WriteScriptString(transfer, *static_cast<ScriptingStringPtr*>(ElementAt(view, i, kReferenceSize)));
}

void ReadObjectReferenceArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryReadTransfer& transfer = Reader(context);
    ScriptArrayView& view = *context.arrayView;
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    if (!CheckScriptElementCount(transfer, count, 8, payload.fieldName))
        return;
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    ids.resize(size_t(count));
    for (InstanceID& id : ids)
        TransferPPtrInstanceID(id, transfer);
    if (view.count != count)
        ResizeArrayView(view, payload.valueClass, count);
    for (int i = 0; i < count; ++i)
        *static_cast<ScriptingObjectPtr*>(ElementAt(view, i, kReferenceSize)) =
            ReferenceForField(ids[i], transfer.GetFlags(), payload.valueClass);
}

// A list of plain objects may hold anything: only its engine objects have an id to store.
bool HoldsEngineObject(const TransferCommandPayload& payload, ScriptingObjectPtr element)
{
    if (element == nullptr)
        return false;
    ScriptingClassPtr engineObject = GetCommonScriptingClasses().engineObject;
    if (payload.valueClass != nullptr && ScriptingClassIsSubclassOf(payload.valueClass, engineObject))
        return true;
    return ScriptingClassIsSubclassOf(ScriptingObjectGetClass(element), engineObject);
}

InstanceID ElementInstanceID(const TransferCommandPayload& payload, ScriptingObjectPtr element)
{
    return HoldsEngineObject(payload, element) ? ScriptingObjectGetInstanceID(element) : 0;
}

void WriteObjectReferenceArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryWriteTransfer& transfer = Writer(context);
    const ScriptArrayView& view = *context.arrayView;
    int32_t count = view.count < 0 ? 0 : view.count;
    transfer.GetCachedWriter().Write(count);
    for (int i = 0; i < count; ++i)
    {
        InstanceID id = ElementInstanceID(payload, *static_cast<ScriptingObjectPtr*>(ElementAt(view, i, kReferenceSize)));
        TransferPPtrInstanceID(id, transfer);
    }
}

void RemapObjectReferenceArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    PPtrRemapTransfer& transfer = Remapper(context);
    const ScriptArrayView& view = *context.arrayView;
    int count = view.count < 0 ? 0 : view.count;
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    ids.resize(size_t(count));
    DynamicArray<bool> engine(kMemTempAlloc);
    engine.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = *static_cast<ScriptingObjectPtr*>(ElementAt(view, i, kReferenceSize));
        engine[i] = HoldsEngineObject(payload, element);
        ids[i] = engine[i] ? ScriptingObjectGetInstanceID(element) : 0;
    }
    transfer.PushMetaFlag(payload.metaFlags);
    for (InstanceID& id : ids)
        transfer.TransferInstanceID(id);
    transfer.PopMetaFlag();
    for (int i = 0; i < count; ++i)
        if (engine[i])
            *static_cast<ScriptingObjectPtr*>(ElementAt(view, i, kReferenceSize)) =
                ReferenceForField(ids[i], transfer.GetFlags(), payload.valueClass);
}

// ----- type tree -----

void TypeTreeValueArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TypeTreeGenerateTransfer& tree = *static_cast<TypeTreeGenerateTransfer*>(context.transfer);
    ScriptFieldKind kind = ScriptFieldKind(payload.subCommandCount);
    int32_t size = 0;
    tree.BeginTransfer(payload.fieldName, "vector", nullptr, payload.metaFlags);
    tree.BeginArrayTransfer("Array", "Array", &size, 0);
    TypeTreeValueNode(tree, kind, "data", 0, nullptr, ScriptingClassGetName(payload.valueClass), false);
    tree.EndArrayTransfer();
    if (kind == kFieldKindBool || kind == kFieldKindUInt8)
        tree.Align();
    tree.EndTransfer();
    if (kind == kFieldKindBool || kind == kFieldKindUInt8 || kind == kFieldKindSInt8 || kind == kFieldKindUInt16 ||
        kind == kFieldKindSInt16)
        tree.Align();
}

// ----- arrays of classes -----

TransferCommandBase ElementBaseAt(ScriptArrayView& view, int index, const TransferCommandPayload& payload)
{
    ScriptingClassPtr klass = payload.valueClass;
    if (ScriptingClassIsValueType(klass))
        return {false, ElementAt(view, index, ScriptingClassArrayElementSize(klass)), klass, false};
    ScriptingObjectPtr& slot = *static_cast<ScriptingObjectPtr*>(ElementAt(view, index, kReferenceSize));
    if (slot == nullptr)
        slot = NewDefaultScriptingObject(klass);
    return {true, slot, klass, false};
}

void RunForElements(const TransferCommandPayload& payload, TransferCommandContext& context,
                    const TransferCommandCursor& commands)
{
    ScriptArrayView& view = *context.arrayView;
    for (int i = 0; i < view.count; ++i)
    {
        TransferCommandBase base = ElementBaseAt(view, i, payload);
        if (base.base == nullptr)
            continue; // the element could not be created (logged); the stream goes out of step
        TransferCommandCursor cursor = commands;
        RunTransferCommandRange(cursor, context.transfer, base);
    }
}

void ReadArrayOfClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor commands = TakeSubCommands(context, payload.subCommandCount);
    BinaryReadTransfer& transfer = Reader(context);
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    if (!CheckScriptElementCount(transfer, count, 1, payload.fieldName))
        return;
    ScriptArrayView& view = *context.arrayView;
    if (view.count != count)
        ResizeArrayView(view, payload.valueClass, count);
    RunForElements(payload, context, commands);
}

void WriteArrayOfClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor commands = TakeSubCommands(context, payload.subCommandCount);
    ScriptArrayView& view = *context.arrayView;
    Writer(context).GetCachedWriter().Write(int32_t(view.count < 0 ? 0 : view.count));
    RunForElements(payload, context, commands);
}

void RemapArrayOfClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor commands = TakeSubCommands(context, payload.subCommandCount);
    Remapper(context).PushMetaFlag(payload.metaFlags);
    RunForElements(payload, context, commands);
    Remapper(context).PopMetaFlag();
}

void TypeTreeArrayOfClassField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    TransferCommandCursor commands = TakeSubCommands(context, payload.subCommandCount);
    TypeTreeGenerateTransfer& tree = *static_cast<TypeTreeGenerateTransfer*>(context.transfer);
    int32_t size = 0;
    tree.BeginTransfer(payload.fieldName, payload.elementClassName, nullptr, payload.metaFlags);
    tree.BeginArrayTransfer("Array", "Array", &size, 0);
    tree.BeginTransfer("data", "Generic Script", nullptr, 0);
    RunTransferCommandRange(commands, context.transfer, {true, nullptr, payload.valueClass, false});
    tree.EndTransfer();
    tree.EndArrayTransfer();
    tree.EndTransfer();
}

// ----- the array commands -----

void CallElements(const TransferCommandPayload& payload, TransferCommandContext& context, ScriptArrayView& view)
{
    TransferCommandContext element = context;
    element.arrayView = &view;
    payload.elementCallback(payload, element);
}

void ReadArrayField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    ScriptArrayFieldAccessor accessor(context.owner, payload);
    ScriptArrayView view = context.owner.base != nullptr ? accessor.GetArray() : ScriptArrayView{nullptr, -1};
    CallElements(payload, context, view);
    if (context.owner.base != nullptr && view.count != -1)
        accessor.SetArray(view);
}

ScriptArrayView ViewOrEmpty(const TransferCommandPayload& payload, const TransferCommandContext& context,
                            const ScriptArrayFieldAccessor& accessor)
{
    ScriptArrayView view = context.owner.base != nullptr ? accessor.GetArray() : ScriptArrayView{nullptr, -1};
    if (view.array == nullptr)
        ResizeArrayView(view, payload.valueClass, 0);
    return view;
}

void WriteArrayField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    ScriptArrayFieldAccessor accessor(context.owner, payload);
    ScriptArrayView view = ViewOrEmpty(payload, context, accessor);
    CallElements(payload, context, view);
}

void RemapArrayField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    ScriptArrayFieldAccessor accessor(context.owner, payload);
    ScriptArrayView view = ViewOrEmpty(payload, context, accessor);
    CallElements(payload, context, view);
    if (context.owner.base != nullptr && Remapper(context).IsWritingPPtr())
        accessor.SetArray(view);
}

void TypeTreeArrayField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    ScriptArrayView view{nullptr, -1};
    if (context.owner.base != nullptr)
        view = ScriptArrayFieldAccessor(context.owner, payload).GetArray();
    CallElements(payload, context, view);
}

template<int Size>
TransferCommandCallback PlainArrayCallback(ScriptTransferKind kind)
{
    return kind == kScriptTransferRead ? &ReadPlainArray<Size> : &WritePlainArray<Size>;
}
} // namespace

TransferCommandCallback SelectArrayCommand(ScriptTransferKind kind)
{
    switch (kind)
    {
    case kScriptTransferRead: return &ReadArrayField;
    case kScriptTransferWrite: return &WriteArrayField;
    case kScriptTransferRemap: return &RemapArrayField;
    default: return &TypeTreeArrayField;
    }
}

TransferCommandCallback SelectArrayOfClassHeader(ScriptTransferKind kind)
{
    switch (kind)
    {
    case kScriptTransferRead: return &ReadArrayOfClassField;
    case kScriptTransferWrite: return &WriteArrayOfClassField;
    case kScriptTransferRemap: return &RemapArrayOfClassField;
    default: return &TypeTreeArrayOfClassField;
    }
}

TransferCommandCallback SelectArrayElementCallback(ScriptTransferKind kind, ScriptFieldKind elementKind)
{
    if (kind == kScriptTransferTypeTree)
        return &TypeTreeValueArray;
    if (kind == kScriptTransferRemap)
    {
        if (elementKind == kFieldKindObjectReference)
            return &RemapObjectReferenceArray;
        return elementKind == kFieldKindGUIStyle ? SelectEngineValueArrayCallback(kind, elementKind) : nullptr;
    }
    bool read = kind == kScriptTransferRead;
    switch (elementKind)
    {
    case kFieldKindString: return read ? &ReadStringArray : &WriteStringArray;
    case kFieldKindMatrix4x4: return read ? &ReadMatrixArray : &WriteMatrixArray;
    case kFieldKindObjectReference: return read ? &ReadObjectReferenceArray : &WriteObjectReferenceArray;
    case kFieldKindAnimationCurve:
    case kFieldKindGradient:
    case kFieldKindRectOffset:
    case kFieldKindGUIStyle: return SelectEngineValueArrayCallback(kind, elementKind);
    default: break;
    }
    switch (PlainFieldKindSize(elementKind))
    {
    case 1: return PlainArrayCallback<1>(kind);
    case 2: return PlainArrayCallback<2>(kind);
    case 4: return PlainArrayCallback<4>(kind);
    case 8: return PlainArrayCallback<8>(kind);
    case 12: return PlainArrayCallback<12>(kind);
    case 16: return PlainArrayCallback<16>(kind);
    case 24: return PlainArrayCallback<24>(kind);
    default: return nullptr;
    }
}

void EmitArrayFieldCommand(ScriptFieldInfo& info, TransferCommandList& list, void* user)
{
    ScriptingClassPtr elementClass = ArrayOrListElementClass(info.typeClass);
    if (elementClass == nullptr)
        return;
    ScriptFieldInfo element = info;
    element.typeClass = elementClass;
    element.type = ScriptingClassGetType(elementClass);
    element.typeCode = ScriptingTypeGetType(element.type);
    element.depth = info.depth + 1;
    element.elementClass = elementClass;

    TransferCommand command{};
    command.callback = SelectArrayCommand(info.kind);
    FillPayload(info, command.payload);
    command.payload.valueClass = elementClass;
    command.payload.valueTypeCode = element.typeCode;

    ScriptFieldKind elementKind = ClassifyScriptField(element, true);
    // A list or array of plain objects is how scripts hold references of several classes.
    if (elementKind == kFieldKindNone && elementClass == info.common->systemObject)
        elementKind = kFieldKindObjectReference;
    if (elementKind != kFieldKindNone)
    {
        command.payload.elementCallback = SelectArrayElementCallback(info.kind, elementKind);
        if (command.payload.elementCallback == nullptr)
            return;
        if (elementKind == kFieldKindBool)
            command.payload.metaFlags += 0x100;
        if (info.kind == kScriptTransferTypeTree)
            command.payload.subCommandCount = int(elementKind);
        list.Append(command);
        return;
    }
    if ((element.typeCode != kCodeStruct && element.typeCode != kCodeClass) || !IsSerializableNestedClass(elementClass))
        return;
    TransferCommandList elements;
    elements.reported = list.reported;
    BuildTransferCommands({elementClass, info.common, element.depth, info.kind}, elements, user, false);
    if (elements.reported)
        list.reported = true;
    if ((info.kind & kScriptTransferReferencesOnly) && elements.Size() == 0)
        return;
    command.payload.elementCallback = SelectArrayOfClassHeader(info.kind);
    command.payload.elementClassName = ScriptingClassGetName(elementClass);
    command.payload.subCommandCount = int(elements.Size());
    list.Append(command);
    for (const TransferCommand& sub : elements.commands)
        list.Append(sub);
}
