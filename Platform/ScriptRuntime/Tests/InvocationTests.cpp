#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;

namespace
{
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
    void* twiceArgs[] = {&v};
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
    EXPECT_EQ(base->m_Count, 7);
    Invoke(BaseMethod("Update", 0), base, nullptr, &exception);
    EXPECT_EQ(base->m_Count, 8);
    EXPECT_EQ(Unbox<Tests::Tint>(Invoke(BaseMethod("GetTint"), base, nullptr, &exception)), Tests::Tint::Green);

    // A value type's method takes the boxed value.
    Tests::Vector2 other{3, 4};
    void* dotArgs[] = {&other};
    const Method* dot = FindMethod(ClassOf<Tests::Vector2>(), "Dot", 1);
    EXPECT_EQ(Unbox<float>(Invoke(dot, Box(vector), dotArgs, &exception)), 11.0f);
}

TEST(Invocation, ExceptionsAreCapturedWithTheirTrace)
{
    Tests::Base* base = New<Tests::Base>();
    System::Exception* exception = nullptr;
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
    EXPECT_TRUE(Unbox<bool>(Invoke(BaseMethod("IsPositive"), base, args, &exception, true)));
    void* wrong[] = {NewString("5")};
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
int32_t NativeAdd(int32_t a, int32_t b)
{
    return a + b;
}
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
    RegisterInternalCall("Tests.Native::Add", reinterpret_cast<const void*>(&NativeAdd));
    RegisterInternalCall("Tests.Native::Count", reinterpret_cast<const void*>(&NativeCount));
    RegisterInternalCall("Tests.Native::Count(System.Int32)", reinterpret_cast<const void*>(&NativeAddOverload));

    EXPECT_EQ(ResolveInternalCall("Tests.Native::Add(System.Int32,System.Int32)"), reinterpret_cast<const void*>(&NativeAdd));
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Add(System.Single)"), reinterpret_cast<const void*>(&NativeAdd));
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Count(System.Int32)"), reinterpret_cast<const void*>(&NativeAddOverload));
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Nothing"), nullptr);
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Nothing(System.Int32)"), nullptr);
    EXPECT_EQ(ResolveInternalCall(nullptr), nullptr);

    // The managed side resolves once and keeps the answer.
    EXPECT_EQ(CallAdd(2, 3), 5);
    EXPECT_EQ(CallCount(NewString("four")), 4);
    RegisterInternalCall("Tests.Native::Add", reinterpret_cast<const void*>(&NativeAddOverload));
    EXPECT_EQ(ResolveInternalCall("Tests.Native::Add"), reinterpret_cast<const void*>(&NativeAddOverload));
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
