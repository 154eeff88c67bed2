/*
 * Fills the labels and hero pictures of a menu bar from PlayerRecord and turns its button presses
 * into scene changes or dialogs. Start runs the five reloads once; after that a value is refreshed
 * here only when its own reload is called again, since Update does nothing. The label reloads skip
 * a label that is not set, so a bar may lack some of them.
 */
#include "Game/Corlith/Services/TopBar.h"

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// Gives an empty name when the engine returns null, so callers can compare the result without a
// check of their own.
std::string LoadedScene()
{
    System::String* name = ZE::Application::get_loadedLevelName();
    return name != nullptr ? std::string(Script::ToUTF8(name).c_str()) : std::string();
}
} // namespace

// Prefix "Cat" and skin 3 give "Sprites/CatSkin3".
std::string HeroSpritePath(const std::string& prefix, int skin)
{
    return "Sprites/" + prefix + "Skin" + std::to_string(skin);
}

void SetHeroSprite(ZE::UI::Image* image, const std::string& path)
{
    if (image == nullptr)
        return;
    image->set_sprite(ZE::Resources::Load<ZE::Sprite>(Script::NewString(path.c_str())));
}

// Head and body have separate prefixes but share one skin number, so a change of skin needs both
// pictures reloaded.
void TopBar::ReloadCharacter()
{
    SetHeroSprite(headImage, HeroSpritePath(PlayerRecord::GetHeadPrefix(), PlayerRecord::GetSkinType()));
    SetHeroSprite(bodyImage, HeroSpritePath(PlayerRecord::GetBodyPrefix(), PlayerRecord::GetSkinType()));
}

void TopBar::ReloadLvl()
{
    if (lvlText != nullptr)
        SetLabel(lvlText, Script::NewString((kTopBarLevelLabel + std::to_string(PlayerRecord::lvl)).c_str()));
}

void TopBar::ReloadMoney()
{
    if (moneyText != nullptr)
        SetLabel(moneyText, Script::NewString(std::to_string(PlayerRecord::money).c_str()));
    // With a purse size of 500 the mark is hidden at 499 coins and shown from 500 on.
    if (moneyMax != nullptr)
        moneyMax->hidden = PlayerRecord::money < PlayerRecord::purseSize;
}

void TopBar::ReloadPrizes()
{
    // Until the unlocked prizes are set, the label keeps its present text rather than showing a
    // count that is not known yet.
    if (!PlayerRecord::unlockedPrizesSet || prizesText == nullptr)
        return;
    const DictPtr prizes = Data::GetPrizesData();
    // Twelve unlocked out of forty reads "12/40"; absent prize data gives a total of 0.
    const std::string text = std::to_string(PlayerRecord::unlockedPrizes.size()) + "/" +
                             std::to_string(prizes ? prizes->size() : 0);
    SetLabel(prizesText, Script::NewString(text.c_str()));
}

void TopBar::ReloadMissions()
{
    int count = 0;
    // Stops at three entries to match the fixed "/3" suffix, and at the list's end if it is
    // shorter. Only a value of exactly 1 counts: 1, 0, 1 gives "2/3".
    for (std::size_t i = 0; i < 3 && i < PlayerRecord::missionsCompleted.size(); ++i)
        count += PlayerRecord::missionsCompleted[i] == 1 ? 1 : 0;
    if (achievementsText != nullptr)
        SetLabel(achievementsText, Script::NewString((std::to_string(count) + kTopBarMissionSuffix).c_str()));
}

void TopBar::Start()
{
    ReloadCharacter();
    ReloadLvl();
    ReloadMoney();
    ReloadPrizes();
    ReloadMissions();
}

void TopBar::BackButton()
{
    MainAudio::PlaySound("close");
    // From SelectMaze the way back is MainMenu; from every other scene it is SelectMaze.
    SceneManager::Transition("", LoadedScene() == "SelectMaze" ? "MainMenu" : "SelectMaze");
}

void TopBar::CharacterButton()
{
    // Returns before the sound, so a press on the screen already showing is silent and does not
    // load it again.
    if (LoadedScene() == "CharacterSelect")
        return;
    MainAudio::PlaySound("pop");
    SceneManager::Transition(kLoadingLabel, "CharacterSelect");
}

void TopBar::MoneyButton()
{
    MainAudio::PlaySound("pop");
    Dialogs::Shop(nullptr);
}

void TopBar::PrizesButton()
{
    if (LoadedScene() == "ViewPrizes")
        return;
    MainAudio::PlaySound("pop");
    SceneManager::Transition("", "ViewPrizes");
}

void TopBar::AchievementsButton()
{
    MainAudio::PlaySound("pop");
    Dialogs::Missions();
}

ZANTH_REGISTER(TopBar)
{
    c.Name("Corlith", "TopBar").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(headImage);
    ZANTH_FIELD(bodyImage);
    ZANTH_FIELD(lvlText);
    ZANTH_FIELD(moneyText);
    ZANTH_FIELD(moneyMax);
    ZANTH_FIELD(prizesText);
    ZANTH_FIELD(achievementsText);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(BackButton);
    ZANTH_METHOD(CharacterButton);
    ZANTH_METHOD(MoneyButton);
    ZANTH_METHOD(PrizesButton);
    ZANTH_METHOD(AchievementsButton);
}

void RegisterTopBarClasses(Script::Image* image) { Script::RegisterClass<TopBar>(image); }
} // namespace Corlith
