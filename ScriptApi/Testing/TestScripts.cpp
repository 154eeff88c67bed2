/*
 * Implements script classes that report their messages and coroutine steps to the shared log, and
 * registers them in the image "Tests.dll". A test chooses a scenario through static members,
 * creates an object with the class and runs frames; the order of the log entries is the result.
 * Routines holds the coroutine scenarios, built from small helper generators that it starts on
 * itself. The static members keep their values from one test to the next, so a test has to set the
 * ones it depends on before the script runs.
 */
#include "ScriptApi/Testing/TestScripts.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"

namespace Tests
{
namespace
{
// Null until RegisterTestScripts has run, and GetTestImage returns null until then.
Script::Image* s_Image = nullptr;
}

// Read once, when Start begins, so it must be set before that. Zero matches no case: Start logs
// its entry and ends without yielding.
int Routines::s_Mode = 0;
ZanthEngine::Coroutine* Routines::s_Handle = nullptr;
// Input for mode 8, set from outside: the object on which both waiters yield.
System::Object* Routines::s_Yield = nullptr;

// Entries read "name:event", for example "Player:Awake". The name is looked up at the time of
// logging, so a script whose native object is gone is logged as "?:Awake".
void LogFor(System::Object* script, const char* what)
{
    ::Object* native = ScriptingObjectToObject(script);
    ScriptLog().push_back(std::string(native != nullptr ? native->GetName() : "?") + ":" + what);
}

void LifeCycle::Log(const char* what)
{
    LogFor(this, what);
}

void ThrowingAwake::Awake()
{
    Log("Awake");
    Script::ThrowNew<System::InvalidOperationException>("awake failed");
}

void DestroyInAwake::Awake()
{
    Log("Awake");
    // The log entry comes first because the name is read from the native object, which this call
    // destroys while Awake is still running.
    ZanthEngine::Object::DestroyImmediate(get_gameObject());
}

// The body runs to its first co_yield, and the yielded object decides when it goes on. An entry
// after a yield therefore proves that the wait ended, and its place among the frame markers shows
// when.
Script::Generator Routines::Start()
{
    Log("Start");
    switch (s_Mode)
    {
    case 1:
        co_yield nullptr;
        Log("after-null");
        co_yield nullptr;
        Log("after-second-null");
        break;
    case 2:
        // Not a multiple of the 0.02 s test frame: two frames give 0.04 s, so the wait can end in
        // the third at the earliest.
        co_yield ZanthEngine::WaitForSeconds::New(0.05f);
        Log("after-seconds");
        break;
    case 3:
        co_yield ZanthEngine::WaitForFixedUpdate::New();
        Log("after-fixed");
        break;
    case 4:
        co_yield ZanthEngine::WaitForEndOfFrame::New();
        Log("after-end-of-frame");
        break;
    case 5:
        // Child yields twice, so "after-child" belongs after "child-end", not after the first step
        // of the child.
        co_yield StartCoroutine(Child());
        Log("after-child");
        break;
    case 6:
        // Waits on a coroutine that is already over. Child needs two resumes to end and the three
        // null yields outlast it, so the handle yielded afterwards belongs to a finished routine.
        // The handle is static so that it can be read from outside.
        s_Handle = StartCoroutine(Child());
        co_yield nullptr;
        co_yield nullptr;
        co_yield nullptr;
        Log("yield-ended");
        co_yield s_Handle;
        Log("resumed-ended");
        break;
    case 7:
    {
        // Two routines wait on the same coroutine, which tests whether one handle can resume more
        // than one waiter. Start itself does not wait and ends at once.
        ZanthEngine::Coroutine* shared = StartCoroutine(Child());
        StartCoroutine(Waiter(shared, "first"));
        StartCoroutine(Waiter(shared, "second"));
        break;
    }
    case 8:
        StartCoroutine(Waiter(s_Yield, "first"));
        StartCoroutine(Waiter(s_Yield, "second"));
        break;
    case 9:
        // Ticker has no end, so this wait finishes only when something stops it; hence no log
        // entry follows.
        co_yield StartCoroutine(Ticker());
        break;
    case 10:
        // Waits of several kinds started in one frame, with calls by name among them.
        StartCoroutine(Steps(nullptr, "null"));
        // The order of these starts is part of the scenario, since the log shows how waits and
        // calls by name interleave within a frame. The methods are found by their registered
        // names, so renaming Tick or Tock breaks the calls.
        Invoke(Script::NewString("Tick"), 0.0f);
        StartCoroutine(Steps(ZanthEngine::WaitForSeconds::New(0.0f), "zero"));
        StartCoroutine(Steps(ZanthEngine::WaitForSeconds::New(0.02f), "short"));
        Invoke(Script::NewString("Tock"), 0.02f);
        StartCoroutine(Steps(nullptr, "null2"));
        co_yield nullptr;
        Log("after-null");
        break;
    case 11:
        co_yield nullptr;
        Log("throws");
        // Thrown after a yield, so the exception leaves a resumed routine and not the first run of
        // Start. "after-throw" in the log would mean the routine went on after failing.
        Script::ThrowNew<System::InvalidOperationException>("routine failed");
        co_yield nullptr;
        Log("after-throw");
        break;
    case 12:
        co_yield nullptr;
        Log("stops");
        // Called from inside one of the routines being stopped. The body still runs on to its next
        // co_yield; "after-stop" would show that it was resumed after that.
        StopAllCoroutines();
        co_yield nullptr;
        Log("after-stop");
        break;
    case 13:
        co_yield nullptr;
        Log("destroys");
        // The routine destroys its own object and then still reaches a co_yield, so its frame has
        // to outlive this call. "after-destroy" would show a resume on a destroyed script.
        ZanthEngine::Object::DestroyImmediate(get_gameObject());
        co_yield nullptr;
        Log("after-destroy");
        break;
    default:
        break;
    }
}

// The generator keeps a copy of the pointer, not of the text, so the name must live as long as the
// routine does. String literals do; the c_str() of a temporary would not. The same goes for Steps.
Script::Generator Routines::Waiter(System::Object* what, const char* name)
{
    Log((std::string(name) + "-wait").c_str());
    co_yield what;
    Log((std::string(name) + "-resumed").c_str());
}

Script::Generator Routines::Steps(System::Object* what, const char* name)
{
    for (int i = 0; i < 3; ++i)
    {
        Log((std::string(name) + "-" + std::to_string(i)).c_str());
        // The same object is yielded in all three rounds, so a wait object has to work again after
        // it has ended once.
        co_yield what;
    }
}

// Takes two resumes to finish: "child-1" is logged at the start, "child-2" after the first resume
// and "child-end" after the second.
Script::Generator Routines::Child()
{
    Log("child-1");
    co_yield nullptr;
    Log("child-2");
    co_yield nullptr;
    Log("child-end");
}

Script::Generator Routines::Ticker()
{
    for (;;)
    {
        Log("tick");
        co_yield nullptr;
    }
}

// Ends without yielding. The co_return is what makes the function a generator, so it must stay
// although it returns nothing.
Script::Generator Routines::Quick()
{
    Log("quick");
    co_return;
}

Script::Generator BadSignatures::LateUpdate()
{
    co_return;
}

Script::Generator CoroutineStart::Start()
{
    co_return;
}

void Receiver::Take(int32_t value)
{
    Log(("Take " + std::to_string(value)).c_str());
}

void Receiver::Hear(System::String* text)
{
    // A null string is logged as Hear 'null', the same entry as for the text "null", so a test
    // cannot tell the two apart.
    const std::string heard = text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string("null");
    Log(("Hear '" + heard + "'").c_str());
}

void MessageScript::OnCollisionExit(System::Object* collision)
{
    Log(collision != nullptr ? "OnCollisionExit with collision" : "OnCollisionExit");
}

// Shared by all Callbacks instances: once set, each of them throws from OnGUI, after logging the
// call.
bool Callbacks::s_ThrowInGUI = false;

void Callbacks::OnGUI()
{
    Log("OnGUI");
    if (s_ThrowInGUI)
        Script::ThrowNew<System::InvalidOperationException>("gui failed");
}

// Counts runs without using the log: one at the start and one for each resume, so a start and
// three resumes add 4.
Script::Generator Counter::Forever()
{
    for (;;)
    {
        ++m_Count;
        co_yield nullptr;
    }
}

// Writes a fixed name instead of using LogFor, so entries from two Settings objects look alike.
void Settings::Awake()
{
    ScriptLog().push_back("Settings:Awake");
}

void Settings::OnEnable()
{
    ScriptLog().push_back("Settings:OnEnable");
}

Script::Image* GetTestImage()
{
    return s_Image;
}

// One table: the test scripts' classes and their members, in registration order.
void RegisterTestScripts()
{
    using Script::ClassBuilder;
    // The script manager loads this image by the same name, so a change here has to be made in the
    // test environment too.
    s_Image = Script::CreateImage("Tests.dll");
    Script::RegisterClass<PlainObject>(s_Image, [](ClassBuilder<PlainObject>& c) { c.Name("Tests", "PlainObject"); });
    // Registered ahead of the classes that name it as parent, just as BaseScript comes before
    // DerivedScript. Keep parents first when adding a class.
    Script::RegisterClass<LifeCycle>(s_Image, [](ClassBuilder<LifeCycle>& c) {
        c.Name("Tests", "LifeCycle").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(Awake);
        ZANTH_METHOD(OnEnable);
        ZANTH_METHOD(Start);
        ZANTH_METHOD(Update);
        ZANTH_METHOD(FixedUpdate);
        ZANTH_METHOD(LateUpdate);
        ZANTH_METHOD(OnDisable);
        ZANTH_METHOD(OnDestroy);
    });
    Script::RegisterClass<ThrowingAwake>(s_Image, [](ClassBuilder<ThrowingAwake>& c) {
        c.Name("Tests", "ThrowingAwake").Parent<LifeCycle>();
        // Only the redefined method is listed; the other messages are registered on the parent.
        ZANTH_METHOD(Awake);
    });
    Script::RegisterClass<DestroyInAwake>(s_Image, [](ClassBuilder<DestroyInAwake>& c) {
        c.Name("Tests", "DestroyInAwake").Parent<LifeCycle>();
        ZANTH_METHOD(Awake);
    });
    // Waiter and Steps are left out because they take arguments and are started directly from C++;
    // the generators listed here can also be reached by name.
    Script::RegisterClass<Routines>(s_Image, [](ClassBuilder<Routines>& c) {
        c.Name("Tests", "Routines").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(Update);
        ZANTH_METHOD(LateUpdate);
        ZANTH_METHOD(Tick);
        ZANTH_METHOD(Tock);
        ZANTH_METHOD(Start);
        ZANTH_METHOD(Ticker);
        ZANTH_METHOD(Child);
        ZANTH_METHOD(Quick);
    });
    Script::RegisterClass<BadSignatures>(s_Image, [](ClassBuilder<BadSignatures>& c) {
        c.Name("Tests", "BadSignatures").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(Update);
        ZANTH_METHOD(LateUpdate);
        ZANTH_METHOD(OnRenderImage);
        ZANTH_METHOD(OnCollisionEnter);
        ZANTH_METHOD(OnCollisionExit);
        ZANTH_METHOD(OnTriggerEnter);
        ZANTH_METHOD(OnApplicationQuit);
        ZANTH_METHOD(Start);
    });
    Script::RegisterClass<CoroutineStart>(s_Image, [](ClassBuilder<CoroutineStart>& c) {
        c.Name("Tests", "CoroutineStart").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_METHOD(Start);
        ZANTH_METHOD(Update);
    });
    // The list type goes into the core library's image, not into the test image.
    Script::RegisterList<ZanthEngine::Transform*>(Script::GetCorlibImage());
    Script::RegisterClass<CellRow>(s_Image, [](ClassBuilder<CellRow>& c) {
        c.Name("Tests", "CellRow").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_Cells);
        ZANTH_FIELD(m_Loose);
        c.ArrayField<ZanthEngine::GameObject*>("m_Marks", &CellRow::m_Marks);
    });
    Script::RegisterClass<BaseScript>(s_Image, [](ClassBuilder<BaseScript>& c) {
        c.Name("Tests", "BaseScript").Parent<ZanthEngine::ScriptBehaviour>();
    });
    Script::RegisterClass<DerivedScript>(s_Image, [](ClassBuilder<DerivedScript>& c) {
        c.Name("", "DerivedScript").Parent<BaseScript>();
    });
    Script::RegisterClass<AbstractScript>(s_Image, [](ClassBuilder<AbstractScript>& c) {
        c.Name("Tests", "AbstractScript").Parent<ZanthEngine::ScriptBehaviour>().Abstract();
    });
    Script::RegisterClass<Receiver>(s_Image, [](ClassBuilder<Receiver>& c) {
        c.Name("Tests", "Receiver").Parent<LifeCycle>();
        ZANTH_METHOD(Take);
        ZANTH_METHOD(Tick);
        ZANTH_METHOD(TwoArguments);
        ZANTH_METHOD(Hear);
    });
    Script::RegisterClass<MessageScript>(s_Image, [](ClassBuilder<MessageScript>& c) {
        c.Name("Tests", "MessageScript").Parent<LifeCycle>();
        ZANTH_METHOD(OnCollisionExit);
        ZANTH_METHOD(OnWillRenderObject);
        ZANTH_METHOD(OnControllerColliderHit);
    });
    Script::RegisterClass<Callbacks>(s_Image, [](ClassBuilder<Callbacks>& c) {
        c.Name("Tests", "Callbacks").Parent<LifeCycle>();
        ZANTH_METHOD(OnRenderObject);
        ZANTH_METHOD(OnGUI);
        c.Method<&Callbacks::OnAudioFilterRead>("OnAudioFilterRead");
    });
    Script::RegisterClass<Counter>(s_Image, [](ClassBuilder<Counter>& c) {
        c.Name("Tests", "Counter").Parent<ZanthEngine::ScriptBehaviour>();
        ZANTH_FIELD(m_Count);
        ZANTH_METHOD(Update);
        ZANTH_METHOD(Forever);
    });
    Script::RegisterClass<Settings>(s_Image, [](ClassBuilder<Settings>& c) {
        c.Name("Tests", "Settings").Parent<ZanthEngine::ScriptableObject>();
        ZANTH_FIELD(m_Level);
        ZANTH_METHOD(Awake);
        ZANTH_METHOD(OnEnable);
    });
    Script::RegisterClass<AudioListener>(s_Image, [](ClassBuilder<AudioListener>& c) {
        // Carries an engine namespace but lives in the test image, so a lookup has to go through
        // that image to find it.
        c.Name("ZanthEngine.Audio", "AudioListener").Parent<ZanthEngine::Behaviour>();
    });
}
} // namespace Tests
