/*
 * Holds what connects script behaviours with the modules that serve them: a table of callbacks, a
 * replaceable GUI object and two lists of behaviours. Installing merges callbacks into the table,
 * so several modules can each add their part, while a reset clears the whole table.
 */
#include "Runtime/ScriptBehaviours/ScriptCallbackHooks.h"

#include "Runtime/Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"

namespace
{
// Every callback starts as null, so code that uses the table must test a member before calling it.
ScriptCallbackHooks gHooks{};
IBehaviourGUI gDefaultBehaviourGUI;
// Never null: it starts at the default object and the setter turns null into that default, so the
// getter can dereference it untested.
IBehaviourGUI* gBehaviourGUI = &gDefaultBehaviourGUI;

struct Lists
{
    ListNode gui;
    ListNode renderObject;
    Lists()
    {
        gui.MakeHead();
        renderObject.MakeHead();
    }
};
Lists& GetLists()
{
    static Lists lists;
    return lists;
}

// Installing addImageFilter first and convertCollision2D in a later call leaves both set. Passing
// null cannot remove a hook; only the reset does.
template<class T>
void Take(T& slot, T value)
{
    if (value != nullptr)
        slot = value;
}

// Calls every behaviour of the list that is still in it when its turn comes: the ids are taken first,
// so a behaviour destroyed or disabled by an earlier call is skipped.
template<class Call>
void Walk(ListNode& head, bool (ScriptBehaviour::*inList)() const, Call call)
{
    // Ids are copied because a call may unlink nodes, and stepping on from an unlinked node could
    // leave the list.
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    for (ListNode* node = head.next; node != &head; node = node->next)
        ids.push_back(node->data->GetInstanceID());
    for (InstanceID id : ids)
    {
        ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(Object::IDToPointerNoLock(id));
        if (behaviour != nullptr && (behaviour->*inList)())
            call(*behaviour);
    }
}

int Count(ListNode& head)
{
    int count = 0;
    for (ListNode* node = head.next; node != &head; node = node->next)
        ++count;
    return count;
}
} // namespace

void SetScriptCallbackHooks(const ScriptCallbackHooks& hooks)
{
    Take(gHooks.addImageFilter, hooks.addImageFilter);
    Take(gHooks.removeImageFilter, hooks.removeImageFilter);
    Take(gHooks.convertCollision2D, hooks.convertCollision2D);
}

void ResetScriptCallbackHooks()
{
    gHooks = ScriptCallbackHooks{};
}

const ScriptCallbackHooks& GetScriptCallbackHooks()
{
    return gHooks;
}

IBehaviourGUI& GetIBehaviourGUI() { return *gBehaviourGUI; }
// Only the pointer is kept, so the object must stay alive until another one or null is set.
void SetIBehaviourGUI(IBehaviourGUI* gui) { gBehaviourGUI = gui != nullptr ? gui : &gDefaultBehaviourGUI; }

ListNode& GetGUIBehaviourList()
{
    return GetLists().gui;
}

ListNode& GetRenderObjectBehaviourList()
{
    return GetLists().renderObject;
}

void ForEachGUIBehaviour(void (*call)(ScriptBehaviour& behaviour, void* userData), void* userData)
{
    Walk(GetLists().gui, &ScriptBehaviour::IsInGUIList, [call, userData](ScriptBehaviour& behaviour) { call(behaviour, userData); });
}

void CallOnRenderObjectOfAllBehaviours()
{
    Walk(GetLists().renderObject, &ScriptBehaviour::IsInRenderObjectList, [](ScriptBehaviour& behaviour) { behaviour.CallOnRenderObject(); });
}

int CountGUIBehaviours()
{
    return Count(GetLists().gui);
}

int CountRenderObjectBehaviours()
{
    return Count(GetLists().renderObject);
}
