#include "ScriptApi/SerializedValueClasses.h"

#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Foundation/Memory/MemoryManager.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"

namespace ZanthEngine
{
template<class Native>
void NativeValueHandle<Native>::Ctor()
{
    if (m_Ptr == nullptr)
        m_Ptr = ZANTH_NEW(Native, kMemScriptingNativeRuntime)();
}

template<class Native>
void NativeValueHandle<Native>::Cleanup()
{
    if (m_Ptr != nullptr)
        ZANTH_DELETE(m_Ptr, kMemScriptingNativeRuntime);
    m_Ptr = nullptr;
}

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
    RegisterHandle<AnimationCurve>(image, "AnimationCurve");
    RegisterHandle<RectOffset>(image, "RectOffset");
    RegisterHandle<GUIStyle>(image, "GUIStyle");
}
} // namespace ZanthEngine

template struct ZanthEngine::NativeValueHandle<AnimationCurve>;
template struct ZanthEngine::NativeValueHandle<RectOffset>;
template struct ZanthEngine::NativeValueHandle<GUIStyle>;
