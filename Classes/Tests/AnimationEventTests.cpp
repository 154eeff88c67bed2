// Animation events as scripts receive them, and the managed event, curve and clip-weight classes: every
// call goes through the managed member and the internal-call table.

#include <string>
#include <vector>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Utilities/EngineModules.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/AnimationApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/TextureApi.h"

namespace ZE = ZanthEngine;
using RenderingApiTesting::Raised;

namespace
{
constexpr const char* kEventImage = "AnimationEventTests.dll";

// Handlers append here and the tests compare the whole list, so order and repeats count as well as
// content. SetUp empties it, and a test that fires several times clears it between steps.
std::vector<std::string>& EventLog()
{
    static std::vector<std::string> log;
    return log;
}

std::string Text(System::String* s)
{
    return s != nullptr ? std::string(Script::ToUTF8(s).c_str()) : "null";
}

// One handler of each shape the events accept, and some they refuse.
struct EventHandlers : ZE::ScriptBehaviour
{
    // Keeps the event object past the handler's return, so that a test can read it once the call
    // is over; SetUp resets it to null.
    static ZE::AnimationEvent* s_Event;

    void Step() { EventLog().push_back("Step"); }
    void OnFloat(float value) { EventLog().push_back("float " + std::to_string(value)); }
    void OnInt(int32_t value) { EventLog().push_back("int " + std::to_string(value)); }
    void OnString(System::String* value) { EventLog().push_back("string " + Text(value)); }
    // An enum parameter is filled from the event's integer: intParameter 7 arrives as the value 7.
    void OnEnum(ZE::FilterMode value) { EventLog().push_back("enum " + std::to_string(int(value))); }
    void OnObject(ZE::Object* value) { EventLog().push_back("object " + (value != nullptr ? Text(value->get_name()) : "null")); }
    void OnEvent(ZE::AnimationEvent* event)
    {
        s_Event = event;
        EventLog().push_back("event " + Text(event->get_functionName()) + " " + std::to_string(event->get_intParameter()));
    }
    // Two parameters fit no event, so this body must not run: "pair" in the log would mean that
    // the call was wrongly accepted.
    void Pair(float, int32_t) { EventLog().push_back("pair"); }
    void Throws() { Script::ThrowNew<System::InvalidOperationException>("no"); }
    // Runs up to the co_yield when started; the second entry appears only if something resumes the
    // routine.
    Script::Generator OnRoutine()
    {
        EventLog().push_back("routine");
        co_yield nullptr;
        EventLog().push_back("routine resumed");
    }
    ZANTH_MANAGED_CLASS(EventHandlers);
};
ZE::AnimationEvent* EventHandlers::s_Event = nullptr;

// An event names its handler by a string, so a handler has to be listed here under the name that
// the tests put in functionName.
ZANTH_REGISTER(EventHandlers)
{
    c.Name("Tests", "EventHandlers").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Step);
    ZANTH_METHOD(OnFloat);
    ZANTH_METHOD(OnInt);
    ZANTH_METHOD(OnString);
    ZANTH_METHOD(OnEnum);
    ZANTH_METHOD(OnObject);
    ZANTH_METHOD(OnEvent);
    ZANTH_METHOD(Pair);
    ZANTH_METHOD(Throws);
    ZANTH_METHOD(OnRoutine);
}

// A second behaviour on the same object whose handlers take what the events give.
struct Bystander : ZE::ScriptBehaviour
{
    // Shares its name with the handler that EventHandlers has in an unusable shape, as Throws does
    // with the one that raises. One event thus reaches a failing and a working behaviour on the
    // same object.
    void Pair(float value) { EventLog().push_back("bystander " + std::to_string(value)); }
    void Throws() { EventLog().push_back("bystander ran"); }
    ZANTH_MANAGED_CLASS(Bystander);
};

ZANTH_REGISTER(Bystander)
{
    c.Name("Tests", "Bystander").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Pair);
    ZANTH_METHOD(Throws);
}

// Gives each test a game object carrying both behaviours and an empty clip. The time and
// delayed-call managers in the global context are swapped for fresh ones, and the earlier pointers
// are kept to be put back in TearDown.
class AnimationEvents : public RenderingApiTesting::RenderingApiTest
{
protected:
    AnimationEvents()
    {
        // A fixture is constructed for each test, but the image and its classes are registered
        // once per process; the static's initialiser sees to that. The engine is started before
        // the image is created.
        static const bool registered = [] {
            StartPlayerEngineOnce();
            Script::Image* image = Script::CreateImage(kEventImage);
            Script::RegisterClass<EventHandlers>(image);
            Script::RegisterClass<Bystander>(image);
            return true;
        }();
        (void)registered;
        // Belongs to this fixture object, so it stays outside the one-time block and is repeated
        // for each test.
        extraAssemblies.push_back(kEventImage);
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        EventLog().clear();
        EventHandlers::s_Event = nullptr;
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        time = Make<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
        previousDelayed = GetManagerPtrFromContext(ManagerContext::kDelayedCallManager);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, Make<DelayedCallManager>());
        holder = &MakeGameObject("walker");
        // EventHandlers is added before Bystander, so a failure in the first would show up as a
        // missing entry from the second if it stopped the event.
        for (Script::Class* klass : {Script::ClassOf<EventHandlers>(), Script::ClassOf<Bystander>()})
        {
            Keep(CreateScriptAssetForClass(klass));
            EngineString error;
            ASSERT_NE(AddComponent(*holder, ClassID(ScriptBehaviour), klass, &error), nullptr) << error.c_str();
        }
        clip = Make<AnimationClip>();
        clip->SetName("walk");
    }
    void TearDown() override
    {
        RenderingApiTest::TearDown();
        // The context is global: without these two lines it would go on pointing at this test's
        // managers after the test has ended.
        SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, previousDelayed);
    }
    ::AnimationEvent& AddEvent(float at, const char* function)
    {
        ::AnimationEvent event;
        event.time = at;
        event.functionName = function;
        clip->m_Events.push_back(event);
        // The reference points into the clip's vector, so it holds only until the next event is
        // added or erased. Callers set their parameter at once and do not keep it.
        return clip->m_Events.back();
    }
    // A clip of the given length moving nothing, played by a legacy animation on the holder.
    Animation& Play(float length, int wrap)
    {
        // The two keys have the same value and serve only to make the curve span from 0 to the
        // length asked for.
        FloatCurve still;
        still.attribute = "m_Dummy";
        still.classID = ClassID(Transform);
        still.curve.AddKey(Keyframe(0, 0));
        still.curve.AddKey(Keyframe(length, 0));
        clip->m_FloatCurves.push_back(still);
        clip->m_WrapMode = wrap;
        clip->AwakeFromLoad(kAwakeFromLoadQueue);
        auto* animation = AddComponentTo<Animation>(*holder);
        animation->m_Animations.push_back(PPtr<AnimationClip>(clip));
        animation->m_Animation = PPtr<AnimationClip>(clip);
        // No test starts the animation by a call: this flag does, so it and the clip are set
        // before the component's AwakeFromLoad.
        animation->m_PlayAutomatically = true;
        animation->AwakeFromLoad(kAwakeFromLoadQueue);
        return *animation;
    }
    // Sets an absolute time and runs only the legacy animation phase, so the times passed in
    // decide how far the animation moves between two calls.
    void RunFrameAt(double seconds)
    {
        time->SetTime(seconds);
        RunFramePhase(FramePhase::kLegacyAnimation);
    }

    Object* previousTime = nullptr;
    Object* previousDelayed = nullptr;
    TimeManager* time = nullptr;
    GameObject* holder = nullptr;
    AnimationClip* clip = nullptr;
};
} // namespace

TEST_F(AnimationEvents, EveryHandlerShapeGetsItsArgument)
{
    GameObject& target = MakeGameObject("target");
    struct Case
    {
        const char* function;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"Step", {"Step"}},
        {"OnFloat", {"float 1.500000"}},
        {"OnInt", {"int 7"}},
        {"OnString", {"string left"}},
        {"OnEnum", {"enum 7"}},
        {"OnObject", {"object target"}},
        {"OnEvent", {"event OnEvent 7"}},
        {"OnRoutine", {"routine"}}, // started as a coroutine: the rest waits for the next frame
        {"Missing", {}},
    };
    for (const Case& c : cases)
    {
        // Leaves one event per case. Every parameter of it is filled in each time, so the
        // handler's own parameter type alone decides which value it receives.
        clip->m_Events.clear();
        ::AnimationEvent& event = AddEvent(0.25f, c.function);
        event.floatParameter = 1.5f;
        event.intParameter = 7;
        event.data = "left";
        event.objectReferenceParameter = PPtr<Object>(&target);
        EventLog().clear();
        clip->FireAnimationEvents(0, 0.5f, holder->GetTransform());
        EXPECT_EQ(EventLog(), c.expected) << c.function;
    }
}

TEST_F(AnimationEvents, TheEventHandedToAHandlerIsOutOfScopeAfterwards)
{
    AddEvent(0.25f, "OnEvent").intParameter = 3;
    clip->FireAnimationEvents(0, 0.5f, holder->GetTransform());
    // Proves that the handler ran and kept the object; otherwise the read below would go through a
    // null pointer.
    ASSERT_NE(EventHandlers::s_Event, nullptr);
    EXPECT_EQ(Raised([] { EventHandlers::s_Event->get_time(); }),
              "NullReferenceException: Animation Event is out of scope");
    // the clip's record is untouched
    EXPECT_EQ(clip->m_Events[0].intParameter, 3);
}

TEST_F(AnimationEvents, AWrongHandlerLogsAndTheOtherBehavioursStillRun)
{
    AddEvent(0.1f, "Pair").floatParameter = 2;
    AddEvent(0.2f, "Throws");
    LogCapture log;
    clip->FireAnimationEvents(0, 0.5f, holder->GetTransform());
    EXPECT_EQ(log.CountContaining("Failed to call AnimationEvent Pair of class EventHandlers."), 1u);
    EXPECT_EQ(log.CountContaining("InvalidOperationException"), 1u);
    // The bystander's entries come in the order of the event times, 0.1 and then 0.2, and nothing
    // from EventHandlers is among them.
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"bystander 2.000000", "bystander ran"}));
}

TEST_F(AnimationEvents, WindowsWrapsAndTurnsFireEachEventOnce)
{
    // Each integer is ten times its event's time, so a log entry tells which event fired.
    AddEvent(0, "OnInt").intParameter = 0;
    AddEvent(0.5f, "OnInt").intParameter = 5;
    AddEvent(1, "OnInt").intParameter = 10;
    clip->FireAnimationEvents(0, 0.5f, holder->GetTransform());
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"int 0", "int 5"}));
    EventLog().clear();
    // The window's end counts and its start does not: the event at 0.5 fired in the window before
    // and must not fire again. Time 0 is the exception, since the window starting there did fire
    // its event.
    clip->FireAnimationEvents(0.5f, 1.0f, holder->GetTransform());
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"int 10"}));
    // a loop wrap: the end, then the start
    EventLog().clear();
    // A start later than the end means a wrap: 0.9 to 1 is covered first, then 0 to 0.1. The event
    // at 0.5 lies in neither part.
    clip->FireAnimationEvents(0.9f, 0.1f, holder->GetTransform());
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"int 10", "int 0"}));

    // ping-pong through the legacy component: the turn at 1 fires once on the way there and back
    clip->m_Events.erase(clip->m_Events.begin());
    // With the first two events gone, only the one at 1, the turning point, is left.
    clip->m_Events.erase(clip->m_Events.begin());
    Play(1, kWrapPingPong);
    EventLog().clear();
    // Eighteen frames, from 0.1 to 1.8. At 1.8 the clip is back at 0.2, so the turn has been
    // passed. The bound lies half a step beyond the last frame, which keeps the rounding of the
    // repeated 0.1 from changing the count.
    for (double t = 0.1; t < 1.85; t += 0.1)
        RunFrameAt(t);
    EXPECT_EQ(EventLog(), (std::vector<std::string>{"int 10"}));
}

TEST_F(AnimationEvents, AScriptMadeEventOwnsItsRecord)
{
    // New only allocates the object; the constructor is a separate call, and it is what creates
    // the native record.
    auto* event = Script::New<ZE::AnimationEvent>();
    event->Ctor();
    ASSERT_NE(event->m_Ptr, nullptr);
    EXPECT_EQ(event->m_OwnsData, 1);
    // stringParameter and data are two names for one stored string, so each is written through one
    // name and read through the other.
    event->set_stringParameter(Script::NewString("left"));
    EXPECT_EQ(Text(event->get_data()), "left");
    event->set_data(Script::NewString("right"));
    EXPECT_EQ(Text(event->get_stringParameter()), "right");
    event->set_functionName(Script::NewString("Step"));
    event->set_time(0.75f);
    event->set_floatParameter(2.5f);
    event->set_intParameter(-4);
    event->set_messageOptions(1);
    EXPECT_EQ(Text(event->get_functionName()), "Step");
    EXPECT_EQ(event->get_time(), 0.75f);
    EXPECT_EQ(event->get_floatParameter(), 2.5f);
    EXPECT_EQ(event->get_intParameter(), -4);
    EXPECT_EQ(event->get_messageOptions(), 1);
    // The event was made by hand and not fired by a playing animation, so it has no state to
    // answer.
    EXPECT_EQ(event->get_animationState(), nullptr);

    GameObject& target = MakeGameObject("target");
    event->set_objectReferenceParameter(Wrap<ZE::Object>(&target));
    EXPECT_EQ(event->get_objectReferenceParameter(), Wrap<ZE::Object>(&target));
    event->set_objectReferenceParameter(nullptr);
    // Null is stored as instance ID 0, not as a reference to the former target.
    EXPECT_EQ(event->m_Ptr->objectReferenceParameter.GetInstanceID(), 0);

    // freed once: the second Destroy and later reads find no record
    event->Destroy();
    EXPECT_EQ(event->m_Ptr, nullptr);
    event->Destroy();
    EXPECT_EQ(Raised([&] { event->get_intParameter(); }), "NullReferenceException: Animation Event is out of scope");
}

TEST_F(AnimationEvents, CurvesSortTheirKeysAndClipWeightsNameTheirClip)
{
    System::Array* keys = Script::NewArray<ZE::Keyframe>(3);
    // Out of order on purpose, with values twice the times: (1, 2), (0, 0) and (0.5, 1). Sorted,
    // key i must lie at 0.5 times i.
    const float times[] = {1, 0, 0.5f};
    for (int i = 0; i < 3; ++i)
        keys->Elements<ZE::Keyframe>()[i].Ctor(times[i], times[i] * 2, 0, 0);
    auto* curve = Script::New<ZE::AnimationCurve>();
    curve->Ctor(keys);
    ASSERT_NE(curve->m_Ptr, nullptr);
    ASSERT_EQ(curve->m_Ptr->GetKeyCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(curve->m_Ptr->GetKey(i).time, 0.5f * float(i));
    // Half way between the keys (0.5, 1) and (1, 2); with both tangents 0 the segment is
    // symmetric, so its middle is the mean, 1.5.
    EXPECT_NEAR(curve->m_Ptr->Evaluate(0.75f), 1.5f, 1e-4f);
    curve->Cleanup();
    EXPECT_EQ(curve->m_Ptr, nullptr);
    // A second cleanup finds the pointer already null and must do nothing.
    curve->Cleanup();

    // Without keys the constructor still makes a native curve, one with a key count of 0, and it
    // needs the same cleanup.
    auto* empty = Script::New<ZE::AnimationCurve>();
    empty->Ctor();
    ASSERT_NE(empty->m_Ptr, nullptr);
    EXPECT_EQ(empty->m_Ptr->GetKeyCount(), 0);
    empty->Cleanup();

    // The struct holds the clip's instance ID, not a pointer, and looks the clip up when asked. ID
    // 0 names no object and gives null.
    ZE::AnimationInfo info{0, 0.25f};
    EXPECT_EQ(info.get_clip(), nullptr);
    info.m_ClipInstanceID = clip->GetInstanceID();
    EXPECT_EQ(info.get_clip(), Wrap<ZE::Object>(clip));
    EXPECT_EQ(info.get_weight(), 0.25f);
}
