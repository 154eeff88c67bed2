#pragma once

// The IMGUI tests: the engine with the GUI module and a script runtime, C++ test behaviours whose OnGUI
// runs a body the test gives, and the OpenGL ES 3 device on the headless test context for pixels.

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Player/InputEvent.h"
#include "ScriptApi/EngineObjects.h"

class GameObject;
class GfxDevice;
class InputManager;
class ScriptBehaviour;
class Shader;
class TimeManager;
class ScriptClassManager;
class DelayedCallManager;

namespace GUITests
{
// A behaviour whose OnGUI calls the body the world holds for its tag.
struct GUIBehaviour : ZanthEngine::ScriptBehaviour
{
    int32_t m_Tag;
    void OnGUI();
};
} // namespace GUITests

struct EngineModule;

// Modules a test binary above the GUI starts after the GUI's own (through their descriptors); filled
// before the first world is made.
std::vector<const EngineModule*>& IMGUITestExtraModules();

// Starts the engine once per process.
void StartIMGUITests();

// Managers, behaviours and a clean GUI state for one test; everything made goes with it.
class GUIWorld
{
public:
    GUIWorld();
    ~GUIWorld();
    GUIWorld(const GUIWorld&) = delete;
    GUIWorld& operator=(const GUIWorld&) = delete;

    // An active game object with a GUI behaviour running the body; answers the behaviour.
    ScriptBehaviour& AddGUIBehaviour(const char* name, std::function<void()> body, bool useLayout = true);
    // Gives a GUI behaviour made elsewhere its body.
    void Tag(ScriptBehaviour& behaviour, std::function<void()> body);
    // Queues an event and runs the frame's event passes (then drops what is left, as the frame's end
    // does, unless asked to keep it), or runs the repaint pass.
    void Queue(const InputEvent& event);
    void ProcessEvents(bool keepQueue = false);
    void Repaint();
    static InputEvent Event(int type, float x, float y);

    InputManager* input = nullptr;

private:
    TimeManager* m_Time = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    ScriptClassManager* m_Scripts = nullptr;
    std::vector<int> m_Objects;
};

// The GLES device made current with a black target, null without a context; the clip shaders from the
// source folder installed.
GfxDevice* StartGUIPixels();
