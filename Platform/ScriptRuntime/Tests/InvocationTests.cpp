/*
 * Checks the two directions of calls between native code and script methods. The Invocation tests
 * look up a Method record and run it through Invoke, CallVirtual or its plainInvoker, checking how
 * arguments, boxed results, exceptions and the shadow stack behave. The InternalCalls tests
 * register native functions by name and call them through ZANTH_INTERNAL_CALL wrappers, which
 * resolve the name, compare the signature and convert the types. Registrations and the answers
 * kept by the wrappers outlive a single test, so the order of registering and calling matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;

namespace
{
// The default count of -1 takes the first method of that name, whatever its parameters.
const Method* BaseMethod(const char* name, int count = -1)
{
    return FindMethod(ClassOf<Tests::Base>(), name, count);
}
} // namespace

TEST(Invocation, ArgumentsByPointerAndBoxedResults)
{
    Tests::Base* base = New<Tests::Base>();
    System::Exception* exception = nullptr;

    int32_t v = 21;
    // Value arguments go in as pointers to the raw value. Reference arguments, like the string for
    // Describe below, are the object pointer itself, with no further level of indirection.
    void* twiceArgs[] = {&v};
    // Twice is static, so it needs no object. The int it returns comes back boxed, which is why
    // the class of the result can be checked before unboxing.
    System::Object* twice = Invoke(BaseMethod("Twice"), nullptr, twiceArgs, &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(twice, nullptr);
    EXPECT_EQ(twice->klass, ClassOf<int32_t>());
    EXPECT_EQ(Unbox<int32_t>(twice), 42);

    float factor = 2;
    Tests::Vector2 vector{1, 2};
    void* scaleArgs[] = {&factor, &vector};
    EXPECT_EQ(Unbox<float>(Invoke(BaseMethod("Scale"), base, scaleArgs, &exception)), 6.0f);

    base->m_Name = NewString("bob");
    void* describeArgs[] = {NewString("I am ")};
    System::Object* text = Invoke(BaseMethod("Describe"), base, describeArgs, &exception);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(text)), "I am bob");

    // void gives null; the constructor is an ordinary method named ".ctor".
    EXPECT_EQ(Invoke(BaseMethod(".ctor"), base, nullptr, &exception), nullptr);
    // The constructor leaves m_Count at 7, and the Update call that follows adds one to it.
    EXPECT_EQ(base->m_Count, 7);
    Invoke(BaseMethod("Update", 0), base, nullptr, &exception);
    EXPECT_EQ(base->m_Count, 8);
    EXPECT_EQ(Unbox<Tests::Tint>(Invoke(BaseMethod("GetTint"), base, nullptr, &exception)), Tests::Tint::Green);

    // A value type's method takes the boxed value.
    Tests::Vector2 other{3, 4};
    void* dotArgs[] = {&other};
    const Method* dot = FindMethod(ClassOf<Tests::Vector2>(), "Dot", 1);
    // The boxed vector is the receiver and other the argument: 1 * 3 + 2 * 4 = 11.
    EXPECT_EQ(Unbox<float>(Invoke(dot, Box(vector), dotArgs, &exception)), 11.0f);
}

TEST(Invocation, ExceptionsAreCapturedWithTheirTrace)
{
    Tests::Base* base = New<Tests::Base>();
    System::Exception* exception = nullptr;
    // A throwing method gives a null result and hands its exception out through the last pointer.
    // A void method gives null too, so a caller has to look at the exception to tell the two
    // apart.
    EXPECT_EQ(Invoke(BaseMethod("Fail"), base, nullptr, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, ClassOf<System::InvalidOperationException>());
    EXPECT_EQ(ToUTF8(exception->m_Message), "Base failed on purpose");
    EXPECT_EQ(ToUTF8(exception->m_StackTrace), "at Tests.Base:Fail()\n");

    // An instance method without an object raises instead of crashing.
    Invoke(BaseMethod("Update", 0), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, ClassOf<System::NullReferenceException>());
    Invoke(nullptr, nullptr, nullptr, &exception);
    EXPECT_NE(exception, nullptr);
}

TEST(Invocation, ConversionUnboxesValueArgumentsAndChecksTypes)
{
    Tests::Base* base = New<Tests::Base>();
    System::Exception* exception = nullptr;
    void* args[] = {Box(int32_t(5))};
    // The trailing true makes Invoke expect objects in the array and unbox them to the parameter
    // types. Without it the same slot would have to hold a pointer to a raw int.
    EXPECT_TRUE(Unbox<bool>(Invoke(BaseMethod("IsPositive"), base, args, &exception, true)));
    void* wrong[] = {NewString("5")};
    // A string where the method wants a boxed int has to be refused before the body runs, since
    // its bytes would otherwise be read as a number.
    Invoke(BaseMethod("IsPositive"), base, wrong, &exception, true);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, ClassOf<System::ArgumentException>());
}

TEST(Invocation, VirtualAndInterfaceCallsDispatchToTheOverride)
{
    Tests::Derived* derived = New<Tests::Derived>();
    derived->m_Extra = 1.5f;
    EXPECT_EQ(CallVirtual<int32_t>(derived, BaseMethod("GetValue")), 2);
    EXPECT_EQ(CallVirtual<int32_t>(New<Tests::Base>(), BaseMethod("GetValue")), 1);
    // The cast leaves the address unchanged: an interface reference is the object's own pointer,
    // and Area has to reach the implementation through the object's class.
    EXPECT_EQ(reinterpret_cast<Tests::IShape*>(derived)->Area(), 3.0f);

    // Invoking an interface method on an object runs the object's implementation.
    System::Exception* exception = nullptr;
    System::Object* area = Invoke(FindMethod(ClassOf<Tests::IShape>(), "Area", 0), derived, nullptr, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Unbox<float>(area), 3.0f);
    // ... and on an object that does not implement it, raises.
    Invoke(FindMethod(ClassOf<Tests::IShape>(), "Area", 0), New<Tests::Base>(), nullptr, &exception);
    EXPECT_NE(exception, nullptr);
}

namespace
{
// Descend ends by throwing and Touch returns nothing, so both report what they saw through these
// globals.
int g_Touches = 0;
int g_FramesAtBottom = 0;
int g_FramesCapturedAtBottom = 0;

// A value type, a static method and a recursion through the invoker, beside the shared test classes.
struct Tally
{
    int32_t count;
    void Bump() { ++count; }
};
struct Nest : System::Object
{
    int32_t m_Left;
    static void Touch() { ++g_Touches; }
    void Descend()
    {
        // The test reads m_Left before the decrement, so a start value of n gives n + 1 calls:
        // kMaxFrames + 40 puts kMaxFrames + 41 Descend frames on the stack.
        if (m_Left-- == 0)
        {
            g_FramesAtBottom = ShadowStackDepth();
            // One slot more than the shadow stack can hold, so a capture that ran past the limit
            // would show up as a larger count.
            const Method* frames[ShadowStack::kMaxFrames + 1];
            g_FramesCapturedAtBottom = CaptureFrames(frames, ShadowStack::kMaxFrames + 1);
            Script::ThrowNew<System::InvalidOperationException>("bottom");
        }
        // Going through the invoker instead of calling Descend directly is what pushes a shadow
        // frame per level. The exception from the bottom passes through all these levels to the
        // Invoke in the test.
        InvokeRaw(FindMethod(ClassOf<Nest>(), "Descend", 0), this, nullptr, nullptr);
    }
    // The depth goes on counting past kMaxFrames, although frames beyond that are not stored.
    static int ShadowStackDepth() { return t_ShadowStack.depth; }
};

void RegisterPlainCallClasses()
{
    // More than one test calls this. The static initializer runs once per process, so a repeated
    // call does not replace the class records with new ones.
    static bool registered = [] {
        Image* image = CreateImage("PlainCalls.dll");
        RegisterClass<Tally>(image, [](ClassBuilder<Tally>& c) {
            c.Name("Tests", "Tally");
            ZANTH_FIELD(count);
            ZANTH_METHOD(Bump);
        });
        RegisterClass<Nest>(image, [](ClassBuilder<Nest>& c) {
            c.Name("Tests", "Nest");
            ZANTH_FIELD(m_Left);
            ZANTH_METHOD(Touch);
            ZANTH_METHOD(Descend);
        });
        return true;
    }();
    (void)registered;
}
} // namespace

TEST(Invocation, APlainInvokerRunsTheBodyTheInvokerRuns)
{
    RegisterPlainCallClasses();
    // Only a void method without parameters has one.
    EXPECT_EQ(BaseMethod("GetValue")->plainInvoker, nullptr);
    // Derived's own Update takes one parameter, unlike the one in Base, which is enough to rule
    // out a plain invoker.
    EXPECT_EQ(FindMethod(ClassOf<Tests::Derived>(), "Update", 1)->plainInvoker, nullptr);
    EXPECT_EQ(FindMethod(ClassOf<Tests::IShape>(), "Area", 0)->plainInvoker, nullptr);

    Tests::Base* base = New<Tests::Base>();
    // The constructor sets a count of its own; starting from zero makes a single run read as
    // exactly 1.
    base->m_Count = 0;
    const Method* update = BaseMethod("Update", 0);
    ASSERT_EQ(GetPlainInvoker(update), update->plainInvoker);
    ASSERT_NE(update->plainInvoker, nullptr);
    update->plainInvoker(base);
    EXPECT_EQ(base->m_Count, 1);

    // A value type's method takes the boxed value, past the header.
    System::Object* tally = Box(Tally{5});
    // The body has to change the value inside the box, not a copy of it, so that unboxing
    // afterwards gives 6 instead of 5.
    FindMethod(ClassOf<Tally>(), "Bump", 0)->plainInvoker(tally);
    EXPECT_EQ(Unbox<Tally>(tally).count, 6);

    // A static method ignores self.
    g_Touches = 0;
    FindMethod(ClassOf<Nest>(), "Touch", 0)->plainInvoker(nullptr);
    EXPECT_EQ(g_Touches, 1);
}

TEST(Invocation, FramesPastTheShadowStackAreCountedAndAThrowUnwindsEveryOne)
{
    RegisterPlainCallClasses();
    Nest* nest = New<Nest>();
    nest->m_Left = ShadowStack::kMaxFrames + 40;
    int before = Nest::ShadowStackDepth();
    System::Exception* exception = nullptr;
    Invoke(FindMethod(ClassOf<Nest>(), "Descend", 0), nest, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(g_FramesAtBottom, before + ShadowStack::kMaxFrames + 41);
    EXPECT_EQ(g_FramesCapturedAtBottom, ShadowStack::kMaxFrames); // only as many as the stack holds
    // Unwinding has to take back the frames that were only counted as well as the stored ones. A
    // depth left too high would stay wrong for whatever runs later on this thread.
    EXPECT_EQ(Nest::ShadowStackDepth(), before);
    const Method* frames[1];
    // With room for one frame the answer is 1 if the test itself runs inside a managed frame, and
    // 0 if the stack was empty to begin with.
    EXPECT_EQ(CaptureFrames(frames, 1), before == 0 ? 0 : 1);
}

namespace
{
int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}
// The extra 1000 shows which function ran: 2 and 3 give 5 through NativeAdd and 1005 through this
// one.
int32_t NativeAddOverload(int32_t a, int32_t b)
{
    return a + b + 1000;
}
int32_t NativeCount(System::String* s)
{
    return s ? s->length : -1;
}
int32_t CallAdd(int32_t a, int32_t b)
{
    // The macro also returns the native result, so no return statement follows it.
    ZANTH_INTERNAL_CALL(int32_t (*)(int32_t, int32_t), "Tests.Native::Add(System.Int32,System.Int32)", a, b);
}
int32_t CallCount(System::String* s)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(System::String*), "Tests.Native::Count(System.String)", s);
}
int32_t CallMissing()
{
    ZANTH_INTERNAL_CALL(int32_t (*)(), "Tests.Native::Missing()");
}
} // namespace

TEST(InternalCalls, ResolutionByFullNameThenBareName)
{
    RegisterInternalCall("Tests.Native::Add", &NativeAdd);
    RegisterInternalCall("Tests.Native::Count", &NativeCount);
    // This full name stands beside the bare Count registered above and must win for its own
    // signature. Only the address is compared here, so the function's different parameter list
    // does not matter.
    RegisterInternalCall("Tests.Native::Count(System.Int32)", &NativeAddOverload);

    EXPECT_EQ(ResolveInternalCall("Tests.Native::Add(System.Int32,System.Int32)").function, reinterpret_cast<InternalCallFunction>(&NativeAdd));
    // No entry has this signature, so the lookup drops the parameter list and finds the bare name.
    // Looking up by name alone does not compare types; ResolveInternalCallAs does.
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Add(System.Single)").function, reinterpret_cast<InternalCallFunction>(&NativeAdd));
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Count(System.Int32)").function, reinterpret_cast<InternalCallFunction>(&NativeAddOverload));
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Nothing").function, nullptr);
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Nothing(System.Int32)").function, nullptr);
    EXPECT_EQ(ResolveInternalCall(nullptr).function, nullptr);

    // The managed side resolves once and keeps the answer.
    EXPECT_EQ(CallAdd(2, 3), 5);
    EXPECT_EQ(CallCount(NewString("four")), 4);
    // CallAdd must have run before this line, so that its answer is already kept. New lookups then
    // see the replacement, while CallAdd still gives 5; 1005 would mean it had resolved the name
    // again.
    RegisterInternalCall("Tests.Native::Add", &NativeAddOverload);
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Add").function, reinterpret_cast<InternalCallFunction>(&NativeAddOverload));
    EXPECT_EQ(CallAdd(2, 3), 5);
}

TEST(InternalCalls, AnUnresolvedCallRaisesAManagedException)
{
    try
    {
        CallMissing();
        FAIL() << "no exception";
    }
    catch (System::Exception* e)
    {
        EXPECT_EQ(e->klass, ClassOf<System::MissingMethodException>());
        EXPECT_EQ(ToUTF8(e->m_Message), "The internal call 'Tests.Native::Missing()' is not registered.");
    }
}

namespace
{
// A managed view of a native pair, an enum and an engine object, as the engine API writes them.
struct TypedCallManagedPair
{
    float first, second;
};
// Needs the same layout as the managed pair, because references to one are handed over as
// references to the other.
struct TypedCallNativePair
{
    float first, second;
};
enum class TypedCallMode : int32_t
{
    kOff = 0,
    kOn = 3,
};
struct TypedCallEngineObject : System::Object
{
};
} // namespace

// Names the native twin of the managed pair. It has to stand before CallSwap, since a template
// must be specialized before the first use that would instantiate it.
template<>
struct Script::InternalCallValue<TypedCallManagedPair>
{
    typedef TypedCallNativePair Native;
};

namespace
{
bool g_TypedCallNativeRan = false;

int32_t TypedCallNativeLength(System::String* s)
{
    g_TypedCallNativeRan = true;
    return s ? s->length : -1;
}
// Returns the mode as a float, so the caller can see that the enum arrived as its number: kOn
// gives 3. A result of -1 means that self was lost on the way.
float TypedCallNativeSwap(System::Object* self, const TypedCallNativePair& in, TypedCallNativePair& out, int32_t mode)
{
    out = TypedCallNativePair{in.second, in.first};
    return self != nullptr ? float(mode) : -1.0f;
}
System::Object* TypedCallNativeSame(System::Object* self, int32_t)
{
    return self;
}

// Shares the bare name Tests.Typed::Length with CallLength, but calls it with a float where the
// registered function takes a string.
int32_t CallLengthAsFloat(float f)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(float), "Tests.Typed::Length(System.Single)", f);
}
int32_t CallLength(System::String* s)
{
    ZANTH_INTERNAL_CALL(int32_t (*)(System::String*), "Tests.Typed::Length(System.String)", s);
}
float CallSwap(TypedCallEngineObject* self, const TypedCallManagedPair& in, TypedCallManagedPair& out, TypedCallMode mode)
{
    ZANTH_INTERNAL_CALL(float (*)(TypedCallEngineObject*, const TypedCallManagedPair&, TypedCallManagedPair&, TypedCallMode),
                        "Tests.Typed::Swap", self, in, out, mode);
}
TypedCallEngineObject* CallSame(TypedCallEngineObject* self, TypedCallMode mode)
{
    ZANTH_INTERNAL_CALL(TypedCallEngineObject* (*)(TypedCallEngineObject*, TypedCallMode), "Tests.Typed::Same", self, mode);
}

void CollectTypedCallFault(const char* message, void* userData)
{
    *static_cast<std::string*>(userData) += std::string(message) + "\n";
}
} // namespace

TEST(InternalCalls, AMistypedCallRaisesNamingBothTypesAndNeverRuns)
{
    RegisterInternalCall("Tests.Typed::Length", &TypedCallNativeLength);
    EXPECT_EQ(ResolveInternalCallAs<int32_t (*)(System::String*)>("Tests.Typed::Length"), &TypedCallNativeLength);
    EXPECT_EQ(ResolveInternalCallAs<int32_t (*)(float)>("Tests.Typed::Length"), nullptr);
    try
    {
        CallLengthAsFloat(1.0f);
        FAIL() << "no exception";
    }
    catch (System::Exception* e)
    {
        EXPECT_EQ(e->klass, ClassOf<System::MissingMethodException>());
        EXPECT_EQ(ToUTF8(e->m_Message), "The internal call 'Tests.Typed::Length(System.Single)' is registered as "
                                        "'int (*)(System::String*)' but called as 'int (*)(float)'.");
    }
    // The types are compared before the call, so the native function must not have been entered.
    // This has to be checked before CallLength below, which sets the flag.
    EXPECT_FALSE(g_TypedCallNativeRan);
    EXPECT_EQ(CallLength(NewString("five!")), 5);
    EXPECT_TRUE(g_TypedCallNativeRan);

    // The start-up check names every slot that would fail, without keeping any answer.
    std::string faults;
    // At least two: the unregistered Missing and the Length called with a float. Other wrappers
    // with nothing registered, such as Swap before its own test, may add to the number.
    EXPECT_GE(CheckInternalCallSlots(&CollectTypedCallFault, &faults), 2);
    EXPECT_NE(faults.find("The internal call 'Tests.Native::Missing()' is not registered.\n"), std::string::npos) << faults;
    EXPECT_NE(faults.find("'Tests.Typed::Length(System.Single)' is registered as 'int (*)(System::String*)' but "
                          "called as 'int (*)(float)'.\n"),
              std::string::npos)
        << faults;
    EXPECT_EQ(faults.find("Tests.Typed::Length(System.String)"), std::string::npos) << faults;
}

TEST(InternalCalls, ManagedSignaturesCrossAsTheirNativeTypes)
{
    RegisterInternalCall("Tests.Typed::Swap", &TypedCallNativeSwap);
    RegisterInternalCall("Tests.Typed::Same", &TypedCallNativeSame);
    // Lives on the C++ stack, not in the managed heap; the calls merely carry its address across
    // and back.
    TypedCallEngineObject object;
    TypedCallManagedPair out{0, 0};
    // Engine objects go as System.Object, enums as their integer, value types as their native twins
    // (a written reference comes back).
    EXPECT_EQ(CallSwap(&object, TypedCallManagedPair{1, 2}, out, TypedCallMode::kOn), 3.0f);
    EXPECT_EQ(out.first, 2.0f);
    EXPECT_EQ(out.second, 1.0f);
    EXPECT_EQ(CallSame(&object, TypedCallMode::kOff), &object);
}
