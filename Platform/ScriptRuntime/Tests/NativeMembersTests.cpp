/*
 * Checks that one macro line per member is enough to bind a native function to a script class. The
 * lines put each call under a name made of the managed class name and the member name,
 * RegisterNativeMembers fills in the functions, and calls from C++ and through Script::Invoke then
 * reach the same native. Counter is the well-formed case. Stray carries a class name that
 * disagrees with its registration, which must be logged.
 */
#include <gtest/gtest.h>

#include <string>

#include "Foundation/Testing/LogCapture.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/String.h"

namespace NativeMembersTests
{
struct Counter : System::Object
{
    int32_t m_Value;

    void Add(int32_t amount, System::String* label);
    // Plain C++ forwarding with no macro line of its own, so the class still lists a single Add,
    // the one with two parameters.
    void Add(int32_t amount) { Add(amount, nullptr); }
    int32_t Get();
    static int32_t Twice(int32_t value);
    float Remote();
    static void Misnamed();
};

namespace
{
// -1 stands for a null label, which keeps it apart from an empty label of length 0.
int32_t g_LabelLength = -1;

// Natives of instance members take the object as an explicit first parameter; those of static
// members, such as Counter_Twice, take only the declared ones.
void Counter_Add(System::Object* self, int32_t amount, System::String* label)
{
    static_cast<Counter*>(self)->m_Value += amount;
    g_LabelLength = label != nullptr ? label->length : -1;
}
int32_t Counter_Get(System::Object* self)
{
    return static_cast<Counter*>(self)->m_Value;
}
int32_t Counter_Twice(int32_t value)
{
    return value * 2;
}
float Counter_Remote(System::Object*)
{
    return 2.5f;
}
void Counter_Misnamed() {}
} // namespace

ZANTH_MANAGED_CLASS_NAME(Counter, "NativeTests.Counter");
ZANTH_NATIVE(Counter, Add, (int32_t, System::String*), &Counter_Add);
ZANTH_NATIVE(Counter, Get, (), &Counter_Get);
ZANTH_STATIC_NATIVE(Counter, Twice, (int32_t), &Counter_Twice);
// Names the call without giving a function, so Remote stays unresolved until something registers
// that name.
ZANTH_NATIVE_BY_NAME(Counter, Remote, ());

struct Stray : System::Object
{
    static void Lost();
};
// Differs from the name Stray is registered under below; the second test depends on the mismatch.
ZANTH_MANAGED_CLASS_NAME(Stray, "NativeTests.Elsewhere");
ZANTH_STATIC_NATIVE(Stray, Lost, (), &Counter_Misnamed);

// Both tests call this, so the image and Counter are created on the first call only and either
// test can run without the other.
Script::Image* NativeTestImage()
{
    static Script::Image* image = nullptr;
    if (image == nullptr)
    {
        image = Script::CreateImage("NativeTests.dll");
        Script::RegisterClass<Counter>(image, [](Script::ClassBuilder<Counter>& c) {
            c.Name("NativeTests", "Counter");
            ZANTH_FIELD(m_Value);
            ZANTH_NATIVE_METHODS();
        });
    }
    return image;
}

// One line per member gives the class its methods in line order, each reaching its native by the
// line's name once the natives are registered; a member whose native lives elsewhere waits for it.
TEST(NativeMembers, OneLineGivesTheMethodTheSlotAndTheNative)
{
    NativeTestImage();
    const Script::Class* klass = Script::ClassOf<Counter>();
    ASSERT_EQ(klass->methods.size(), 4u);
    const char* names[] = {"Add", "Get", "Twice", "Remote"};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_STREQ(klass->methods[i]->name, names[i]);
    EXPECT_EQ(klass->methods[0]->parameters.size(), 2u);
    EXPECT_TRUE(klass->methods[2]->flags & Script::kMethodStatic);

    // Must come before RegisterNativeMembers: declaring and listing the members does not make
    // their calls resolvable.
    EXPECT_EQ(Script::ResolveInternalCall("NativeTests.Counter::Get").function, nullptr);
    Script::RegisterNativeMembers<Counter>();
    EXPECT_EQ(Script::ResolveInternalCallAs<int32_t (*)(System::Object*)>("NativeTests.Counter::Get"), &Counter_Get);
    EXPECT_EQ(Script::ResolveInternalCall("NativeTests.Counter::Remote").function, nullptr);

    Counter* counter = Script::New<Counter>();
    counter->Add(3, Script::NewString("four"));
    EXPECT_EQ(g_LabelLength, 4);
    System::Exception* exception = nullptr;
    int32_t amount = 4;
    // A value argument is passed as the address of the value, a reference argument as the object
    // pointer itself, so the second entry is a null label.
    void* args[] = {&amount, nullptr};
    Script::Invoke(Script::FindMethod(klass, "Add", 2), counter, args, &exception);
    ASSERT_EQ(exception, nullptr);
    // 3 from the direct call plus 4 from the invoked one.
    EXPECT_EQ(counter->Get(), 7);
    EXPECT_EQ(g_LabelLength, -1);
    // The line bound the overload of its parameter types.
    counter->Add(1);
    EXPECT_EQ(counter->Get(), 8);
    EXPECT_EQ(Counter::Twice(21), 42);

    try
    {
        counter->Remote();
        FAIL() << "no exception";
    }
    catch (System::Exception* e)
    {
        EXPECT_EQ(e->klass, Script::ClassOf<System::MissingMethodException>());
        EXPECT_EQ(Script::ToUTF8(e->m_Message), "The internal call 'NativeTests.Counter::Remote' is not registered.");
    }
    // The earlier failed call must not stick: the same member works once its name is registered.
    Script::RegisterInternalCall("NativeTests.Counter::Remote", &Counter_Remote);
    EXPECT_EQ(counter->Remote(), 2.5f);
}

// A line named for another managed class than the one it is registered in is reported, so a call's
// name never drifts from its class unseen.
TEST(NativeMembers, ALineNamedForAnotherClassIsReported)
{
    NativeTestImage();
    // The capture has to exist before RegisterClass, since the message is logged during
    // registration.
    LogCapture log;
    Script::RegisterClass<Stray>(NativeTestImage(), [](Script::ClassBuilder<Stray>& c) {
        c.Name("NativeTests", "Stray");
        ZANTH_NATIVE_METHODS();
    });
    EXPECT_EQ(log.CountContaining("Script class NativeTests.Stray: the native member 'NativeTests.Elsewhere::Lost' is "
                                  "named for another class"),
              1u);
}
} // namespace NativeMembersTests
