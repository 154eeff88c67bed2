// The shop and missions dialogs on the scene host: the video button at a full purse and one coin
// less, the cheat buttons in and out of cheat mode, closing, and the missions' ticks and subtitle.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/ShopAndMissions.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Platform/AdKit/AdKit.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/UI/Button.h"

namespace
{
namespace ZE = ZanthEngine;
using namespace Corlith;
using Corlith::Testing::SceneHost;

// Shared by the whole test process, so a test that reads it sets it to zero first.
int g_shopClosed = 0;

// A target for the shop's completion handler. MakeHandler is given the method as the string
// "Closed", so the method's name, its registration below and that string have to change together.
struct ShopClosedProbe : ZE::ScriptBehaviour
{
    void Closed() { ++g_shopClosed; }
    ZANTH_MANAGED_CLASS(ShopClosedProbe);
};
ZANTH_REGISTER(ShopClosedProbe)
{
    c.Name("CorlithTests", "ShopClosedProbe").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Closed);
}

// One level with three missions. Level 1 reads the first inner list, and level 2 is already past
// the end, which the last test relies on.
constexpr const char* kShopCatalogue = R"({
  "items": {},
  "missions": [[{"description": "solve a maze"}, {"description": "build a maze"}, {"description": "tip a maze"}]]
})";

// Sets up what each test starts from. PlayerRecord, Usage and the rewarded videos are static state
// that outlives a scene, so they are reset here and not left to the order in which the tests run.
// A test sets its own purse, money, flags or level after constructing this and before opening a
// dialog.
struct ShopScene
{
    ShopScene()
    {
        // A function-local static registers the class once per process, although every test builds
        // a new scene. The comma expression only turns the call into a value that can initialise
        // the bool. The host member is already constructed when this body runs.
        static const bool registered = (Script::RegisterClass<ShopClosedProbe>(SceneHost::TestImage()), true);
        (void)registered;
        PlayerRecord::ResetStatics();
        Usage::Clear();
        AdKit::RewardedVideos::Get().Reset();
        host.MakeCanvas();
        host.NewGameObject("EventSystem")->AddComponent<ZE::EventSystems::EventSystem>();
        host.LoadCatalogue(kShopCatalogue);
        // Has to come after ResetStatics, which would otherwise overwrite it. Levels count from 1,
        // so this one uses the catalogue's first mission list.
        PlayerRecord::lvl = 1;
    }
    // The body runs before the host member is destroyed, so the statics are reset while the scene
    // still exists.
    ~ShopScene()
    {
        PlayerRecord::ResetStatics();
        AdKit::RewardedVideos::Get().Reset();
    }
    // Depth-first search that asks ChildNamed at each level before going down, so a match near the
    // root wins over one deeper in an earlier branch. Returns null when no object below root has
    // the name.
    static ZE::GameObject* Deep(ZE::GameObject* root, const char* name)
    {
        if (ZE::GameObject* found = ChildNamed(root, name))
            return found;
        for (int32_t i = 0; i < root->get_transform()->get_childCount(); ++i)
            if (ZE::GameObject* below = Deep(root->get_transform()->GetChild(i)->get_gameObject(), name))
                return below;
        return nullptr;
    }
    // Needs a name that exists under root on an object with a Button, as neither lookup is
    // checked.
    static void Press(ZE::GameObject* root, const char* name) { Deep(root, name)->GetComponent<ZE::UI::Button>()->Press(); }
    // Reads the flag and not the position, so the tests can check it right after a press without
    // waiting for a slide to finish.
    static bool Hidden(ZE::GameObject* part) { return part->GetComponent<RectTransformDynamics>()->hidden; }
    static std::string Label(GlyphKit::GlyphTextUI* label)
    {
        // A label whose text was never set compares as an empty string.
        return label->get_text() != nullptr ? std::string(Script::ToUTF8(label->get_text()).c_str()) : std::string();
    }
    SceneHost host{{.backend = true}};
};
} // namespace

TEST(Shop, AFullPurseGetsItsDialogAndOneCoinLessStartsTheVideo)
{
    ShopScene scene;
    // Money equal to the purse size is the exact boundary at which the purse counts as full.
    PlayerRecord::purseSize = 50;
    PlayerRecord::money = 50;
    ZE::GameObject* shop = Dialogs::Shop(nullptr);
    scene.host.Frame();
    ShopScene::Press(shop, "AdButton");
    EXPECT_TRUE(AdKit::RewardedVideos::Get().Calls().empty()) << "no video into a full purse";
    // The message dialog is expected to be the newest child of the canvas, hence the last index.
    ZE::Transform* canvas = SceneHost::Find("Canvas")->get_transform();
    ZE::GameObject* top = canvas->GetChild(canvas->get_childCount() - 1)->get_gameObject();
    EXPECT_EQ(LabelOf(ChildNamed(top, "MessageLabel")), ShopTexts::kPurseFullMessage);

    // 49 of 50 leaves room for a single coin, which is enough for the video to be offered.
    PlayerRecord::money = 49;
    ShopScene::Press(shop, "AdButton");
    // Comparing the whole list also shows that the first press added no call of its own.
    EXPECT_EQ(AdKit::RewardedVideos::Get().Calls(), (std::vector<std::string>{"show IAPStore"}));
    EXPECT_TRUE(ZE::Object::op_Implicit(PlayerRecord::activityDialog)) << "busy until the video's callbacks";
    // The button's use is recorded on both presses, including the one that was refused, while the
    // video was shown only once.
    EXPECT_EQ(Usage::Recorded(), (std::vector<std::string>{"shopOpened", "shopAdButton", "shopAdButton"}));
}

TEST(Shop, CheatButtonsWorkOnlyInCheatMode)
{
    {
        // Each half has its own block, so this scene's destructor resets the record before the
        // second scene is built.
        ShopScene scene;
        PlayerRecord::purseSize = 50;
        PlayerRecord::money = 20;
        ZE::GameObject* shop = Dialogs::Shop(nullptr);
        scene.host.Frame();
        EXPECT_TRUE(ShopScene::Hidden(ShopScene::Deep(shop, "CheatButtonA")));
        // hidden buttons can still be reached: they must not work
        ShopScene::Press(shop, "CheatButtonA");
        ShopScene::Press(shop, "CheatButtonB");
        // Were the buttons live, the first would have raised 20 to 120 and the second cleared it
        // to 0.
        EXPECT_EQ(PlayerRecord::money, 20);
        EXPECT_TRUE(scene.host.Events("SaveMoney").empty());
    }
    {
        ShopScene scene;
        PlayerRecord::cheatMode = true;
        PlayerRecord::purseSize = 50;
        PlayerRecord::money = 20;
        ZE::GameObject* shop = Dialogs::Shop(nullptr);
        scene.host.Frame();
        EXPECT_FALSE(ShopScene::Hidden(ShopScene::Deep(shop, "CheatButtonA"))) << "revealed in cheat mode";
        EXPECT_FALSE(ShopScene::Hidden(ShopScene::Deep(shop, "CheatButtonB")));
        ShopScene::Press(shop, "CheatButtonA");
        ShopScene::Press(shop, "CheatButtonA");
        // Each press adds 100, so 20 becomes 120 and then 220, although the purse holds 50.
        EXPECT_EQ(PlayerRecord::money, 220) << "beyond the purse";
        ShopScene::Press(shop, "CheatButtonB");
        EXPECT_EQ(PlayerRecord::money, 0);
        // The events may take some frames to arrive. Three presses give three saves, and ASSERT
        // stops the test before index 2 is read from a shorter list.
        ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("SaveMoney").size() == 3; }));
        EXPECT_EQ(scene.host.Events("SaveMoney")[2].Number("money"), 0.0);
    }
}

TEST(Shop, ClosingCallsTheCompletionWhenThereIsOneAndSlidesEverythingOut)
{
    ShopScene scene;
    g_shopClosed = 0;
    ShopClosedProbe* probe = scene.host.NewGameObject("probe")->AddComponent<ShopClosedProbe>();
    // Both shops are open together, so closing the one without a handler also shows that the
    // other's handler is left alone.
    ZE::GameObject* bare = Dialogs::Shop(nullptr);
    ZE::GameObject* told = Dialogs::Shop(MakeHandler<DialogHandler>(probe, "Closed", 0));
    scene.host.Frame();
    ShopScene::Press(bare, "CloseButton");
    EXPECT_EQ(g_shopClosed, 0);
    for (const char* part : {"ShopBackground", "ShopPanel"})
        EXPECT_TRUE(ShopScene::Hidden(ChildNamed(bare, part))) << part;
    EXPECT_TRUE(ShopScene::Hidden(bare));
    ShopScene::Press(told, "CloseButton");
    EXPECT_EQ(g_shopClosed, 1);
    EXPECT_TRUE(ShopScene::Hidden(told));
}

TEST(Missions, TicksFollowTheFlagsAndCheatsCompleteOnlyInCheatMode)
{
    ShopScene scene;
    // One flag per mission of the level, in catalogue order, with nonzero meaning done. A tick is
    // hidden exactly where its flag is 0.
    PlayerRecord::missionsCompleted = {0, 1, 0};
    ZE::GameObject* dialog = Dialogs::Missions();
    scene.host.Frame();
    Missions* missions = dialog->GetComponent<Missions>();
    EXPECT_EQ(ShopScene::Label(missions->title), std::string(ShopTexts::kMissionsTitle) + "1");
    // Cells count from 0 but the cheat buttons from 1, so CheatButton3 belongs to cell(2).
    auto cell = [&](int i) { return missions->missionCells->At<ZE::GameObject*>(i); };
    EXPECT_EQ(LabelOf(ChildNamed(cell(2), "Label")), "tip a maze");
    EXPECT_EQ(LabelOf(ChildNamed(cell(0), "SubLabel")), std::string(ShopTexts::kMissionLevel) + "1");
    const std::vector<bool> ticksHidden{ShopScene::Hidden(ChildNamed(cell(0), "Tick")),
                                        ShopScene::Hidden(ChildNamed(cell(1), "Tick")),
                                        ShopScene::Hidden(ChildNamed(cell(2), "Tick"))};
    EXPECT_EQ(ticksHidden, (std::vector<bool>{true, false, true}));

    ShopScene::Press(dialog, "CheatButton3");
    EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, 1, 0})) << "no cheats without cheat mode";
    // Switched on while the dialog is already open, so the press has to read the mode at that
    // moment and not remember it from opening.
    PlayerRecord::cheatMode = true;
    ShopScene::Press(dialog, "CheatButton3");
    // Mission 2 is done from the start, so this press must leave the flags as they are.
    ShopScene::Press(dialog, "CheatButton2");
    EXPECT_EQ(PlayerRecord::missionsCompleted, (std::vector<int32_t>{0, 1, 1}));
    EXPECT_FALSE(ShopScene::Hidden(ChildNamed(cell(2), "Tick")));
    ASSERT_TRUE(scene.host.FramesUntil([&] { return scene.host.Events("CompleteMission").size() == 1; }))
        << "a mission already done is not sent again";
    ShopScene::Press(dialog, "CloseButton");
    EXPECT_TRUE(ShopScene::Hidden(ChildNamed(dialog, "MissionsPanel")));
}

TEST(Missions, PastTheLastLevelTheSubtitleShowsAndNoCellReadsPastTheList)
{
    ShopScene scene;
    PlayerRecord::lvl = 2;
    ZE::GameObject* dialog = Dialogs::Missions();
    scene.host.Frame();
    Missions* missions = dialog->GetComponent<Missions>();
    EXPECT_EQ(ShopScene::Label(missions->subTitle), ShopTexts::kNoMissions);
    // Checks the cells' own active flag, as unused cells are switched off and not slid out.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(missions->missionCells->At<ZE::GameObject*>(i)->get_activeSelf()) << i;
}
