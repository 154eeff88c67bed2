#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Runtime/IMGUI/GUIBindings.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/Player/UserAuthorization.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"

namespace
{
std::vector<std::string> gPassLog;

void LogPass(const char* name)
{
    gPassLog.push_back(std::string(name) + ":" + std::to_string(GetGUIState().GetEvent().type));
}

class GUIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { gPassLog.clear(); }
    GUIWorld world;
    GUIStyle style;
    GUIContent content;
};
} // namespace

TEST_F(GUIManagerTest, QueuedMouseDownAndUpPressTheButtonOnceAndLeaveTheQueue)
{
    int clicks = 0;
    ScriptBehaviour& buttons = world.AddGUIBehaviour("Buttons", [&] {
        if (DoNativeButton(Rectf(10, 10, 50, 20), content, &style))
            ++clicks;
    });
    world.Queue(GUIWorld::Event(kEventMouseDown, 20, 15));
    InputEvent key = GUIWorld::Event(kEventKeyDown, 0, 0);
    key.character = 'x';
    world.Queue(key);
    world.Queue(GUIWorld::Event(kEventMouseUp, 22, 16));
    world.ProcessEvents(true);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GetGUIControlState().hotControl, 0);
    // The used events left the queue; the key nobody used stays for PopEvent.
    InputEvent left;
    ASSERT_TRUE(GetGUIManager().GetNextEvent(left));
    EXPECT_EQ(left.type, kEventKeyDown);
    EXPECT_EQ(left.character, 'x');
    EXPECT_FALSE(GetGUIManager().GetNextEvent(left));
    EXPECT_TRUE(GUIManager::Instance()->GetMouseUsed());

    // Pressed inside, released outside: no click, the hot control goes.
    world.Queue(GUIWorld::Event(kEventMouseDown, 20, 15));
    world.Queue(GUIWorld::Event(kEventMouseUp, 200, 15));
    world.ProcessEvents();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(GetGUIControlState().hotControl, 0);
    EXPECT_EQ(GetGUIManager().GetCount(), 0);

    // Space on the focused button clicks it (its id is the first its behaviour asked for).
    const IDList* list = static_cast<IDList*>(buttons.GetGUIIDList());
    ASSERT_FALSE(list->entries.empty());
    GUIManager::Instance()->GetKeyboardState().keyboardControl = list->entries[0].id;
    key.character = 32;
    world.Queue(key);
    world.ProcessEvents();
    EXPECT_EQ(clicks, 2);
}

TEST_F(GUIManagerTest, BehavioursGetInputInEnablingOrderAndPaintInReverse)
{
    world.AddGUIBehaviour("A", [] { LogPass("A"); });
    world.AddGUIBehaviour("B", [] { LogPass("B"); });
    world.AddGUIBehaviour("Plain", [] { LogPass("Plain"); }, false);
    world.Queue(GUIWorld::Event(kEventMouseDown, 500, 500));
    world.ProcessEvents();
    // The behaviour without layout first and without a layout pass; then layout, then the event.
    EXPECT_EQ(gPassLog, (std::vector<std::string>{"Plain:0", "A:8", "B:8", "A:0", "B:0"}));
    gPassLog.clear();
    world.Repaint();
    EXPECT_EQ(gPassLog, (std::vector<std::string>{"Plain:7", "A:8", "B:8", "B:7", "A:7"}));

    // A frame of mouse moves runs no pass but places the repaint's mouse.
    gPassLog.clear();
    world.Queue(GUIWorld::Event(kEventMouseMove, 40, 41));
    world.ProcessEvents();
    EXPECT_TRUE(gPassLog.empty());
    EXPECT_EQ(GUIManager::Instance()->GetLastEvent().mousePosition[1], 41.0f);
}

TEST_F(GUIManagerTest, TabsMoveKeyboardFocusAndAnUnusedClickClearsIt)
{
    std::vector<int> ids;
    world.AddGUIBehaviour("Fields", [&] {
        ids.clear();
        for (int hint : {1, 2, 3})
            ids.push_back(GetGUIState().GetControlID(hint, kFocusKeyboard));
    });
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    ASSERT_EQ(ids.size(), 3u);
    GUIKeyboardState& keyboard = GUIManager::Instance()->GetKeyboardState();
    keyboard.keyboardControl = ids[1];
    InputEvent tab = GUIWorld::Event(kEventKeyDown, 0, 0);
    tab.character = 9;
    tab.modifiers = 1; // Shift
    world.Queue(tab);
    world.ProcessEvents();
    EXPECT_EQ(keyboard.keyboardControl, ids[0]);
    tab.modifiers = 0;
    world.Queue(tab);
    world.Queue(tab);
    world.ProcessEvents();
    EXPECT_EQ(keyboard.keyboardControl, ids[2]);

    world.Queue(GUIWorld::Event(kEventMouseDown, 5, 5));
    world.ProcessEvents();
    EXPECT_EQ(keyboard.keyboardControl, 0);
}

TEST_F(GUIManagerTest, WindowsComeForwardWhenClickedKeepDraggedRectsAndGoWhenUndeclared)
{
    bool declareSecond = true;
    bool move = false;
    std::vector<Rectf> declared;
    std::vector<std::string> hovered;
    world.AddGUIBehaviour("Windows", [&] {
        GUIState& state = GetGUIState();
        GUIContent title;
        GUIWindowState::DoWindow(state, 1, Rectf(0, 0, 100, 100), nullptr, title, nullptr, nullptr, false);
        if (declareSecond)
            declared.push_back(
                GUIWindowState::DoWindow(state, 2, Rectf(50, 50, 100, 100), nullptr, title, nullptr, nullptr, false));
        // A drag moves the window after its declaration, as a window function does.
        if (move)
        {
            GUIWindowState::MoveWindow(state, 2, Rectf(0, 0, 1, 1));
            move = false;
        }
        if (state.GetEvent().type == kEventRepaint)
            hovered.push_back(GetGUIControlState().hoverAllowed ? "behaviour hovers" : "behaviour does not hover");
    });
    auto windows = [] { return GUIManager::Instance()->GetKeyboardState().windowState; };
    auto order = [&] {
        std::vector<int> ids;
        for (const GUIWindow* window : windows()->GetWindows())
            ids.push_back(window->m_ID);
        return ids;
    };
    auto rectOf = [&](int id) {
        const GUIWindow* window = windows()->FindWindow(id);
        return window != nullptr ? window->m_Rect : Rectf(0, 0, 0, 0);
    };
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    ASSERT_NE(windows(), nullptr);
    // The overlap goes to the front window, which stays in front; a click on the rear one's visible part
    // brings it forward.
    world.Queue(GUIWorld::Event(kEventMouseDown, 75, 75));
    world.ProcessEvents();
    const int front = order()[0];
    EXPECT_EQ(windows()->GetFocusedWindowID(), front);
    const int rear = order()[1];
    world.Queue(GUIWorld::Event(kEventMouseDown, rear == 1 ? 10.0f : 140.0f, rear == 1 ? 10.0f : 140.0f));
    world.ProcessEvents();
    EXPECT_EQ(order()[0], rear);

    // A moved window keeps its rectangle against the next declaration.
    // Moved in the layout pass: the event pass's declaration with the old rectangle gets the new one.
    move = true;
    declared.clear();
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    EXPECT_EQ(declared, (std::vector<Rectf>{Rectf(50, 50, 100, 100), Rectf(0, 0, 1, 1)}));
    EXPECT_EQ(rectOf(2), Rectf(0, 0, 1, 1));

    // Hover only under the mouse: a behaviour under a window shows none.
    hovered.clear();
    world.Queue(GUIWorld::Event(kEventMouseMove, 20, 20));
    world.ProcessEvents();
    world.Repaint();
    EXPECT_EQ(hovered, (std::vector<std::string>{"behaviour does not hover"}));
    hovered.clear();
    world.Queue(GUIWorld::Event(kEventMouseMove, 300, 300));
    world.ProcessEvents();
    world.Repaint();
    EXPECT_EQ(hovered.back(), "behaviour hovers");

    // Undeclared in a layout pass: gone; declared again, it starts over at the given rectangle.
    declareSecond = false;
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    EXPECT_EQ(rectOf(2), Rectf(0, 0, 0, 0));
    EXPECT_EQ(order(), std::vector<int>{1});
    declareSecond = true;
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    EXPECT_EQ(rectOf(2), Rectf(50, 50, 100, 100));
    EXPECT_EQ(order()[0], 2);
}

TEST_F(GUIManagerTest, WhileAnAuthorizationRequestIsPendingOnlyTheDialogRunsItsGUI)
{
    world.AddGUIBehaviour("Other", [] { LogPass("Other"); });
    UserAuthorizationManager& authorization = GetUserAuthorizationManager();
    authorization.SetRequest(1, nullptr);
    // The manager makes the dialog's object; the dialog's behaviour sits on it.
    ASSERT_EQ(authorization.GetAuthorizationDialog(), nullptr);
    DynamicArray<Object*, alignof(Object*)> objects(kMemTempAlloc);
    Object::FindObjectsOfType(ClassID(GameObject), &objects, false);
    GameObject* dialog = nullptr;
    for (Object* object : objects)
        if (std::string(object->GetName()) == "UserAuthorizationDialog")
            dialog = static_cast<GameObject*>(object);
    ASSERT_NE(dialog, nullptr);
    EngineString error;
    AddComponent(*dialog, ClassID(ScriptBehaviour), Script::ClassOf<GUITests::GUIBehaviour>(), &error);
    ScriptBehaviour* behaviour = dialog->QueryComponent<ScriptBehaviour>();
    ASSERT_NE(behaviour, nullptr);
    world.Tag(*behaviour, [] { LogPass("Dialog"); });

    world.Queue(GUIWorld::Event(kEventMouseDown, 1, 1));
    world.ProcessEvents();
    EXPECT_EQ(gPassLog, (std::vector<std::string>{"Dialog:8", "Dialog:0"}));
    // Answered: the dialog goes and the others run again.
    authorization.ReplyToUserAuthorizationRequest(false, false);
    gPassLog.clear();
    world.Repaint();
    EXPECT_EQ(gPassLog, (std::vector<std::string>{"Other:8", "Other:7"}));
}

TEST_F(GUIManagerTest, ABehaviourThatLeavesLayoutIsNotCalledTwice)
{
    ScriptBehaviour& only = world.AddGUIBehaviour("Only", [] { LogPass("Only"); });
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    only.SetUseGUILayout(false);
    gPassLog.clear();
    world.Queue(GUIWorld::Event(kEventKeyUp, 0, 0));
    world.ProcessEvents();
    EXPECT_EQ(gPassLog, std::vector<std::string>{"Only:5"});
}
