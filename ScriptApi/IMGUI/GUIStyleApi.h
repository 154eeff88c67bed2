#pragma once

namespace Script
{
struct Class;
}

namespace ZanthEngine
{
// Makes the static fields added to a class after its registration roots of the collector (a class's own
// registration does that for the fields it had then).
void RegisterAddedStatics(Script::Class* klass);

// Adds the immediate-mode GUI's members to the already registered managed GUIStyle.
void AddGUIStyleMembers();
} // namespace ZanthEngine
