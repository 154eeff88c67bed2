#pragma once

// The managed classes that script field serialization recognises beyond the attributes and the layer
// mask (ScriptApi/Attributes.h, EngineObjects.h): the serialization callback interface and the thin handles of
// the engine values AnimationCurve, RectOffset and GUIStyle (Gradient is in TextureApi.h) (each owns the native value
// behind its m_Ptr: made by its constructor, freed by its finalizer).

#include <cstdint>

#include "Platform/ScriptRuntime/CoreLibrary.h"
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/EngineObjects.h"

namespace Script
{
struct Image;
}
class AnimationCurve;
struct RectOffset;
struct GUIStyle;

namespace ZanthEngine
{
struct ISerializationCallbackReceiver : System::Object
{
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
