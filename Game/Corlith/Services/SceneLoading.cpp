#include "Game/Corlith/Services/SceneLoading.h"

#include <string>

#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"

namespace Corlith
{
namespace
{
ISceneLoading g_engineSceneLoading;
ISceneLoading* g_sceneLoading = &g_engineSceneLoading;
} // namespace

void ISceneLoading::LoadScene(std::string_view name)
{
    ZanthEngine::Application::LoadLevel(Script::NewString(std::string(name).c_str()));
}

ISceneLoading& GetISceneLoading() { return *g_sceneLoading; }
void SetISceneLoading(ISceneLoading* loading) { g_sceneLoading = loading != nullptr ? loading : &g_engineSceneLoading; }
} // namespace Corlith
