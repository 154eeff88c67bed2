#pragma once

namespace ZanthEngine
{
// Adds the immediate-mode GUI's members to the already registered managed GUIStyle.
void AddGUIStyleMembers();
} // namespace ZanthEngine
