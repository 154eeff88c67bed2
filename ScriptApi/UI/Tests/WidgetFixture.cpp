/*
 * Builds a small working UI for widget tests and steps it one frame at a time. SetUp installs an
 * input manager, a hand-driven clock and a fixed screen size before it creates the canvas and
 * event system, then runs one frame and empties the log. Tests place objects through Made, Rect,
 * Element and Listener, and Frame feeds touches in and returns what the listeners logged. The IDs
 * gathered in made let TearDown remove the objects before the global hooks are undone.
 */
#include "ScriptApi/UI/Tests/WidgetFixture.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/EventSystems/InputModules.h"
#include "ScriptApi/UI/Graphic.h"

namespace UITests
{
namespace
{
// File-level state, because the time source is a plain function pointer with no fixture to read
// from. SetUp sets it back to 0 so that tests don't inherit each other's time.
double s_WidgetClock = 0;
double WidgetClock()
{
    return s_WidgetClock;
}
} // namespace

void WidgetFixture::SetUp()
{
    input = static_cast<InputManager*>(::Object::Produce(ClassID(InputManager), 0, kMemBaseObject, kCreateObjectDefault));
    input->Reset();
    SetManagerPtrInContext(ManagerContext::kInputManager, input);
    s_WidgetClock = 0;
    TimeManager::SetRealTimeSource(&WidgetClock);
    world.time->ResetTime();
    world.time->SetCaptureFrameRate(0);
    GetRenderManager().SetWindowRect(Rectf(0, 0, kWidth, kHeight));
    // Created on first use and left in place by TearDown, so later tests find it and just set the
    // size again.
    if (GetScreenManagerPtr() == nullptr)
        InitScreenManager();
    GetScreenManagerPtr()->SetWidthHeight(int(kWidth), int(kHeight));
    ZanthEngine::GameObject* root = Made("canvas");
    root->AddComponent<ZanthEngine::RectTransform>();
    canvas = root->AddComponent<ZanthEngine::Canvas>();
    // An overlay canvas over the whole screen: its units are screen pixels.
    ::Canvas* native = static_cast<::Canvas*>(ScriptingObjectGetCachedPtr(canvas));
    native->SetRenderMode(0);
    native->UpdateCanvasRectTransform(true);
    Add<ZanthEngine::UI::GraphicRaycaster>(root);
    ZanthEngine::GameObject* systemObject = Made("system");
    system = Add<ZanthEngine::EventSystems::EventSystem>(systemObject);
    Add<ZanthEngine::EventSystems::TouchInputModule>(systemObject);
    world.Frame(); // the touch module becomes current
    // Drops what the setup frame logged, so a test starts with an empty log.
    ScriptLog().clear();
}

void WidgetFixture::TearDown()
{
    // Newest first, so children normally go before the parents made earlier. Objects a test
    // already destroyed are skipped by the null lookup.
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (::Object* object = ::Object::IDToPointerNoLock(*it))
            DestroyObjectImmediate(object);
    ZanthEngine::EventSystems::EventSystem::set_current(nullptr);
    TimeManager::SetRealTimeSource(nullptr);
    // The context lets go of the manager before it is destroyed, so the global pointer doesn't
    // dangle.
    SetManagerPtrInContext(ManagerContext::kInputManager, nullptr);
    ::Object::DestroyObject(input);
}

ZanthEngine::GameObject* WidgetFixture::Made(const char* name, ZanthEngine::GameObject* parent)
{
    ZanthEngine::GameObject* gameObject = ZanthEngine::GameObject::New(name);
    // Objects created some other way, such as by Instantiate, have to be added to made by the test
    // itself.
    made.push_back(gameObject->GetInstanceID());
    if (parent != nullptr)
        gameObject->get_transform()->SetParent(parent->get_transform(), false);
    return gameObject;
}

ZanthEngine::RectTransform* WidgetFixture::Rect(const char* name, float x, float y, float w, float h,
                                               ZanthEngine::GameObject* parent)
{
    ZanthEngine::GameObject* gameObject = Made(name);
    gameObject->AddComponent<ZanthEngine::RectTransform>();
    // Fetched after the RectTransform is added, since the cast needs the transform to be of that
    // type.
    auto* rect = Script::As<ZanthEngine::RectTransform>(gameObject->get_transform());
    rect->SetParent(parent != nullptr ? parent->get_transform() : canvas->get_transform(), false);
    // With both anchors on the parent's centre, sizeDelta is the size itself and anchoredPosition
    // the offset from that centre. On the 256 x 128 canvas, (0, 40) lands at screen point (128,
    // 104).
    rect->set_anchorMin(ZanthEngine::Vector2(0.5f, 0.5f));
    rect->set_anchorMax(ZanthEngine::Vector2(0.5f, 0.5f));
    rect->set_sizeDelta(ZanthEngine::Vector2(w, h));
    rect->set_anchoredPosition(ZanthEngine::Vector2(x, y));
    return rect;
}

PlainGraphic* WidgetFixture::Element(const char* name, float x, float y, float w, float h,
                                     ZanthEngine::GameObject* parent)
{
    ZanthEngine::GameObject* gameObject = Rect(name, x, y, w, h, parent)->get_gameObject();
    gameObject->AddComponent<ZanthEngine::CanvasRenderer>();
    return gameObject->AddComponent<PlainGraphic>();
}

WidgetListener* WidgetFixture::Listener(const char* name)
{
    return Made(name)->AddComponent<WidgetListener>();
}

ScriptedTouch WidgetFixture::At(int finger, int phase, float x, float y)
{
    // Flips y, as the touch source counts from the top: a y of 100 from the bottom is posted as
    // 28.
    return {finger, phase, x, kHeight - y, 1};
}

std::vector<std::string> WidgetFixture::Frame(const std::vector<ScriptedTouch>& touches)
{
    // Batching gives the graphics the depths the raycaster sorts by.
    ZanthEngine::Canvas::ForceUpdateCanvases();
    static_cast<::Canvas*>(ScriptingObjectGetCachedPtr(canvas))->UpdateBatches();
    // Cleared after the forced canvas update, so entries logged by that rebuild stay out of the
    // result.
    ScriptLog().clear();
    if (!touches.empty())
        source.Post(touches);
    // The clock moves before the frame runs, so the frame already sees the new time.
    s_WidgetClock += clockStep;
    world.Frame();
    std::vector<std::string> seen;
    // Leaves out entries that start with "frame ", keeping the rest in order. Entries shorter than
    // six characters can't match and are kept.
    for (const std::string& entry : ScriptLog())
        if (entry.compare(0, 6, "frame ") != 0)
            seen.push_back(entry);
    return seen;
}

ZanthEngine::Color WidgetFixture::DrawnColor(ZanthEngine::UI::Graphic* graphic)
{
    return graphic->get_canvasRenderer()->GetColor();
}
} // namespace UITests
