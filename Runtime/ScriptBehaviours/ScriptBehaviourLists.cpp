/*
 * Keeps two lists of behaviours that last for the whole run, hands out their heads so that
 * behaviours can join, and walks or counts the members. A walk copies the instance ids first and
 * turns each id back into a pointer just before its call, so callbacks may change the lists while
 * the walk goes on.
 */
#include "Runtime/ScriptBehaviours/ScriptBehaviourLists.h"

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"

namespace
{
struct Lists
{
    ListNode gui;
    ListNode renderObject;
    Lists()
    {
        // The loops end on coming back to the head, so both heads must be set up before the first
        // walk or count.
        gui.MakeHead();
        renderObject.MakeHead();
    }
};
Lists& GetLists()
{
    static Lists lists;
    return lists;
}

// Calls every behaviour of the list that is still in it when its turn comes: the ids are taken first,
// so a behaviour destroyed or disabled by an earlier call is skipped.
template<class Call>
void Walk(ListNode& head, bool (ScriptBehaviour::*inList)() const, Call call)
{
    DynamicArray<InstanceID> ids(kMemTempAlloc);
    // A behaviour that first joins during the calls has no id in this snapshot and waits for the
    // next walk.
    for (ListNode* node = head.next; node != &head; node = node->next)
        ids.push_back(node->data->GetInstanceID());
    for (InstanceID id : ids)
    {
        // With A, B and C listed, if A's call destroys B, B's id gives null and C is called next.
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
