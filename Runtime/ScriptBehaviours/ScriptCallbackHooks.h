#pragma once

// What script behaviours ask of modules built later (camera image effects, the immediate-mode GUI,
// 2D physics) and the two per-frame lists those modules walk. Every hook has a neutral default:
// no camera filters, no GUI state, no 2D collisions.

#include "Runtime/ObjectModel/ListNode.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Object;
class Component;
class ScriptBehaviour;

// One entry of a camera's image-effect chain.
struct ScriptImageFilter
{
    ScriptBehaviour* behaviour;
    void (*render)(ScriptBehaviour* behaviour, Object* source, Object* destination);
    bool transformsToLDR;
    bool opaque;
};

struct ScriptCallbackHooks
{
    // The camera module's image-effect chain of a camera component.
    void (*addImageFilter)(Component* camera, const ScriptImageFilter& filter);
    void (*removeImageFilter)(Component* camera, const ScriptImageFilter& filter);
    // The 2D physics module's script object for the collision data of a message.
    ScriptingObjectPtr (*convertCollision2D)(void* data);
};

// The GUI module's side of a behaviour's OnGUI pass. The default: no GUI state, nothing used.
class IBehaviourGUI
{
public:
    virtual ~IBehaviourGUI() = default;
    // The behaviour's own control-id list, made on first use and freed with the behaviour.
    virtual void* CreateIDList() { return nullptr; }
    virtual void DestroyIDList(void* idList) { (void)idList; }
    // Around OnGUI: begin answers what end restores; end is told whether OnGUI threw (the clip stack is
    // then emptied without its balance checks).
    virtual void* BeginBehaviourGUI(void* idList) { (void)idList; return nullptr; }
    virtual void EndBehaviourGUI(void* previous, bool afterException) { (void)previous, (void)afterException; }
    // The type the current GUI event has now (12 once a control used it).
    virtual int CurrentEventType() { return 11; }
};

IBehaviourGUI& GetIBehaviourGUI();
// Null puts the default back.
void SetIBehaviourGUI(IBehaviourGUI* gui);

// Installs hooks; null members keep their defaults.
void SetScriptCallbackHooks(const ScriptCallbackHooks& hooks);
void ResetScriptCallbackHooks();
const ScriptCallbackHooks& GetScriptCallbackHooks();

// The behaviours with an OnGUI method and those with an OnRenderObject method, in the order they were
// enabled. The GUI pass and the render pass call each one that is still in its list when its turn
// comes (a behaviour removed meanwhile is skipped).
void ForEachGUIBehaviour(void (*call)(ScriptBehaviour& behaviour, void* userData), void* userData);
void CallOnRenderObjectOfAllBehaviours();
int CountGUIBehaviours();
int CountRenderObjectBehaviours();
// The list heads behaviours join.
ListNode& GetGUIBehaviourList();
ListNode& GetRenderObjectBehaviourList();
