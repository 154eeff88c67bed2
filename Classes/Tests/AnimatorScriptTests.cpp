// The animator as scripts drive it: every call goes through the managed member and the internal-call
// table, and a trigger set by script moves the state machine in the next frames.

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "Classes/Tests/RenderingApiTestSupport.h"
#include "Foundation/Testing/LogCapture.h"
#include "Foundation/Threads/JobScheduler.h"
#include "Foundation/Utilities/FramePhase.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Testing/AnimatorTestAssets.h"
#include "Runtime/Kinovel/ClipBindings.h"
#include "Runtime/Kinovel/Human.h"
#include "Runtime/Kinovel/HumanClipEvaluation.h"
#include "Runtime/Kinovel/SkeletonPose.h"
#include "Runtime/Kinovel/PathHash.h"
#include "Runtime/Kinovel/Testing/KinovelTestSupport.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ObjectModel/Testing/ObjectBytes.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Physics/CharacterController.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Animation/AnimationBindingHandlers.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/UI/RectTransform.h"
#include "ScriptApi/AnimationApi.h"
#include "ScriptApi/RenderingApi.h"

namespace ZE = ZanthEngine;
using RenderingApiTesting::Raised;
using namespace kinovel;

namespace
{
System::String* Str(const char* text) { return Script::NewString(text); }
constexpr const char* kAnimatorScriptImage = "AnimatorScriptTests.dll";

// Shared by the script handlers below and the tests that read it. The tests compare the whole
// list, order included, so an extra or missing call fails them; SetUp empties it because the
// static outlives each test.
std::vector<std::string>& HookLog()
{
    static std::vector<std::string> log;
    return log;
}

// Event handlers; Stop clears the animator's controller from inside its own event loop.
struct AnimatorHooks : ZE::ScriptBehaviour
{
    // Static because AddComponent creates the script instance. A test must point this at its
    // animator before an event that calls Stop can fire, since Stop dereferences it unchecked.
    static ::Animator* s_Animator;
    void Step(int32_t n) { HookLog().push_back("step " + std::to_string(n)); }
    void Stop()
    {
        HookLog().push_back("stop");
        // Drops the controller and the bindings while the animator is still handing out this
        // frame's events, so the event loop must not go on reading either after the handler
        // returns.
        s_Animator->m_Controller = PPtr<RuntimeAnimatorController>();
        s_Animator->ClearBindings();
    }
    ZANTH_MANAGED_CLASS(AnimatorHooks);
};
::Animator* AnimatorHooks::s_Animator = nullptr;

// Animation events name their handler by string, so the registered names must match the "Step" and
// "Stop" that the tests write into functionName.
ZANTH_REGISTER(AnimatorHooks)
{
    c.Name("Tests", "AnimatorHooks").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(Step);
    ZANTH_METHOD(Stop);
}

// Takes the root motion on itself (and does nothing with it).
struct MoveTaker : ZE::ScriptBehaviour
{
    void OnAnimatorMove() { HookLog().push_back("move"); }
    ZANTH_MANAGED_CLASS(MoveTaker);
};

ZANTH_REGISTER(MoveTaker)
{
    c.Name("Tests", "MoveTaker").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(OnAnimatorMove);
}

// Fields an animator's curves reach through reflection: floats and bools of the instance, an object
// reference; the gain lives in another managed object and is out of reach.
struct Tuning : System::Object
{
    float m_Gain;
    ZANTH_MANAGED_CLASS(Tuning);
};

ZANTH_REGISTER(Tuning)
{
    c.Name("Tests", "Tuning").Serializable();
    ZANTH_FIELD(m_Gain);
}

struct Tuned : ZE::ScriptBehaviour
{
    float m_Speed;
    bool m_Flag;
    Tuning* m_Tuning;
    ZE::Material* m_Look;
    // Registered as ".ctor" below, so it runs as the managed constructor. The gain of 3 differs
    // from the 9 the clip holds for it, which lets the test tell an untouched field from a written
    // one.
    void Ctor()
    {
        m_Tuning = Script::New<Tuning>();
        m_Tuning->m_Gain = 3;
    }
    ZANTH_MANAGED_CLASS(Tuned);
};

ZANTH_REGISTER(Tuned)
{
    c.Name("Tests", "Tuned").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(m_Speed);
    ZANTH_FIELD(m_Flag);
    ZANTH_FIELD(m_Tuning);
    ZANTH_FIELD(m_Look);
    ZANTH_METHOD_AS(".ctor", &Tuned::Ctor);
}

// Reaches for s_Goal with the right hand in every IK pass, logging the layer and the weight it set.
struct IKReacher : ZE::ScriptBehaviour
{
    // Set by the test before the frame that runs the IK pass; the handler only reads it.
    static Vector3f s_Goal;
    void OnAnimatorIK(int32_t layer)
    {
        auto* animator = GetComponent<ZE::Animator>();
        animator->SetIKPosition(ZE::AvatarIKGoal::RightHand, ZE::Vector3(s_Goal.x, s_Goal.y, s_Goal.z));
        // Set again in every pass, because an update spends the weight and it reads as 0
        // afterwards.
        animator->SetIKPositionWeight(ZE::AvatarIKGoal::RightHand, 1);
        const float weight = animator->GetIKPositionWeight(ZE::AvatarIKGoal::RightHand);
        // The cast keeps the entry short: a weight of 1.0 is logged as "weight 1", not "weight
        // 1.000000". It also cuts off fractions, so 0.9 would show as 0.
        HookLog().push_back("ik " + std::to_string(layer) + " weight " + std::to_string(int(weight)));
    }
    ZANTH_MANAGED_CLASS(IKReacher);
};
Vector3f IKReacher::s_Goal;

ZANTH_REGISTER(IKReacher)
{
    c.Name("Tests", "IKReacher").Parent<ZE::ScriptBehaviour>();
    ZANTH_METHOD(OnAnimatorIK);
}

class AnimatorScript : public RenderingApiTesting::RenderingApiTest
{
protected:
    AnimatorScript()
    {
        // gtest builds a new fixture for every test, while the image and its classes are to be
        // registered once in the process. The initializer of a function-local static runs only the
        // first time.
        static const bool registered = [] {
            BuildMessageTablesOnce();
            Script::Image* image = Script::CreateImage(kAnimatorScriptImage);
            Script::RegisterClass<AnimatorHooks>(image);
            Script::RegisterClass<MoveTaker>(image);
            Script::RegisterClass<Tuning>(image);
            Script::RegisterClass<Tuned>(image);
            Script::RegisterClass<IKReacher>(image);
            return true;
        }();
        (void)registered;
        // This list belongs to the fixture object, so it is filled for every test, and in the
        // constructor so that the name is there before the base SetUp runs.
        extraAssemblies.push_back(kAnimatorScriptImage);
    }
    void SetUp() override
    {
        RenderingApiTest::SetUp();
        HookLog().clear();
        previousTime = GetManagerPtrFromContext(ManagerContext::kTimeManager);
        // Each test gets its own clock, reset to its start, so the times given to Frame don't
        // depend on earlier tests. The manager that was in place is kept for TearDown.
        time = Make<TimeManager>();
        SetManagerPtrInContext(ManagerContext::kTimeManager, time);
        time->ResetTime();
    }
    void TearDown() override
    {
        // The test's clock stays in the context while the base class tears down; the previous
        // manager goes back last.
        RenderingApiTest::TearDown();
        SetManagerPtrInContext(ManagerContext::kTimeManager, previousTime);
    }

    // The first state's clip moves "child" from 0 to 1 and the second's holds it at 10. Tests rely
    // on the trigger "Go", which leads from the first state to the second, and on "Speed", a
    // parameter that is no trigger. Each call makes a new controller with new clips, so a test can
    // add events to one without touching another.
    AnimatorController& TwoStateController()
    {
        AnimationClip& a = MoveClip(0, 1);
        AnimationClip& b = MoveClip(10, 10);
        auto* controller = Make<AnimatorController>();
        AnimatorTesting::FillTwoStateController(*controller, a, b);
        return *controller;
    }

    // The curve is bound to the path "child", so it moves something only under an animator whose
    // object has a child of that name. Equal ends give a clip that holds still.
    AnimationClip& MoveClip(float from, float to)
    {
        AnimationClip& clip = *Make<AnimationClip>();
        clip.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AnimatorTesting::FillMoveClip(clip, "child", from, to);
        return clip;
    }

    ::Animator& PlayingAnimator(GameObject& root)
    {
        // The child hangs under the root, and the controller is set, before AwakeFromLoad, so both
        // are there when the animator starts up.
        GameObject& child = MakeGameObject("child");
        child.GetTransform().SetParent(&root.GetTransform());
        auto* animator = AddComponentTo<::Animator>(root);
        animator->m_Controller = PPtr<RuntimeAnimatorController>(&TwoStateController());
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *animator;
    }

    // Takes a point in time, not a step: Frame(0.1) followed by Frame(0.3) advances the animators
    // by 0.2. Within a test the times must therefore rise. The phases run in a fixed order, with
    // legacy animation between the two animator passes.
    void Frame(double seconds)
    {
        time->SetTime(seconds);
        RunFramePhase(FramePhase::kAnimatorsFirstPass);
        RunFramePhase(FramePhase::kLegacyAnimation);
        RunFramePhase(FramePhase::kAnimatorsSecondPass);
    }

    // The script class must have been registered by the fixture's constructor. A failed ASSERT
    // here leaves only this helper, as gtest does, so the calling test still runs on.
    template<class T>
    void AddScript(GameObject& gameObject)
    {
        Script::Class* klass = Script::ClassOf<T>();
        Keep(CreateScriptAssetForClass(klass));
        EngineString error;
        ASSERT_NE(AddComponent(gameObject, ClassID(ScriptBehaviour), klass, &error), nullptr) << error.c_str();
    }

    // Folds layer 0 into one number: 0 or 1 for a settled state, 100 or 101 while that state is
    // being left. A failed query records a test failure and then returns 0, which reads like the
    // first state.
    uint32_t State(::Animator& animator)
    {
        uint32_t state = 0;
        bool inTransition = false;
        float blend = 0;
        EXPECT_TRUE(animator.GetLayerState(0, state, inTransition, blend));
        return inTransition ? 100 + state : state;
    }

    // An animator on the game object with an avatar that has a root-motion bone, playing a clip whose
    // motion channels move 2 units a second along x.
    ::Animator& Walker(GameObject& walker)
    {
        // Starts as a still clip for "child"; its sample data is then replaced to make room for
        // the motion channels.
        AnimationClip& walk = MoveClip(0, 0);
        ClipMuscleConstant* muscle = walk.GetMuscleClip();
        DenseClip& dense = muscle->m_Clip->m_DenseClip;
        fixtures::Builder b{walk.GetAllocator()};
        // Two rows of ten samples, for the start and the end of the clip. Channels 0 to 2 stay
        // with the child's position, 3 to 5 are the motion's translation and 6 to 9 its rotation.
        // Only channel 3 changes, from 0 to 2, and the 1 closing each row is the w of an identity
        // rotation.
        b.Array(dense.m_SampleArray, {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f,
                                      0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f});
        // The curve count is also the row length: 20 samples at 10 curves make two rows. It must
        // change together with the array above.
        dense.m_CurveCount = 10;
        // Points the seven motion values, three of translation and four of rotation, at channels 3
        // to 9.
        for (int c = 0; c < 7; ++c)
            muscle->m_IndexArray[c] = 3 + c;
        // Has to agree with the last row's x of 2. It gives the motion at the clip's end, which is
        // needed to carry the movement over the loop: without it, the step from 1.0 to 1.1 would
        // look like a jump back from 2 to 0.2.
        muscle->m_MotionStopX.t = {2, 0, 0, 0};
        auto* controller = Make<AnimatorController>();
        AnimatorTesting::FillTwoStateController(*controller, walk, MoveClip(0, 0));
        Avatar& avatar = *Make<Avatar>();
        auto* constant = fixtures::Builder{avatar.GetAllocator()}.New<AvatarConstant>();
        constant->m_RootMotionBoneIndex = 0;
        avatar.SetAsset(constant, 0);
        auto* animator = AddComponentTo<::Animator>(walker);
        // Avatar and controller are both assigned before AwakeFromLoad, so the animator starts up
        // with the root-motion bone known.
        animator->m_Avatar = PPtr<Avatar>(&avatar);
        animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return *animator;
    }

    // Installs a physics manager for the tests that need bodies or colliders. Each call needs a
    // matching StopPhysics in the same test, as TearDown doesn't make it. The manager enters the
    // context before it awakes.
    void StartPhysics()
    {
        physics = static_cast<PhysicsManager*>(Object::Produce(ClassID(PhysicsManager), 0, kMemBaseObject, kCreateObjectDefault));
        physics->Reset();
        previousPhysics = GetManagerPtrFromContext(ManagerContext::kPhysicsManager);
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, physics);
        physics->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    }
    void StopPhysics()
    {
        // The old manager goes back first, so the context never points at a destroyed one. Tests
        // destroy their body or character controller before calling this.
        SetManagerPtrInContext(ManagerContext::kPhysicsManager, previousPhysics);
        Object::DestroyObject(physics);
    }

    // What the context held before the test. It is only put back, never destroyed here, and the
    // same goes for previousPhysics.
    Object* previousTime = nullptr;
    TimeManager* time = nullptr;
    PhysicsManager* physics = nullptr;
    Object* previousPhysics = nullptr;
};
} // namespace

TEST_F(AnimatorScript, StringToHashIsTheSignedCrcOfTheName)
{
    // 0x352441C2 is the standard CRC-32 of "abc". Scripts see the same 32 bits as a signed number,
    // so a hash with its top bit set comes out negative there.
    EXPECT_EQ(ZE::Animator::StringToHash(Str("abc")), int32_t(0x352441C2));
    EXPECT_EQ(ZE::Animator::StringToHash(Str("")), 0);
    // A null string hashes like an empty one instead of raising.
    EXPECT_EQ(ZE::Animator::StringToHash(nullptr), 0);
    EXPECT_EQ(ZE::Animator::StringToHash(Str("Go")), int32_t(Crc32("Go")));
}

TEST_F(AnimatorScript, ATriggerSetByScriptMovesTheStateMachine)
{
    GameObject& root = MakeGameObject("root");
    ::Animator& native = PlayingAnimator(root);
    auto* animator = Wrap<ZE::Animator>(&native);
    ASSERT_NE(animator, nullptr);
    // The getter returns a managed wrapper, so it is turned back into the native object before the
    // pointers are compared.
    EXPECT_EQ(ScriptingObjectToObject(reinterpret_cast<ScriptingObjectPtr>(animator->get_runtimeAnimatorController())),
              static_cast<RuntimeAnimatorController*>(native.m_Controller));

    Frame(0.1);
    EXPECT_EQ(State(native), 0u);
    // Reset takes back a trigger not yet consumed.
    animator->SetTrigger(Str("Go"));
    // Set and reset fall between two frames, so the state machine never sees the trigger. Had the
    // reset done nothing, the next frame would report 100 instead of 0.
    animator->ResetTrigger(Str("Go"));
    Frame(0.2);
    EXPECT_EQ(State(native), 0u);

    // Captures from here to the end, so the last check also shows that setting an existing trigger
    // logs nothing.
    LogCapture log;
    animator->SetTrigger(Str("Go"));
    Frame(0.3);
    EXPECT_EQ(State(native), 100u); // still A, crossing to B
    // Two more frames carry the crossing to its end: the number goes from 100 during the
    // transition to 1, the second state with no transition left.
    Frame(0.4);
    Frame(0.6);
    EXPECT_EQ(State(native), 1u);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(AnimatorScript, AFailedSetIsLoggedWithTheParameterNameAndChangesNothing)
{
    GameObject& root = MakeGameObject("root");
    ::Animator& native = PlayingAnimator(root);
    auto* animator = Wrap<ZE::Animator>(&native);
    // Two ways to fail: a name the controller lacks, and one it has with a type other than
    // trigger.
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {
        {"Missing", "Parameter 'Missing' does not exist."},
        {"Speed", "Parameter type 'Speed' does not match."},
    };
    for (const auto& c : cases)
    {
        LogCapture log;
        animator->SetTrigger(Str(c.name));
        // The capture is new for each case, so the set must log the message exactly once and the
        // reset once more, which makes two.
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.name;
        animator->ResetTrigger(Str(c.name));
        EXPECT_EQ(log.CountContaining(c.message), 2u) << c.name;
    }
    // Starts at -1 so that the 0 checked below must come from the parameter itself and not from an
    // untouched variable.
    float speed = -1;
    ASSERT_TRUE(native.GetFloat(Crc32("Speed"), speed));
    EXPECT_EQ(speed, 0);
    // Neither failed call may leave a pending trigger behind, which a frame would turn into a
    // transition.
    Frame(0.1);
    EXPECT_EQ(State(native), 0u);
}

TEST_F(AnimatorScript, AnAnimatorWithoutControllerGivesNullAndAGoneOneRaises)
{
    GameObject& root = MakeGameObject("root");
    // Added without a controller and without AwakeFromLoad, so the animator never starts playing.
    auto* native = AddComponentTo<::Animator>(root);
    auto* animator = Wrap<ZE::Animator>(native);
    EXPECT_EQ(animator->get_runtimeAnimatorController(), nullptr);
    {
        LogCapture log;
        animator->SetTrigger(Str("Go")); // not playing: nothing to set, nothing to say
        EXPECT_EQ(log.Entries().size(), 0u);
    }
    // The managed wrapper outlives its native object. From here on a call through it must raise a
    // script exception, even for calls that were quiet no-ops while the object existed.
    DestroyObjectImmediate(native);
    EXPECT_NE(Raised([&] { animator->SetTrigger(Str("Go")); }).find("NullReferenceException"), std::string::npos);
    EXPECT_NE(Raised([&] { animator->get_runtimeAnimatorController(); }).find("NullReferenceException"), std::string::npos);
}

TEST_F(AnimatorScript, StateRecordsMatchNamesByHash)
{
    const int32_t shortName = ZE::Animator::StringToHash(Str("Run"));
    const int32_t path = ZE::Animator::StringToHash(Str("Base.Run"));
    // The first hash is of the short name and the second of the full path. IsName accepts either
    // one, while nameHash returns the path's.
    ZE::AnimatorStateInfo state{shortName, path, 0.5f, 2, ZE::Animator::StringToHash(Str("Moving")), 1};
    EXPECT_TRUE(state.IsName(Str("Run")));
    EXPECT_TRUE(state.IsName(Str("Base.Run")));
    EXPECT_FALSE(state.IsName(Str("Walk")));
    EXPECT_EQ(state.get_nameHash(), path);
    EXPECT_TRUE(state.IsTag(Str("Moving")));
    EXPECT_TRUE(state.get_loop());
    // Here the second hash is the user name, and IsName looks at the first only. "Base.Run"
    // therefore fails IsName and passes IsUserName, unlike in the state record above.
    ZE::AnimatorTransitionInfo transition{shortName, path, 0.25f};
    EXPECT_TRUE(transition.IsName(Str("Run")));
    EXPECT_FALSE(transition.IsName(Str("Base.Run")));
    EXPECT_TRUE(transition.IsUserName(Str("Base.Run")));
    EXPECT_EQ(transition.get_userNameHash(), path);
}

TEST_F(AnimatorScript, EventsArriveInOrderAcrossALoopWrapAndAHandlerMayClearTheController)
{
    GameObject& root = MakeGameObject("root");
    AddScript<AnimatorHooks>(root);
    ::Animator& animator = PlayingAnimator(root);
    AnimatorHooks::s_Animator = &animator;
    // The clip of the state the animator starts in; events added to it are the ones this test
    // hears.
    AnimationClip* clip = static_cast<AnimatorController*>(static_cast<RuntimeAnimatorController*>(animator.m_Controller))
                              ->m_AnimationClips[0];
    for (const auto& [at, n] : {std::pair{0.05f, 0}, {0.25f, 1}, {0.95f, 3}})
    {
        ::AnimationEvent event;
        event.time = at;
        event.functionName = "Step";
        event.intParameter = n;
        clip->m_Events.push_back(event);
    }
    for (int frame = 0; frame < 7; ++frame)
        Frame(0.1 + 0.2 * frame); // 0.9 -> 1.1 wraps
    // The frames land on 0.1, 0.3 and so on up to 1.3. The first passes 0.05 (step 0) and the
    // second 0.25 (step 1). The one from 0.9 to 1.1 passes 0.95 before the wrap and 0.05 after it,
    // giving step 3 and then step 0. The last passes 0.25 again.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"step 0", "step 1", "step 3", "step 0", "step 1"}));

    ::AnimationEvent stop;
    stop.time = 0.5f;
    stop.functionName = "Stop";
    clip->m_Events.push_back(stop);
    HookLog().clear();
    // Goes from 1.3 to 1.6, which is 0.3 to 0.6 within the clip, so only the event at 0.5 is due.
    // The next frame, at 1.8, runs the animator after its handler has taken the controller away.
    Frame(1.6);
    Frame(1.8);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"stop"}));
    EXPECT_FALSE(animator.IsInitialized());
}

TEST_F(AnimatorScript, EventsReachTheEventfulAnimatorsAmongQuietOnesOnAnyNumberOfWorkers)
{
    // What the jobs saw of each animator's events (off, or a controller without any) lets the main
    // thread pass it by; an eventful controller after a quiet one, and one after an animator with its
    // events off, must still be heard, in the list's order.
    AnimatorController& quiet = TwoStateController();
    // Each call gets a controller and clip of its own, so the number logged tells which
    // controller's event was heard.
    auto eventful = [this](int n) -> AnimatorController& {
        AnimatorController& controller = TwoStateController();
        ::AnimationEvent event;
        event.time = 0.25f;
        event.functionName = "Step";
        event.intParameter = n;
        controller.m_AnimationClips[0]->m_Events.push_back(event);
        return controller;
    };
    AnimatorController& first = eventful(1);
    AnimatorController& second = eventful(2);
    int run = 0;
    for (int workers : {0, 1, 2})
    {
        // The old scheduler goes before a new one with another worker count is made. No animators
        // of this test exist at this point, as each round destroys its own.
        DestroyJobScheduler();
        CreateJobScheduler(workers);
        // Rounds start at 10, 20 and 30, so the shared clock only moves forward. The frame at the
        // start time runs before the round's animators exist, which makes their first step 0.1 and
        // not the whole gap since the last round.
        const double start = 10.0 * ++run;
        Frame(start);
        HookLog().clear();
        std::vector<GameObject*> roots;
        auto add = [&](AnimatorController& controller, bool fires) {
            GameObject& root = MakeGameObject("root");
            if (&controller != &quiet)
                AddScript<AnimatorHooks>(root);
            MakeGameObject("child").GetTransform().SetParent(&root.GetTransform());
            auto* animator = AddComponentTo<::Animator>(root);
            animator->m_Controller = PPtr<RuntimeAnimatorController>(&controller);
            // Set before AwakeFromLoad, like the controller, so the animator never plays a frame
            // with the other setting.
            animator->m_FireEvents = fires;
            animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
            roots.push_back(&root);
        };
        for (int i = 0; i < 12; ++i)
            add(quiet, true);
        add(first, true);
        for (int i = 0; i < 12; ++i)
            add(quiet, true);
        // Shares the first controller and has the handler script too. If its switched-off events
        // were fired after all, a second "step 1" would appear in the log.
        add(first, false);
        for (int i = 0; i < 5; ++i)
            add(quiet, true);
        add(second, true);
        for (int frame = 0; frame < 3; ++frame)
            Frame(start + 0.1 + 0.2 * frame);
        // The frames at 0.1, 0.3 and 0.5 after the start pass 0.25 once. The two animators that
        // fire sit at places 13 and 32 of the list, and their entries must keep that order
        // whatever the worker count.
        EXPECT_EQ(HookLog(), (std::vector<std::string>{"step 1", "step 2"})) << workers << " workers";
        for (GameObject* root : roots)
            DestroyObjectImmediate(root);
    }
    // Leaves a scheduler with the default worker count for the tests that follow.
    DestroyJobScheduler();
    CreateJobScheduler();
}

TEST_F(AnimatorScript, RootMotionMovesTheObjectUnlessAScriptOrABodyTakesIt)
{
    GameObject& walker = MakeGameObject("walker");
    ::Animator* animator = &Walker(walker);
    for (int frame = 1; frame <= 12; ++frame) // through the loop's end at 1.0
    {
        Frame(0.1 * frame);
        // Twelve steps of 0.2 end at 2.4. The step from 1.0 to 1.1 crosses the loop, and there the
        // object must go on from 2.0 to 2.2 instead of jumping back.
        EXPECT_NEAR(walker.GetTransform().GetPosition().x, 0.2f * float(frame), 1e-3f) << frame;
        EXPECT_NEAR(animator->GetDeltaPosition().x, 0.2f, 1e-3f) << frame;
    }

    // A script's OnAnimatorMove takes the motion: the object stays.
    AddScript<MoveTaker>(walker);
    Frame(1.3);
    EXPECT_NEAR(walker.GetTransform().GetPosition().x, 2.4f, 1e-3f);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"move"}));
    // Removes the script so that the motion goes back to the built-in handling for the next part.
    DestroyObjectImmediate(walker.QueryComponent<::ScriptBehaviour>());

    // A kinematic body handles the built-in move: the body moves, the transform waits for the physics step.
    StartPhysics();
    auto* body = AddComponentTo<::Rigidbody>(walker);
    body->SetIsKinematic(true);
    Frame(1.4);
    EXPECT_NEAR(walker.GetTransform().GetPosition().x, 2.4f, 1e-3f);
    // One step of 0.2 on top of 2.4. The step the script took at 1.3 is lost and not made up for
    // later.
    EXPECT_NEAR(body->GetPosition().x, 2.6f, 1e-3f);
    DestroyObjectImmediate(body);
    StopPhysics();
}

TEST_F(AnimatorScript, ACharacterControllerTakesTheRootMotionAndStopsAtAWall)
{
    StartPhysics();
    GameObject& wall = MakeGameObject("wall");
    wall.GetTransform().SetPosition(Vector3f(1.5f, 0, 0));
    // The box is 0.2 wide and centred on 1.5, so its near face is at 1.5 - 0.1 = 1.4.
    AddComponentTo<BoxCollider>(wall)->SetSize(Vector3f(0.2f, 4, 4));
    GameObject& walker = MakeGameObject("walker");
    auto* controller = AddComponentTo<CharacterController>(walker);
    // With this radius the capsule's centre could come to 1.4 - 0.3 = 1.1; the skin takes up the
    // remaining 0.08 down to 1.02.
    controller->SetRadius(0.3f);
    ::Animator& animator = Walker(walker);
    // 0.2 a frame toward the wall's face at 1.4: the capsule's edge (radius and skin) meets it near 1.02.
    for (int frame = 1; frame <= 10; ++frame)
    {
        Frame(0.1 * frame);
        const Vector3f p = walker.GetTransform().GetPosition();
        // The delta is what the clip asks for, not what the move achieved, so it stays at 0.2
        // while the wall holds the object.
        EXPECT_NEAR(animator.GetDeltaPosition().x, 0.2f, 1e-3f) << frame;
        // Frame 5 ends at 1.0, still clear of the wall. Frame 6 asks for 1.2 and is the first to
        // be stopped.
        if (frame <= 5)
            EXPECT_NEAR(p.x, 0.2f * float(frame), 1e-3f) << frame;
        else
            EXPECT_NEAR(p.x, 1.02f, 0.03f) << frame << ": the wall holds it";
        EXPECT_NEAR(p.y, 0, 1e-3f) << frame;
        EXPECT_NEAR(p.z, 0, 1e-3f) << frame;
    }
    EXPECT_TRUE(controller->GetCollisionFlags() & CharacterController::kSides);
    DestroyObjectImmediate(controller);
    StopPhysics();
}

TEST_F(AnimatorScript, ALookAtSetByScriptTurnsAHumanoidsHeadForOneUpdate)
{
    Avatar& avatar = *Make<Avatar>();
    AnimatorTesting::FillHumanoid(avatar);
    AnimationClip& still = *Make<AnimationClip>();
    still.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // Both keys are 0.95, so the clip holds one pose and a change in the head's rotation can only
    // come from the look-at.
    AnimatorTesting::FillHumanClip(still, {{kRootTChannel + 1, {0.95f, 0.95f}}});
    auto* controller = Make<AnimatorController>();
    AnimatorTesting::FillTwoStateController(*controller, still, still);
    GameObject& character = MakeGameObject("character");
    auto* native = AddComponentTo<::Animator>(character);
    // The character has no child objects for its bones, so the result is read from the animator's
    // skeleton pose and not from transforms.
    native->m_HasTransformHierarchy = false;
    native->m_Avatar = PPtr<Avatar>(&avatar);
    native->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    native->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    auto* animator = Wrap<ZE::Animator>(native);
    const uint32_t head = uint32_t(avatar.GetAsset()->m_Human->m_HumanBoneIndex[human::kHead]);
    auto headRotation = [&] {
        const SkeletonPose* pose = native->GetSkeletonPose();
        // A missing pose gives a zero quaternion, which the unit-length check after the first
        // frame catches.
        return pose != nullptr ? pose->m_X[head].q : float4{0, 0, 0, 0};
    };

    LogCapture log;
    Frame(0.1);
    const float4 ahead = headRotation();
    ASSERT_NEAR(Dot4(ahead, ahead), 1.0f, 1e-4f);
    animator->SetLookAtPosition(ZE::Vector3(3, 3, 2));
    animator->SetLookAtWeight(1, 0.4f, 1, 0, 0.5f);
    Frame(0.2);
    const float4 turned = headRotation();
    // For unit quaternions the absolute dot product is the cosine of half the angle between them.
    // Below 0.995 means a turn of more than about 11 degrees, and above 0.99999, as checked later,
    // less than about half a degree. The absolute value is needed because q and -q are the same
    // rotation.
    EXPECT_LT(std::fabs(Dot4(ahead, turned)), 0.995f) << "the head did not turn toward the goal";
    // The update spent the goal: unset, the head looks ahead again.
    Frame(0.3);
    EXPECT_GT(std::fabs(Dot4(ahead, headRotation())), 0.99999f);

    // Without a human avatar the goal has nothing to turn and is ignored quietly.
    GameObject& root = MakeGameObject("root");
    auto* generic = Wrap<ZE::Animator>(&PlayingAnimator(root));
    generic->SetLookAtPosition(ZE::Vector3(1, 1, 1));
    generic->SetLookAtWeight(1, 1, 1, 1, 1);
    Frame(0.4);
    EXPECT_EQ(log.Entries().size(), 0u);
}

TEST_F(AnimatorScript, CurvesReachAScriptsOwnFieldsAndItsEnabledFlagButNotFieldsOutsideIt)
{
    GameObject& root = MakeGameObject("root");
    GameObject& child = MakeGameObject("child");
    child.GetTransform().SetParent(&root.GetTransform());
    Script::Class* klass = Script::ClassOf<Tuned>();
    ScriptAsset* script = CreateScriptAssetForClass(klass);
    Keep(script);
    EngineString error;
    auto* behaviour = static_cast<::ScriptBehaviour*>(AddComponent(child, ClassID(ScriptBehaviour), klass, &error));
    ASSERT_NE(behaviour, nullptr) << error.c_str();
    auto* tuned = reinterpret_cast<Tuned*>(behaviour->GetInstance());
    auto* look = Make<Material>();
    // Describes one curve's target: the object path, the hashed field name and the script that
    // owns the field. With pptr set to 1, the curve's value is an index into the clip's object
    // list instead of a number.
    auto field = [&](const char* name, uint8_t customType = 0, uint8_t pptr = 0) {
        return GenericBinding{Crc32("child"), Crc32(name), PPtr<Object>(script), ClassID(ScriptBehaviour), customType, pptr};
    };
    AnimationClip& clip = *Make<AnimationClip>();
    clip.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // Speed runs from 0 to 4, so it stands at 2 at time 0.5. The flag holds 1, and the enabled
    // curve 0. The look curve's 0 picks the first entry of the object list, the material. The 9
    // for the gain must never arrive.
    AnimatorTesting::FillCurveClip(clip,
                                   {{field("m_Speed"), {0}, {4}},
                                    {field("m_Flag"), {1}, {1}},
                                    {field("m_Tuning.m_Gain"), {9}, {9}},
                                    {field("m_Look", 0, 1), {0}, {0}},
                                    {field("m_Enabled", kBehaviourEnabledBinding), {0}, {0}}},
                                   {PPtr<Object>(look)});
    auto* controller = Make<AnimatorController>();
    AnimatorTesting::FillTwoStateController(*controller, clip, clip);
    auto* animator = AddComponentTo<::Animator>(root);
    animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);

    Frame(0.25);
    Frame(0.5);
    EXPECT_NEAR(tuned->m_Speed, 2.0f, 1e-4f);
    EXPECT_TRUE(tuned->m_Flag);
    EXPECT_EQ(tuned->m_Tuning->m_Gain, 3) << "a field outside the instance is not bound";
    ASSERT_NE(tuned->m_Look, nullptr);
    // The field holds a managed wrapper, so the native material behind it is what gets compared.
    EXPECT_EQ(ScriptingObjectToObject(reinterpret_cast<ScriptingObjectPtr>(tuned->m_Look)), look);
    EXPECT_FALSE(behaviour->GetEnabled());
}

TEST_F(AnimatorScript, ABoundRectTransformIgnoresMovesBelowTheSettersThreshold)
{
    // A move of 5e-6 (under 1e-5): ignored where a rect transform is bound, written and flagged elsewhere.
    for (bool rect : {true, false})
    {
        GameObject& root = MakeGameObject("root");
        GameObject& child = MakeGameObject("child");
        EngineString error;
        if (rect)
        {
            ASSERT_NE(AddComponent(child, ClassID(RectTransform), nullptr, &error), nullptr) << error.c_str();
        }
        // The transform is fetched anew after the component was added, since the child then
        // answers with its rect transform, as checked below.
        child.GetTransform().SetParent(&root.GetTransform());
        AnimationClip& clip = *Make<AnimationClip>();
        clip.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        AnimatorTesting::FillMoveClip(clip, "child", 5e-6f, 5e-6f);
        auto* controller = Make<AnimatorController>();
        AnimatorTesting::FillTwoStateController(*controller, clip, clip);
        auto* animator = AddComponentTo<::Animator>(root);
        animator->m_Controller = PPtr<RuntimeAnimatorController>(controller);
        animator->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        // Makes sure the curve is really bound in both rounds. Otherwise the 0 expected for the
        // rect transform could just mean that nothing was written.
        ASSERT_EQ(animator->GetBoundTransform(Crc32("child"), 1), &child.GetTransform());
        EXPECT_EQ(child.GetTransform().IsDerivedFrom<RectTransform>(), rect);
        // Both rounds share one clock, so the second needs a later time. The clip holds the same
        // value throughout, so the exact time doesn't matter otherwise.
        Frame(rect ? 0.25 : 0.5);
        EXPECT_EQ(child.GetTransform().GetLocalPosition().x, rect ? 0.0f : 5e-6f) << rect;
    }
}

TEST_F(AnimatorScript, TheHumanBoneRecordIsRegisteredWithItsFieldsWhereTheEngineLooksForIt)
{
    Script::Class* klass = Script::ClassOf<ZE::HumanBone>();
    ASSERT_NE(klass, nullptr);
    EXPECT_EQ(GetCommonScriptingClasses().humanBone, klass);
    const struct
    {
        const char* name;
        size_t offset;
    } fields[] = {{"m_BoneName", offsetof(ZE::HumanBone, m_BoneName)},
                  {"m_HumanName", offsetof(ZE::HumanBone, m_HumanName)},
                  {"limit", offsetof(ZE::HumanBone, limit)}};
    // The scripting side counts the object header in sizes and field offsets, while sizeof and
    // offsetof on the C++ struct don't. The difference between the two sizes is the header, which
    // is added to each offset below.
    const int header = ScriptingClassGetInstanceSize(klass) - int(sizeof(ZE::HumanBone));
    for (const auto& f : fields)
    {
        ScriptingFieldPtr field = ScriptingClassGetField(klass, f.name);
        ASSERT_NE(field, nullptr) << f.name;
        EXPECT_EQ(ScriptingFieldGetOffset(field), header + int(f.offset)) << f.name;
    }
    ZE::HumanBone bone{};
    bone.set_boneName(Str("mixamo:Hips"));
    bone.set_humanName(Str("Hips"));
    EXPECT_STREQ(Script::ToUTF8(bone.get_humanName()).c_str(), "Hips");
    EXPECT_STREQ(Script::ToUTF8(bone.get_boneName()).c_str(), "mixamo:Hips");
}

TEST_F(AnimatorScript, AScriptReachesALimbGoalFromOnAnimatorIKForOneUpdate)
{
    Avatar& avatar = *Make<Avatar>();
    AnimatorTesting::FillHumanoid(avatar);
    AnimationClip& still = *Make<AnimationClip>();
    still.AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    AnimatorTesting::FillHumanClip(still, {{kRootTChannel + 1, {0.95f, 0.95f}}});
    auto* controller = Make<AnimatorController>();
    AnimatorTesting::FillTwoStateController(*controller, still, still);
    GameObject& character = MakeGameObject("character");
    auto* native = AddComponentTo<::Animator>(character);
    native->m_HasTransformHierarchy = false;
    native->m_Avatar = PPtr<Avatar>(&avatar);
    native->m_Controller = PPtr<RuntimeAnimatorController>(controller);
    native->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    const uint32_t hand = uint32_t(avatar.GetAsset()->m_Human->m_HumanBoneIndex[human::kRightHand]);
    // Reads the pose without a null check, so it may be called only after a frame has produced
    // one.
    auto handAt = [&] {
        const float4 p = native->GetSkeletonPose()->m_X[hand].t;
        return Vector3f(p.x, p.y, p.z);
    };
    Frame(0.1);
    const Vector3f rest = handAt();

    // The script sets the right hand's goal a little up and forward while the layer's IK pass runs.
    AddScript<IKReacher>(character);
    // The goal lies about 0.21 from the resting hand, roughly ten times the 0.02 allowed below, so
    // a hand that didn't move can't pass.
    IKReacher::s_Goal = rest + Vector3f(0, 0.15f, 0.15f);
    Frame(0.2);
    // A single entry: the controller's one layer ran its IK pass once in this frame.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"ik 0 weight 1"}));
    EXPECT_LT(Magnitude(handAt() - IKReacher::s_Goal), 0.02f) << "the hand reached its goal";
    auto* animator = Wrap<ZE::Animator>(native);
    EXPECT_EQ(animator->GetIKPositionWeight(ZE::AvatarIKGoal::RightHand), 0) << "the update spent the weight";

    // A layer without its IK pass sends nothing, and the hand hangs where the clip has it.
    HookLog().clear();
    // The asset is handed out as const, so the cast is needed to switch the pass off in place. The
    // controller was made for this test, so no other test sees the change.
    const_cast<kinovel::LayerConstant&>(*controller->GetAsset()->m_LayerArray[0]).m_IKPass = false;
    Frame(0.3);
    EXPECT_TRUE(HookLog().empty());
    EXPECT_LT(Magnitude(handAt() - rest), 1e-4f);

    LogCapture log;
    // An index out of range is refused with false and a logged message.
    EXPECT_FALSE(native->SetIKPosition(4, Vector3f(0, 0, 0)));
    EXPECT_TRUE(log.Contains("Invalid IK goal index 4"));
}
