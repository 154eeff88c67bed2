#pragma once

// The engine as the script behaviour tests see it: the script runtime, the engine API's image, a test
// image "Tests.dll" of C++ script classes, and per test a time manager, delayed calls and a script
// manager that has loaded both images. Scripts write what happens to them into ScriptLog().

#include <span>
#include <string>
#include <vector>

class GameObject;
class ScriptBehaviour;
class TimeManager;
class DelayedCallManager;
class ScriptClassManager;
namespace Script
{
struct Class;
}

std::vector<std::string>& ScriptLog();
// "name:event" entries of the log that start with the prefix.
std::vector<std::string> ScriptLogOf(const std::string& prefix);

struct EngineModule;
// Once per process; extraModule and secondModule (modules above the engine API that a test binary adds
// to the list, in list order) join the first call only.
void StartScriptEngineForTests(const EngineModule* extraModule = nullptr, const EngineModule* secondModule = nullptr);
// The same with several modules (at most twenty-four), in list order.
void StartScriptEngineForTests(std::span<const EngineModule* const> extraModules);

// Per test: managers in the context, frames of 0.02 s (one fixed step each).
class ScriptWorld
{
public:
    ScriptWorld();
    ~ScriptWorld();
    // Runs one batch frame; the log gets "frame N" first.
    void Frame();
    // A game object with a transform and a script behaviour of the class (its script asset when one
    // is registered); active or not.
    GameObject& MakeObject(const char* name, Script::Class* scriptClass, bool active = true);
    ScriptBehaviour* AddScript(GameObject& gameObject, Script::Class* scriptClass);

    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;
    ScriptClassManager* manager = nullptr;
    int frame = 0;

private:
    std::vector<int> m_Objects;
};
