// The authorization dialog, made by the engine's authorization manager and answered through real clicks.

#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Textures/ScreenManager.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/IMGUI/UserAuthorizationDialog.h"

namespace
{
// Carries an authorization request from question to answer: a test sets a screen size and a
// requested mode, repaints so that the dialog lays itself out, and clicks at a spot read from the
// recorded layout. The outcome is then read back from the authorization manager, whose requested
// mode is 0 once the request is settled. Manager and screen slot are reached through global
// functions, so the fixture settles both in its teardown. The module is listed during static
// initialization, before a test body runs.
const bool kDialogModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);

struct DialogScreen : ScreenManager
{
    DialogScreen(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
};

struct DialogTest : ::testing::Test
{
    void TearDown() override
    {
        // A request left open, for instance by a failed assertion, is denied first. The dialog is
        // then asked for with the result dropped, the same pair of calls after which the second
        // test expects fewer objects.
        if (GetUserAuthorizationManager().GetRequestedMode() != 0)
            GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(false, false);
        GetUserAuthorizationManager().GetAuthorizationDialog();
        SetScreenManager(nullptr);
    }
    // Asks for the mode; answers the dialog's script behaviour (started by its first GUI pass).
    ZanthEngine::UserAuthorizationDialog* Ask(uint32_t mode, int width, int height)
    {
        SetScreenManager(new DialogScreen(width, height)); // the screen slot owns its manager
        GetUserAuthorizationManager().SetRequest(mode, nullptr);
        ScriptBehaviour* behaviour = ObjectCast<ScriptBehaviour>(GetUserAuthorizationManager().GetAuthorizationDialog());
        if (behaviour == nullptr)
            return nullptr;
        return reinterpret_cast<ZanthEngine::UserAuthorizationDialog*>(behaviour->GetInstance());
    }
    // The centre of the dialog's n-th button, in screen coordinates, from the window's recorded layout.
    ZanthEngine::Vector2 ButtonCentre(ZanthEngine::UserAuthorizationDialog* dialog, int n)
    {
        // Needs a repaint beforehand, since the rectangles come from the layout stored for window
        // 0. They are relative to the window, so its position is added below; (-1, -1) stands for
        // no stored layout.
        ZanthEngine::GUILayoutUtility::LayoutCache* cache = nullptr;
        ZanthEngine::GUILayoutUtility::storedWindows->TryGetValue(0, &cache);
        if (cache == nullptr)
            return ZanthEngine::Vector2(-1, -1);
        auto* root = cache->topLevel;
        // Flexible space, the question row, space, the button row, space.
        auto* buttons = Script::Cast<ZanthEngine::GUILayoutGroup>(root->entries->get_Item(3));
        const int index[] = {0, 2, 4}; // deny, always allow, allow (flexible space and a space between)
        const ZanthEngine::Rect r = buttons->entries->get_Item(index[n])->rect;
        return ZanthEngine::Vector2(dialog->windowRect.get_x() + r.get_center().x,
                                    dialog->windowRect.get_y() + r.get_center().y);
    }

    // Declared before the world, so it is constructed first and destroyed last, and is in place
    // while the world is set up and torn down.
    LogCapture quiet;
    GUIWorld world;
};
} // namespace

TEST_F(DialogTest, ItIsCentredAndAloneWhilePendingAndEachButtonAnswersOnce)
{
    int others = 0;
    world.AddGUIBehaviour("Other", [&] { ++others; });
    struct Answer
    {
        int button;
        uint32_t granted;
    };
    // Granted kinds add up over the run: allow the camera, deny both, then always allow both.
    for (const Answer& answer : {Answer{2, 1u}, Answer{0, 1u}, Answer{1, 3u}})
    {
        ZanthEngine::UserAuthorizationDialog* dialog = Ask(answer.button == 2 ? 1 : 3, 1024, 768);
        ASSERT_NE(dialog, nullptr);
        // The repaint that closed the previous round raised the count, so it restarts at 0 before
        // the pending pass.
        others = 0;
        world.Repaint();
        // (1024 - 385) / 2 is 319.5 and (768 - 155) / 2 is 306.5; the corner is expected on whole
        // pixels, 320 and 307.
        EXPECT_EQ(dialog->windowRect, ZanthEngine::Rect(320, 307, 385, 155));
        EXPECT_EQ(others, 0) << "only the dialog draws while the request is pending";
        const ZanthEngine::Vector2 at = ButtonCentre(dialog, answer.button);
        world.Queue(GUIWorld::Event(kEventMouseDown, at.x, at.y));
        world.Queue(GUIWorld::Event(kEventMouseUp, at.x, at.y));
        world.ProcessEvents();
        EXPECT_EQ(GetUserAuthorizationManager().GetRequestedMode(), 0u) << answer.button;
        EXPECT_EQ(GetUserAuthorizationManager().GetGrantedMask() & 3u, answer.granted) << answer.button;
        world.Repaint();
        EXPECT_EQ(GetUserAuthorizationManager().GetAuthorizationDialog(), nullptr);
        EXPECT_GT(others, 0) << "the dialog went";
    }
}

TEST_F(DialogTest, ItBuildsOneSkinForItsLifeAndASmallScreenDenies)
{
    ASSERT_NE(Ask(2, 1024, 768), nullptr);
    world.Repaint();
    const auto countObjects = [] {
        DynamicArray<Object*, alignof(Object*)> objects(kMemTempAlloc);
        Object::FindObjectsOfType(ClassID(ScriptBehaviour), &objects, false);
        return objects.size();
    };
    // Taken after the first repaint, so what the first pass builds is already counted. An object
    // made in each pass would raise the number over the next hundred.
    const size_t before = countObjects();
    for (int i = 0; i < 100; ++i)
        world.Repaint();
    EXPECT_EQ(countObjects(), before);
    GetUserAuthorizationManager().ReplyToUserAuthorizationRequest(false, false);
    GetUserAuthorizationManager().GetAuthorizationDialog();
    EXPECT_LT(countObjects(), before) << "the skin goes with the dialog";

    LogCapture log;
    // 384 is one less than the window's width of 385, so the request has to end without a click,
    // after a single repaint.
    ASSERT_NE(Ask(1, 384, 768), nullptr);
    world.Repaint();
    EXPECT_EQ(GetUserAuthorizationManager().GetRequestedMode(), 0u);
    bool reported = false;
    for (const LogCapture::Entry& entry : log.Entries())
        reported |= std::string(entry.message).find("too small") != std::string::npos;
    EXPECT_TRUE(reported);
}
