/*
 * Hands out one state object per control id, made on demand, and registers the state classes with
 * the script runtime. GetStateObject uses the cache without a null check, so
 * RegisterGUIStateObjects, which runs Cctor, has to come first.
 */
#include "ScriptApi/GUIStateObjects.h"

#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Registration.h"

namespace ZanthEngine
{
System::Collections::Generic::Dictionary<int32_t, System::Object*>* GUIStateObjects::s_StateCache = nullptr;

void GUIStateObjects::Cctor()
{
    // Running this again drops the state of all controls.
    s_StateCache = Script::New<System::Collections::Generic::Dictionary<int32_t, System::Object*>>();
}

System::Object* GUIStateObjects::GetStateObject(System::Type* t, int32_t controlID)
{
    System::Object* state = nullptr;
    // The class must match exactly, a derived one does not count: an id that held a SliderState
    // and is now asked for another type gets a new object.
    if (s_StateCache->TryGetValue(controlID, &state) && state != nullptr && state->klass == Script::ClassFromType(t))
        return state;
    state = System::Activator::CreateInstance(t);
    // set_Item replaces an existing entry, where Add would throw on the same key.
    s_StateCache->set_Item(controlID, state);
    return state;
}

void RegisterGUIStateObjects(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<GUIStateObjects>(image, [](ClassBuilder<GUIStateObjects>& c) {
        c.Name("ZanthEngine", "GUIStateObjects").Sealed().Abstract();
        c.StaticField("s_StateCache", &GUIStateObjects::s_StateCache, Script::kFieldPrivate);
        c.Method<&GUIStateObjects::Cctor>(".cctor", Script::kMethodPrivate);
        ZANTH_METHOD(GetStateObject);
    });
    GUIStateObjects::Cctor();
    Script::RegisterClass<SliderState>(image, [](ClassBuilder<SliderState>& c) {
        c.Name("ZanthEngine", "SliderState");
        ZANTH_FIELD(dragStartPos);
        ZANTH_FIELD(dragStartValue);
        ZANTH_FIELD(isDragging);
    });
    Script::RegisterClass<ZanthEngineInternal::GenericStack>(image, [](ClassBuilder<ZanthEngineInternal::GenericStack>& c) {
        c.Name("ZanthEngineInternal", "GenericStack").Parent<System::Collections::Stack>();
    });
}
} // namespace ZanthEngine
