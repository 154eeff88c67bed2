#pragma once

// A 256 x 128 screen with an overlay canvas over it and a graphic raycaster, the event system with the touch
// module, scripted touches and an injected real-time clock (0.05 s a frame): widgets are driven by the
// same touches and events the player gets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/PlatformLayer/Testing/ScriptedTouchSource.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Tests/UITestScripts.h"

class InputManager;

namespace UITests
{
struct WidgetFixture : testing::Test
{
    static constexpr float kWidth = 256;
    static constexpr float kHeight = 128;

    ScriptWorld world;
    ScriptedTouchSource source{kWidth, kHeight};
    std::vector<int> made;
    InputManager* input = nullptr;
    ZanthEngine::Canvas* canvas = nullptr;
    ZanthEngine::EventSystems::EventSystem* system = nullptr;
    double clockStep = 0.05;

    void SetUp() override;
    void TearDown() override;

    ZanthEngine::GameObject* Made(const char* name, ZanthEngine::GameObject* parent = nullptr);
    // A rect of w x h centred at (x, y) from its parent's centre (the canvas's when none).
    ZanthEngine::RectTransform* Rect(const char* name, float x, float y, float w, float h,
                                     ZanthEngine::GameObject* parent = nullptr);
    // The same with a canvas renderer and a plain graphic.
    PlainGraphic* Element(const char* name, float x, float y, float w, float h,
                          ZanthEngine::GameObject* parent = nullptr);
    template<class T>
    T* Add(ZanthEngine::GameObject* gameObject)
    {
        return Script::As<T>(gameObject->AddComponent(Script::TypeOf<T>()));
    }
    WidgetListener* Listener(const char* name);
    // A touch at (x, y) of the screen, y from the bottom.
    static ScriptedTouch At(int finger, int phase, float x, float y);
    // Posts the touches, advances the clock and runs a frame; returns the log of the frame.
    std::vector<std::string> Frame(const std::vector<ScriptedTouch>& touches = {});
    // The colour the graphic's canvas renderer draws with.
    static ZanthEngine::Color DrawnColor(ZanthEngine::UI::Graphic* graphic);
};
} // namespace UITests
