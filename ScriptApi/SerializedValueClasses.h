#pragma once

// The managed classes that script field serialization recognises: the attributes that make private
// fields serialized, the serialization callback interface, the layer mask, and the thin handles of
// the engine values AnimationCurve, Gradient, RectOffset and GUIStyle (each owns the native value
// behind its m_Ptr: made by its constructor, freed by its finalizer).

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Object.h"

namespace Script
{
struct Image;
}
class AnimationCurve;
class Gradient;
struct RectOffset;
struct GUIStyle;

namespace ZanthEngine
{
struct SerializeField : System::Attribute
{
};
struct SerializePrivateVariables : System::Attribute
{
};
struct ISerializationCallbackReceiver : System::Object
{
};

struct LayerMask
{
    int32_t m_Mask;
    int32_t get_value() const { return m_Mask; }
    void set_value(int32_t value) { m_Mask = value; }
};

template<class Native>
struct NativeValueHandle : System::Object
{
    Native* m_Ptr;
    void Ctor();
    void Cleanup();
};

struct AnimationCurve : NativeValueHandle<::AnimationCurve>
{
    void Finalize() { Cleanup(); }
};
struct Gradient : NativeValueHandle<::Gradient>
{
    void Finalize() { Cleanup(); }
};
struct RectOffset : NativeValueHandle<::RectOffset>
{
    void Finalize() { Cleanup(); }
};
struct GUIStyle : NativeValueHandle<::GUIStyle>
{
    void Finalize() { Cleanup(); }
};

void RegisterSerializedValueClasses(Script::Image* image);
} // namespace ZanthEngine
