#pragma once

// The two per-frame lists of script behaviours that higher modules walk (what behaviours ask of those
// modules goes through their interfaces: image filters IRendering, GUI state IGUI, 2D collisions
// ICollision2DScripting).

#include "Runtime/ObjectModel/ListNode.h"

class ScriptBehaviour;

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
