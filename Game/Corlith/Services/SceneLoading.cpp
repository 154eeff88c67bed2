/*
 * Keeps the scene loader in a slot and, unless another loader is put there, passes scene names to
 * the engine.
 */
#include "Game/Corlith/Services/SceneLoading.h"

#include <string>

#include "Foundation/Utilities/DoorSlot.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace Corlith
{
namespace
{
DoorSlot<ISceneLoading> g_sceneLoading;
} // namespace

void ISceneLoading::LoadScene(std::string_view name)
{
    // A string_view need not be null-terminated, so it is copied before c_str().
    ZanthEngine::Application::LoadLevel(Script::NewString(std::string(name).c_str()));
}

ISceneLoading& GetISceneLoading() { return g_sceneLoading.Get(); }
void SetISceneLoading(ISceneLoading* loading) { g_sceneLoading.Set(loading); }
} // namespace Corlith
