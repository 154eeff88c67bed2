#pragma once

#include <span>
#include <string_view>

namespace ZanthEngine
{
struct GameObject;
namespace UI
{
struct Button;
}
} // namespace ZanthEngine
namespace System
{
struct Object;
}

namespace Corlith
{
struct IndexedButton;
}

// The game's scenes and prefabs, built in code: the tests use them in memory, the data builder
// writes them.
namespace Corlith
{
namespace Content
{
struct SceneSource
{
    std::string_view name;
    // Builds the scene's objects into the current scene.
    void (*build)();
};

struct PrefabSource
{
    std::string_view path; // the resource path
    // Builds the prefab under an inactive root (NewPrefabRoot) and returns the root.
    ZanthEngine::GameObject* (*build)();
};

// The scene the game starts in, the build's first.
inline constexpr std::string_view kStartupScene = "Main";

std::span<const SceneSource> Scenes();
std::span<const PrefabSource> Prefabs();
const SceneSource* FindScene(std::string_view name);

// An inactive root for a prefab: its behaviours stay asleep until a copy is made.
ZanthEngine::GameObject* NewPrefabRoot(const char* name);
// The button calls the target's method (no arguments) when pressed: a stored call, so the wiring is
// written with the scene and read back with it.
void WireClick(ZanthEngine::UI::Button* button, System::Object* target, const char* method);
// The entry button of a list: an IndexedButton of that type (none when null) beside the object's Button,
// which calls its OnClick through a stored call, so every copy of the cell carries its click.
IndexedButton* AddIndexedButton(ZanthEngine::GameObject* button, const char* type = nullptr);
} // namespace Content
} // namespace Corlith
