#pragma once

// The maze list's readers of an entry's fields and its small helpers, shared by the screen and its cells.

#include <cstdint>
#include <string>

#include "Foundation/Logging/LogMessage.h"
#include "Game/Backend/GSData.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace Corlith::SelectMazeEntries
{
inline constexpr const char* kConfirm = "OK";

inline std::string MazeListText(const System::String* s) { return s == nullptr ? std::string() : std::string(Script::ToUTF8(s).c_str()); }
inline System::String* S(const std::string& text) { return Script::NewString(text.c_str()); }


// A list entry's field, by the wire's key only: a misspelt field does not compile.
namespace K = GameEvents::Keys;
inline const GSValue* Field(const DictPtr& entry, GameEvents::Key key) { return entry != nullptr ? entry->Find(key) : nullptr; }
inline bool Has(const DictPtr& entry, GameEvents::Key key) { return Field(entry, key) != nullptr; }
inline std::string TextOf(const DictPtr& entry, GameEvents::Key key)
{
    const GSValue* value = Field(entry, key);
    return value != nullptr && value->IsString() ? value->AsString() : std::string();
}
inline int32_t IntOf(const DictPtr& entry, GameEvents::Key key)
{
    const GSValue* value = Field(entry, key);
    return value != nullptr ? Useful::ObjectToInt(*value) : 0;
}

inline bool HidingSolved() { return ZanthEngine::PlayerPrefs::GetInt(S("hideSolvedMazes")) == 1; }

inline void Show(RectTransformDynamics* dynamics, bool show)
{
    if (dynamics != nullptr)
        dynamics->hidden = !show;
}

inline void Log(const std::string& line) { PrintConsole("Maze list: %s\n", line.c_str()); }
} // namespace Corlith::SelectMazeEntries
