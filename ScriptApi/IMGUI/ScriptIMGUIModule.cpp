/*
 * Startup adds the immediate-mode GUI classes to the script API's image and then installs the
 * scripting side of the authorization dialog; shutdown clears that dialog interface again.
 * Registration is guarded by a static flag, so it runs at most once in a process.
 */
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"

#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/IMGUI/TextEditor.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/UserAuthorizationDialog.h"
#include "Runtime/Player/UserAuthorization.h"
#include "ScriptApi/ScriptApiModule.h"

namespace
{
void StartupScriptIMGUI()
{
    static bool registered = false;
    Script::Image* image = GetScriptApiImage();
    // Without an image the flag stays false, so a later startup can still register.
    if (registered || image == nullptr)
        return;
    registered = true;
    ZanthEngine::RegisterGUIContentClasses(image);
    // Extends the managed GUIStyle, which must already be registered in this image.
    ZanthEngine::AddGUIStyleMembers(image);
    ZanthEngine::RegisterGUISkinClasses(image);
    ZanthEngine::RegisterTextEditor(image);
    ZanthEngine::RegisterGUIClasses(image);
    ZanthEngine::RegisterGUILayoutClasses(image);
    ZanthEngine::RegisterGUIPassMembers(image);
    ZanthEngine::RegisterUserAuthorizationDialog(image);
    ZanthEngine::InstallAuthorizationDialogScripting();
}

void ShutdownScriptIMGUI() { SetIAuthorizationDialogScripting(nullptr); }
} // namespace

const EngineModule kScriptIMGUIModule = {.name = "ScriptApi.IMGUI", .startup = &StartupScriptIMGUI,
                                          .shutdown = &ShutdownScriptIMGUI};
