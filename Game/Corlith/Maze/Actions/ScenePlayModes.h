#pragma once

// The play modes as the running game offers them to the actions: the catalogue's missions, the
// level time and the dialog factory's question and password dialogs, whose answers come back through
// a small behaviour made for each ask. The play controllers' own calls wait for their controllers.

#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace System
{
struct String;
}

namespace Corlith
{
// Carries one dialog's answer back to the asking resolver (named by its serial), then goes.
struct ActionAnswer : ZanthEngine::ScriptBehaviour
{
    void QuestionAnswered(int32_t index);
    void PasswordEntered(System::String* password);

    // Native: the asker's completion, dropped with the behaviour.
    std::function<void(int32_t)>* question;
    std::function<void(const std::string&)>* password;
    void OnDestroy();

    ZANTH_MANAGED_CLASS(ActionAnswer);
};

IPlayModes& GetScenePlayModes();
void RegisterActionClasses(Script::Image* image);
} // namespace Corlith
