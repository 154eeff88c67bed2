// Script fields of the engine value types AnimationCurve, Gradient, RectOffset and GUIStyle: thin
// managed handles whose native value (behind their m_Ptr) is staged in a native temporary and
// transferred in its own form.

#include <type_traits>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/ScriptBehaviours/ScriptTransferCommands.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The offset of m_Ptr, looked up once: an inherited field lies at the same offset in every subclass.
int NativePointerOffset(ScriptingClassPtr klass)
{
    // The walk goes on to the root after a hit, so with several m_Ptr fields in the chain the one
    // nearest the root wins. -1 stands for none.
    ScriptingFieldPtr found = nullptr;
    for (ScriptingClassPtr walk = klass; walk != nullptr; walk = ScriptingClassGetParent(walk))
        if (ScriptingFieldPtr field = ScriptingClassGetField(walk, "m_Ptr"))
            found = field;
    return found != nullptr ? ScriptingFieldGetOffset(found) : -1;
}

// The native value behind an object's m_Ptr; null when the object has none.
template<class Native>
Native* NativeOf(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return nullptr;
    // The static exists once per Native type: the first non-null object of that type fixes the
    // offset for all later calls, and a -1 is remembered just the same. Objects passed for one
    // Native must therefore share the place of m_Ptr.
    static const int offset = NativePointerOffset(ScriptingObjectGetClass(object));
    if (offset < 0)
        return nullptr;
    // The offset counts from the start of the object itself. The result is still null when m_Ptr
    // holds null, so callers test it.
    return *reinterpret_cast<Native**>(reinterpret_cast<char*>(object) + offset);
}

// Managed to native: a null reference gets a new default instance first; an object without a native
// value reads as the default value.
template<class Native>
void CopyScriptingToNative(ScriptingClassPtr klass, ScriptingObjectPtr& object, Native& out)
{
    // The parameter is a reference, so a new instance lands in the caller's variable. Whether it
    // also reaches the managed field is up to the caller, which may pass a copy of the slot.
    if (object == nullptr)
        object = NewDefaultScriptingObject(klass);
    // The else branch also covers an instance that could not be created, since NativeOf gives null
    // for a null object.
    if (Native* native = NativeOf<Native>(object))
        out = *native;
    else
        out = Native();
}

// Native to managed: a null reference gets a new default instance first; an object without a native
// value has nowhere to keep it and is left as it is.
template<class Native>
void CopyNativeToScripting(ScriptingClassPtr klass, const Native& in, ScriptingObjectPtr& object)
{
    if (object == nullptr)
        object = NewDefaultScriptingObject(klass);
    // The value is assigned behind the existing handle, so other managed references to the same
    // object see the new value too.
    if (Native* native = NativeOf<Native>(object))
        *native = in;
}

// Fills the vector from the managed elements. A null element leaves the default value at its
// index, and no managed object is created for it.
template<class Native>
void ScriptingArrayToVector(DynamicArray<Native>& vector, const ScriptArrayView& view)
{
    int count = view.count < 0 ? 0 : view.count;
    vector.clear();
    // The vector was emptied first, so no element keeps a value from an earlier use.
    vector.resize(size_t(count));
    for (int i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element =
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(view.array, i, int(sizeof(void*))));
        // The class may be null here because it is needed only to replace a null object, and that
        // case has just been excluded.
        if (element != nullptr)
            CopyScriptingToNative(nullptr, element, vector[i]);
    }
}

// Stores the values in the view's elements. With equal lengths the array and its objects are kept
// and changed in place. With 3 elements in the view and 5 in the vector, a new array of 5 null
// references replaces the old one and the loop creates an object for each; the 3 old objects are
// not touched.
template<class Native>
void VectorToScriptingArray(const DynamicArray<Native>& vector, ScriptArrayView& view, ScriptingClassPtr elementClass)
{
    if (view.count != int(vector.size()))
        ResizeArrayView(view, elementClass, int(vector.size()));
    // The element is passed as a reference into the array, so an object created for a null element
    // is stored there at once.
    for (int i = 0; i < view.count; ++i)
        CopyNativeToScripting(elementClass, vector[i],
                              *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(view.array, i, int(sizeof(void*)))));
}

// ----- the native forms -----

void ReadNative(AnimationCurve& curve, BinaryReadTransfer& transfer) { curve.Transfer(transfer); }
void WriteNative(AnimationCurve& curve, BinaryWriteTransfer& transfer) { curve.Transfer(transfer); }
void ReadNative(Gradient& gradient, BinaryReadTransfer& transfer) { gradient.Transfer(transfer); }
void WriteNative(Gradient& gradient, BinaryWriteTransfer& transfer) { gradient.Transfer(transfer); }
// RectOffset and GUIStyle have separate methods for the two directions, where the two types above
// share one Transfer. The overloads hide this from the templates below.
void ReadNative(RectOffset& offset, BinaryReadTransfer& transfer) { offset.TransferRead(transfer); }
void WriteNative(RectOffset& offset, BinaryWriteTransfer& transfer) { offset.TransferWrite(transfer); }
void ReadNative(GUIStyle& style, BinaryReadTransfer& transfer) { style.TransferRead(transfer); }
void WriteNative(GUIStyle& style, BinaryWriteTransfer& transfer) { style.TransferWrite(transfer); }

// The least bytes of one element in the stream, the bound for counts read from data.
template<class Native> constexpr size_t kLeastBytes = 4;
// A specialisation must not exceed the smallest form its type can take, or valid data would look
// too short. For a count of 1000 curves the bound is 12000 bytes. GUIStyle has no specialisation
// and uses the general 4.
template<> constexpr size_t kLeastBytes<AnimationCurve> = 12;
template<> constexpr size_t kLeastBytes<Gradient> = 68;
template<> constexpr size_t kLeastBytes<RectOffset> = 16;

// Tells a managed style that its native value has been replaced, so it must run after the copy
// into the object, not before.
void InvokeGUIStyleAfterDeserialize(ScriptingObjectPtr style)
{
    if (style == nullptr)
        return;
    // The method is looked up in the common table on each call; when it is not bound, the style
    // simply gets no notice.
    ScriptingMethodPtr method = GetCommonScriptingClasses().guiStyleAfterDeserialize;
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(method);
    invocation.object = style;
    CallScriptingInvocation(invocation);
}

// The type is tested at compile time, so for the other three value types the call comes down to
// nothing.
template<class Native>
void AfterRead(ScriptingObjectPtr object)
{
    if constexpr (std::is_same_v<Native, GUIStyle>)
        InvokeGUIStyleAfterDeserialize(object);
    else
        (void)object;
}

// ----- commands -----

template<class Native>
void ReadEngineValueField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // The value is decoded before any managed object is touched, so the stream moves past it even
    // when no object can be created to hold it.
    Native value;
    ReadNative(value, *static_cast<BinaryReadTransfer*>(context.transfer));
    ScriptingObjectPtr& slot = FieldAt<ScriptingObjectPtr>(context.owner, payload.fieldOffset);
    ScriptingObjectPtr object = slot;
    CopyNativeToScripting(payload.typeClass, value, object);
    // An instance made for a null field becomes part of its owner here, before AfterRead runs
    // managed code on it.
    slot = object;
    AfterRead<Native>(object);
}

template<class Native>
void WriteEngineValueField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    // This is a copy of the reference, not the slot: an instance made for a null field only
    // supplies the values, and the field itself stays null. A null field is thus written in the
    // same form as a set one, with no marker in the stream.
    ScriptingObjectPtr object = FieldAt<ScriptingObjectPtr>(context.owner, payload.fieldOffset);
    Native value;
    CopyScriptingToNative(payload.typeClass, object, value);
    WriteNative(value, *static_cast<BinaryWriteTransfer*>(context.transfer));
}

// Remaps in three steps: copy the style out, change its references in the native temporary, copy
// it back.
void RemapGUIStyleField(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    PPtrRemapTransfer& transfer = *static_cast<PPtrRemapTransfer*>(context.transfer);
    ScriptingObjectPtr& slot = FieldAt<ScriptingObjectPtr>(context.owner, payload.fieldOffset);
    // Filling the probe leaves the slot alone. For a null field the probe's instance is dropped
    // and a second one is made below for the slot.
    ScriptingObjectPtr probe = slot;
    GUIStyle style;
    CopyScriptingToNative(payload.typeClass, probe, style);
    // The field's flags must be in force while its references are visited, and each push needs its
    // pop so that later fields do not inherit them.
    transfer.PushMetaFlag(payload.metaFlags);
    style.RemapPPtrs(transfer);
    transfer.PopMetaFlag();
    ScriptingObjectPtr object = slot;
    CopyNativeToScripting(payload.typeClass, style, object);
    slot = object;
    InvokeGUIStyleAfterDeserialize(object);
}

// Reads the count, then the elements, into native temporaries; the managed array changes only
// after all of them are read.
template<class Native>
void ReadEngineValueArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    BinaryReadTransfer& transfer = *static_cast<BinaryReadTransfer*>(context.transfer);
    int32_t count = 0;
    transfer.GetCachedReader().Read(count);
    // Nothing is allocated before the count has been checked. When the check fails, the view keeps
    // its old array and no element is read.
    if (!CheckScriptElementCount(transfer, count, kLeastBytes<Native>, payload.fieldName))
        return;
    DynamicArray<Native> values(kMemTempAlloc);
    values.resize(size_t(count));
    for (Native& value : values)
        ReadNative(value, transfer);
    ScriptArrayView& view = *context.arrayView;
    VectorToScriptingArray(values, view, payload.valueClass);
    // A second loop, so that the managed code first runs when the whole array is filled. The
    // elements are fetched from the view again because its array may have been replaced.
    for (int i = 0; i < view.count; ++i)
        AfterRead<Native>(*static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(view.array, i, int(sizeof(void*)))));
}

template<class Native>
void WriteEngineValueArray(const TransferCommandPayload&, TransferCommandContext& context)
{
    BinaryWriteTransfer& transfer = *static_cast<BinaryWriteTransfer*>(context.transfer);
    DynamicArray<Native> values(kMemTempAlloc);
    ScriptingArrayToVector(values, *context.arrayView);
    // The count comes from the vector, not from the view, so a negative view count is written as
    // 0. Null elements are counted and written as default values.
    transfer.GetCachedWriter().Write(int32_t(values.size()));
    for (Native& value : values)
        WriteNative(value, transfer);
}

// A null element enters the vector as a default style and comes back as a real object, so after a
// remap no null is left unless its creation failed.
void RemapGUIStyleArray(const TransferCommandPayload& payload, TransferCommandContext& context)
{
    PPtrRemapTransfer& transfer = *static_cast<PPtrRemapTransfer*>(context.transfer);
    ScriptArrayView& view = *context.arrayView;
    DynamicArray<GUIStyle> styles(kMemTempAlloc);
    ScriptingArrayToVector(styles, view);
    transfer.PushMetaFlag(payload.metaFlags);
    for (GUIStyle& style : styles)
        style.RemapPPtrs(transfer);
    transfer.PopMetaFlag();
    // The vector was made from this view, so the lengths agree and the array is kept; only a
    // negative view count leads to a new, empty one.
    VectorToScriptingArray(styles, view, payload.valueClass);
    for (int i = 0; i < view.count; ++i)
        InvokeGUIStyleAfterDeserialize(
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(view.array, i, int(sizeof(void*)))));
}
} // namespace

// The commands under their own names.
#define ZANTH_ENGINE_VALUE_COMMANDS(Name, Native)                                                                      \
    void Read##Name##Field(const TransferCommandPayload& p, TransferCommandContext& c) { ReadEngineValueField<Native>(p, c); } \
    void Write##Name##Field(const TransferCommandPayload& p, TransferCommandContext& c) { WriteEngineValueField<Native>(p, c); } \
    void Read##Name##Array(const TransferCommandPayload& p, TransferCommandContext& c) { ReadEngineValueArray<Native>(p, c); } \
    void Write##Name##Array(const TransferCommandPayload& p, TransferCommandContext& c) { WriteEngineValueArray<Native>(p, c); }
// The first argument forms the function names, the second selects the type. This line yields
// ReadAnimationCurveField, WriteAnimationCurveField, ReadAnimationCurveArray and
// WriteAnimationCurveArray.
ZANTH_ENGINE_VALUE_COMMANDS(AnimationCurve, AnimationCurve)
ZANTH_ENGINE_VALUE_COMMANDS(Gradient, Gradient)
ZANTH_ENGINE_VALUE_COMMANDS(RectOffset, RectOffset)
ZANTH_ENGINE_VALUE_COMMANDS(GUIStyle, GUIStyle)
#undef ZANTH_ENGINE_VALUE_COMMANDS

TransferCommandCallback SelectEngineValueFieldCallback(ScriptTransferKind kind, ScriptFieldKind fieldKind)
{
    bool read = kind == kScriptTransferRead;
    // Remap and type tree must be dealt with before the switch, which knows only read and not read
    // and would hand them a write command. In a remap only GUIStyle gets a command.
    if (kind == kScriptTransferRemap)
        return fieldKind == kFieldKindGUIStyle ? &RemapGUIStyleField : nullptr;
    if (kind == kScriptTransferTypeTree)
        return nullptr; // the type-tree value node describes them
    switch (fieldKind)
    {
    case kFieldKindAnimationCurve: return read ? &ReadAnimationCurveField : &WriteAnimationCurveField;
    case kFieldKindGradient: return read ? &ReadGradientField : &WriteGradientField;
    case kFieldKindRectOffset: return read ? &ReadRectOffsetField : &WriteRectOffsetField;
    case kFieldKindGUIStyle: return read ? &ReadGUIStyleField : &WriteGUIStyleField;
    // Null tells the caller that the field kind is not one of the four engine value types.
    default: return nullptr;
    }
}

TransferCommandCallback SelectEngineValueArrayCallback(ScriptTransferKind kind, ScriptFieldKind fieldKind)
{
    bool read = kind == kScriptTransferRead;
    // As for single fields, only GUIStyle arrays take part in a remap; the other kinds get null.
    if (kind == kScriptTransferRemap)
        return fieldKind == kFieldKindGUIStyle ? &RemapGUIStyleArray : nullptr;
    switch (fieldKind)
    {
    case kFieldKindAnimationCurve: return read ? &ReadAnimationCurveArray : &WriteAnimationCurveArray;
    case kFieldKindGradient: return read ? &ReadGradientArray : &WriteGradientArray;
    case kFieldKindRectOffset: return read ? &ReadRectOffsetArray : &WriteRectOffsetArray;
    case kFieldKindGUIStyle: return read ? &ReadGUIStyleArray : &WriteGUIStyleArray;
    default: return nullptr;
    }
}
