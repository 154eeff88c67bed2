#pragma once

// The window that asks the user whether the program may use the camera, the microphone or both, and
// passes the answer to the engine's authorization manager. The engine adds it to its dialog object while
// a request is pending.

#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Geometry.h"

namespace Script
{
struct Image;
}

namespace ZanthEngine
{
struct GUISkin;
struct Texture;

struct UserAuthorizationDialog : ScriptBehaviour
{
    static constexpr int32_t width = 385;
    static constexpr int32_t height = 155;

    Rect windowRect;
    Texture* warningIcon;
    GUISkin* m_Skin; // built on the first GUI event, destroyed with the dialog

    void Start();
    void OnGUI();
    void OnDestroy();
    void DoUserAuthorizationDialog(int32_t windowID);
    GUISkin* BuildSkin();
};

void RegisterUserAuthorizationDialog(Script::Image* image);
// Makes the engine's authorization manager add the dialog to its dialog object.
void InstallAuthorizationDialogScripting();
} // namespace ZanthEngine
