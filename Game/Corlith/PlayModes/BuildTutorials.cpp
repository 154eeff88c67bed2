// The build tutorials: the guide's bubbles that bring in the add-item button, the cost display and
// the pause button one after the other, each step remembered in a player preference.

#include "Game/Corlith/PlayModes/BuildLogic.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
constexpr const char* kBubble1 = "Welcome to your maze! Tap an empty spot to build a wall, and tap a wall to blow it up.";
const std::string kBubble2 = std::string("Great building! Now you can add items to your maze with the ") +
                             BuildParts::kAddItemCaption + " button.";
constexpr const char* kBubble3Start = "Items cost coins. You have ";
constexpr const char* kBubble3End = " coins; the cost of your maze shows at the top.";
const std::string kBubble4 = std::string("When your maze is ready, use the ") + BuildParts::kPauseCaption +
                             " button to test it and publish it for everyone.";
constexpr const char* kGotIt = "Got it";
constexpr const char* kOkCaption = "OK";

bool UIAlive(BuildUI* ui) { return ui != nullptr && ZE::Object::op_Implicit(reinterpret_cast<ZE::Object*>(ui)); }
} // namespace

Script::Generator BuildLogic::HideDimmerCoroutine()
{
    co_yield ZE::WaitForSeconds::New(1);
    SceneManager::Undim();
    if (!BuildPrefs::IsSet(BuildPrefs::kBuildTutorialDone))
        StartCoroutine(Tutorial1());
    if (UIAlive(ui))
        ui->ShowEditingUIBits();
}

Script::Generator BuildLogic::Tutorial1()
{
    co_yield ZE::WaitForSeconds::New(1);
    ShowBuildBubble(kBubble1, kGotIt, nullptr);
}

void BuildLogic::Tutorial2()
{
    if (UIAlive(ui))
        ui->ShowEditingUIBits();
    // It talks of the add-item button: that button lights through the shade and a tap on it goes on.
    ShowBuildBubble(kBubble2, kGotIt, nullptr, UIAlive(ui) ? ui->addItemButton : nullptr);
}

void BuildLogic::Tutorial3()
{
    if (UIAlive(ui))
        ui->ShowEditingUIBits();
    ShowBuildBubble(std::string(kBubble3Start) + std::to_string(PlayerRecord::money) + kBubble3End, kOkCaption,
                    MakeHandler<DialogHandler>(this, "Tutorial4", 0));
}

void BuildLogic::Tutorial4() { StartCoroutine(Tutorial4Coroutine()); }

Script::Generator BuildLogic::Tutorial4Coroutine()
{
    co_yield ZE::WaitForSeconds::New(9);
    BuildPrefs::Set(BuildPrefs::kPauseTutorialDone);
    if (UIAlive(ui))
        ui->ShowEditingUIBits();
    co_yield ZE::WaitForSeconds::New(1.5f);
    // The button it talks of lights through the bubble, so a first tap on it still opens the menu.
    ShowBuildBubble(kBubble4, kOkCaption, nullptr, UIAlive(ui) ? ui->pauseButton : nullptr);
}
} // namespace Corlith
