/*
 * Backs the managed AnimationCurve, RectOffset and GUIStyle objects with native records: a
 * constructor stores a record in m_Ptr, and a finalizer releases it through a cleanup that
 * tolerates a null pointer. The curve's Init and Cleanup are implemented here as functions taking
 * the managed object, while RectOffset's sums and rectangle arithmetic go out through internal
 * calls named by string. RegisterSerializedValueClasses describes the classes to the script
 * runtime; the curve's native functions are registered separately by
 * RegisterAnimationCurveInternalCalls.
 */
#include "ScriptApi/SerializedValueClasses.h"

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/InternalCallValues.h"
#include <algorithm>
#include <cstring>
#include <string>

#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace ZanthEngine
{
template<class Native>
void NativeValueHandle<Native>::Ctor()
{
    // A record that is already present is kept, so running the constructor again neither leaks it
    // nor resets its values.
    if (m_Ptr == nullptr)
        m_Ptr = ZANTH_NEW(Native, kMemScriptingNativeRuntime)();
}

template<class Native>
void NativeValueHandle<Native>::Cleanup()
{
    if (m_Ptr != nullptr)
        ZANTH_DELETE(m_Ptr, kMemScriptingNativeRuntime);
    // Clearing the pointer turns a repeated call into a no-op and lets a later Ctor allocate
    // again.
    m_Ptr = nullptr;
}

// ----- AnimationCurve ----------------------------------------------------------------------------------

namespace
{
// Replaces the curve's keys with a time-sorted copy of the managed array. Null and empty differ:
// null leaves the stored keys as they are, while an empty array resizes them to zero.
void AnimationCurve_Init(ScriptingObjectPtr self, System::Array* keys)
{
    auto* curve = reinterpret_cast<AnimationCurve*>(RaiseIfNull(self));
    if (curve->m_Ptr == nullptr)
        curve->m_Ptr = ZANTH_NEW(::AnimationCurve, kMemScriptingNativeRuntime)();
    // The parameterless constructor arrives here with null; the native curve has been made by now,
    // which is all it needs.
    if (keys == nullptr)
        return;
    ::AnimationCurve::KeyframeContainer& stored = curve->m_Ptr->GetKeys();
    const int32_t count = keys->get_Length();
    // The size is set to exactly the number of keys, so the block copy below writes every element:
    // three keys take 48 bytes.
    stored.resize_uninitialized(size_t(count));
    static_assert(sizeof(::AnimationCurve::KeyframeType) == 16, "the managed key's layout");
    if (count > 0)
        std::memcpy(stored.data(), keys->Data(), size_t(count) * 16);
    // Scripts may pass keys in any order: times 2, 0, 1 are stored as 0, 1, 2. Only the native
    // copy is reordered. std::sort is not stable, so keys with equal times may end up in either
    // order.
    std::sort(stored.begin(), stored.end(),
              [](const ::AnimationCurve::KeyframeType& a, const ::AnimationCurve::KeyframeType& b) { return a.time < b.time; });
    // The keys were written straight into the container, so whatever the curve cached from the
    // former ones has to be dropped by hand.
    curve->m_Ptr->InvalidateCache();
}

// Unlike Init, this accepts a null object, and it does nothing for a curve without a native
// record.
void AnimationCurve_Cleanup(ScriptingObjectPtr self)
{
    auto* curve = reinterpret_cast<AnimationCurve*>(self);
    if (curve == nullptr || curve->m_Ptr == nullptr)
        return;
    ZANTH_DELETE(curve->m_Ptr, kMemScriptingNativeRuntime);
    curve->m_Ptr = nullptr;
}
} // namespace

ZANTH_MANAGED_CLASS_NAME(AnimationCurve, "ZanthEngine.AnimationCurve");
// The listed parameters leave out the object itself, which the bound function receives as its
// first argument.
ZANTH_NATIVE(AnimationCurve, Init, (System::Array*), &AnimationCurve_Init);
ZANTH_NATIVE(AnimationCurve, Cleanup, (), &AnimationCurve_Cleanup);

void RegisterAnimationCurveInternalCalls() { Script::RegisterNativeMembers<AnimationCurve>(); }

// ----- RectOffset ---------------------------------------------------------------------------------------

void RectOffset::Ctor(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    // The record is made first, because the setters work on an object whose m_Ptr must already be
    // set.
    Ctor();
    set_left(left);
    set_right(right);
    set_top(top);
    set_bottom(bottom);
}

// Borrows a record instead of allocating one. The style must not be null: Finalize takes a null
// m_SourceStyle to mean ownership and would free the borrowed record.
void RectOffset::Ctor(GUIStyle* sourceStyle, void* source)
{
    m_SourceStyle = sourceStyle;
    m_Ptr = static_cast<::RectOffset*>(source);
}

ZANTH_MANAGED_CLASS_NAME(RectOffset, "ZanthEngine.RectOffset");
ZANTH_NATIVE_BY_NAME(RectOffset, get_left, ());
ZANTH_NATIVE_BY_NAME(RectOffset, set_left, (int32_t));
ZANTH_NATIVE_BY_NAME(RectOffset, get_right, ());
ZANTH_NATIVE_BY_NAME(RectOffset, set_right, (int32_t));
ZANTH_NATIVE_BY_NAME(RectOffset, get_top, ());
ZANTH_NATIVE_BY_NAME(RectOffset, set_top, (int32_t));
ZANTH_NATIVE_BY_NAME(RectOffset, get_bottom, ());
ZANTH_NATIVE_BY_NAME(RectOffset, set_bottom, (int32_t));

int32_t RectOffset::get_horizontal()
{
    // The macro also performs the return. The quoted name and the signature must both agree with
    // the function registered for it.
    ZANTH_INTERNAL_CALL(int32_t (*)(RectOffset*), "ZanthEngine.RectOffset::get_horizontal", this);
}

int32_t RectOffset::get_vertical()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(RectOffset*), "ZanthEngine.RectOffset::get_vertical", this);
}

Rect RectOffset::Add(Rect rect)
{
    // The internal call takes the rectangle by reference, but that refers to this function's own
    // copy, so the caller's value stays unchanged.
    ZANTH_INTERNAL_CALL(Rect (*)(RectOffset*, Rect&), "ZanthEngine.RectOffset::INTERNAL_CALL_Add", this, rect);
}

Rect RectOffset::Remove(Rect rect)
{
    ZANTH_INTERNAL_CALL(Rect (*)(RectOffset*, Rect&), "ZanthEngine.RectOffset::INTERNAL_CALL_Remove", this, rect);
}

System::String* RectOffset::ToString()
{
    // Offsets 1, 2, 3, 4 give "RectOffset (l:1 r:2 t:3 b:4)"; note the order left, right, top,
    // bottom, the same as in the constructor.
    std::string text = "RectOffset (l:" + std::to_string(get_left()) + " r:" + std::to_string(get_right()) +
                       " t:" + std::to_string(get_top()) + " b:" + std::to_string(get_bottom()) + ")";
    return Script::NewString(text.c_str());
}

GUIStyle* GUIStyle::s_None = nullptr;

namespace
{
template<class T>
void RegisterHandle(Script::Image* image, const char* name)
{
    static const char* s_Name;
    s_Name = name;
    Script::RegisterClass<T>(image, [](Script::ClassBuilder<T>& c) {
        c.Name("ZanthEngine", s_Name).Sealed().Serializable();
        c.Field("m_Ptr", &T::m_Ptr, Script::kFieldPrivate);
        c.template Method<&T::Ctor>(".ctor");
        c.template Finalizer<&T::Finalize>();
    });
}
} // namespace

void RegisterSerializedValueClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<ISerializationCallbackReceiver>(image, [](ClassBuilder<ISerializationCallbackReceiver>& c) {
        c.Name("ZanthEngine", "ISerializationCallbackReceiver").Interface();
        c.AbstractMethod<void()>("OnBeforeSerialize");
        c.AbstractMethod<void()>("OnAfterDeserialize");
    });
    Script::RegisterClass<AnimationCurve>(image, [](ClassBuilder<AnimationCurve>& c) {
        c.Name("ZanthEngine", "AnimationCurve").Sealed().Serializable();
        c.Field("m_Ptr", &AnimationCurve::m_Ptr, Script::kFieldPrivate);
        // The casts select one overload each; the managed constructors share the name .ctor and
        // differ only in their parameters.
        ZANTH_METHOD_AS(".ctor", static_cast<void (AnimationCurve::*)()>(&AnimationCurve::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (AnimationCurve::*)(System::Array*)>(&AnimationCurve::Ctor));
        ZANTH_NATIVE_METHODS();
        c.Finalizer<&AnimationCurve::Finalize>();
    });
    Script::RegisterClass<GUIStyle>(image, [](ClassBuilder<GUIStyle>& c) {
        c.Name("ZanthEngine", "GUIStyle").Sealed().Serializable();
        c.Field("m_Ptr", &GUIStyle::m_Ptr, Script::kFieldPrivate);
        c.template Method<&GUIStyle::Ctor>(".ctor");
        c.template Finalizer<&GUIStyle::Finalize>();
    });
    Script::RegisterClass<RectOffset>(image, [](ClassBuilder<RectOffset>& c) {
        c.Name("ZanthEngine", "RectOffset").Sealed().Serializable();
        c.Field("m_Ptr", &RectOffset::m_Ptr, Script::kFieldPrivate);
        c.Field("m_SourceStyle", &RectOffset::m_SourceStyle, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", static_cast<void (RectOffset::*)()>(&RectOffset::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (RectOffset::*)(int32_t, int32_t, int32_t, int32_t)>(&RectOffset::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (RectOffset::*)(GUIStyle*, void*)>(&RectOffset::Ctor));
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(get_horizontal);
        ZANTH_METHOD(get_vertical);
        ZANTH_METHOD(Add);
        ZANTH_METHOD(Remove);
        c.Virtual<&RectOffset::ToString>("ToString");
        c.Finalizer<&RectOffset::Finalize>();
    });
}
} // namespace ZanthEngine

// The template's member bodies live in this source file, so other files can link against them only
// through these instantiations; a new handle type needs its own line. At global scope the names
// mean the native types, not the managed classes in ZanthEngine.
template struct ZanthEngine::NativeValueHandle<AnimationCurve>;
template struct ZanthEngine::NativeValueHandle<RectOffset>;
template struct ZanthEngine::NativeValueHandle<GUIStyle>;
