#pragma once

#include <string_view>

// Where the game's scene changes end: the engine's level load by name. A test host replaces it with
// one that builds the content scenes in memory.
namespace Corlith
{
struct ISceneLoading
{
    virtual ~ISceneLoading() = default;
    virtual void LoadScene(std::string_view name);
};

ISceneLoading& GetISceneLoading();
// Null puts the engine's back.
void SetISceneLoading(ISceneLoading* loading);
} // namespace Corlith
