#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingObjects.h"
#include "Runtime/Scripting/ScriptingRuntime.h"
#include "Runtime/Scripting/ScriptingUtility.h"
#include "Runtime/Scripting/Tests/ScriptingTestClasses.h"

namespace
{
ScriptingClassPtr TestClass(const char* name)
{
    return FindScriptingClassInAssemblies("ScriptingTests.dll", "Tests", name);
}
} // namespace

TEST(ScriptingRuntime, StartUpRegistersCallsHandsOverSettingsAndReportsSuccess)
{
    EXPECT_NE(Script::ResolveInternalCall("Tests.Module::Call()").function, nullptr);
    EXPECT_STREQ(GetScriptingDomainName(GetScriptingDomain()), "Tranzic Root Domain");
    EXPECT_EQ(GetScriptingDomain(), GetScriptingDomain());
    EXPECT_EQ(GetScriptingUnhandledExceptionPolicy(), 0);
    const char** argv = nullptr;
    ASSERT_EQ(GetScriptingCommandLine(&argv), 2);
    EXPECT_STREQ(argv[1], "-batchmode");
    EXPECT_STREQ(GetScriptingConfigFolder(), "/config");
    EXPECT_STREQ(GetScriptingDataFolder(), "/data");
    EXPECT_TRUE(Script::IsInitialized());
}

TEST(ScriptingRuntime, ClassLookupOrderAndBuiltinClasses)
{
    // The core library first, then the manager's images in order; the assembly name is not used.
    EXPECT_EQ(FindScriptingClassInAssemblies("nothing.dll", "System", "String"), Script::ClassOf<System::String>());
    EXPECT_EQ(FindScriptingClassInAssemblies("", "Tests", "Behaviour"), Script::ClassOf<ScriptingTests::Behaviour>());
    EXPECT_EQ(FindScriptingClassInAssemblies("", "Tests", "Nope"), nullptr);
    EXPECT_EQ(ScriptingClassFromName(GetCorlibImage(), "System", "Int32"), Script::ClassOf<int32_t>());

    LogCapture log;
    EXPECT_NE(GetBuiltinScriptingClass("StackTraceUtility"), nullptr);
    EXPECT_EQ(GetBuiltinScriptingClass("Behaviour"), nullptr); // not in the first image
    EXPECT_EQ(log.CountContaining("Script Class Behaviour couldn't be found! This might lead to random crashes later on!"), 1u);
    EXPECT_EQ(GetBuiltinScriptingClass("Missing", true), nullptr);
    EXPECT_EQ(GetBuiltinScriptingClassInNamespace("Missing", "ZanthEngine.Serialization", true), nullptr);
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_STREQ(ScriptingClassGetAssemblyName(TestClass("Behaviour")), "ScriptingTests.dll");
}

TEST(ScriptingRuntime, NullArgumentsGiveNeutralValues)
{
    EXPECT_EQ(ScriptingArrayLength(nullptr), 0);
    EXPECT_EQ(ScriptingObjectGetInstanceID(nullptr), 0);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(nullptr), nullptr);
    EXPECT_EQ(ScriptingStringToUTF8(nullptr), "");
    EXPECT_EQ(ScriptingClassToTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingClassFromTypeObject(nullptr), nullptr);
    EXPECT_EQ(ScriptingGCHandleGetTarget(0), nullptr);
    EXPECT_EQ(ScriptingNullObject(), nullptr);
    EXPECT_EQ(ScriptingObjectGetVirtualMethod(nullptr, nullptr), nullptr);
    ScriptingObjectSetCachedPtr(nullptr, nullptr);
    ScriptingObjectSetInstanceID(nullptr, 3);
    ScriptingObjectInvokeDefaultConstructor(nullptr);
}

TEST(ScriptingRuntime, ReferenceDataIsTheFirstFieldAfterTheHeader)
{
    ScriptingClassPtr root = FindScriptingClassInAssemblies("", "ZanthEngine", "Object");
    ASSERT_NE(root, nullptr);
    ScriptingFieldPtr field = ScriptingClassGetField(root, "m_ZanthRuntimeReferenceData");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(ScriptingFieldGetOffset(field), 8);
    EXPECT_EQ(ScriptingClassFromType(ScriptingFieldGetType(field)),
              FindScriptingClassInAssemblies("", "ZanthEngine", "ReferenceData"));

    auto* behaviour = static_cast<ScriptingTests::Behaviour*>(ScriptingObjectNew(TestClass("Behaviour")));
    int native = 0;
    ScriptingObjectSetCachedPtr(behaviour, &native);
    ScriptingObjectSetInstanceID(behaviour, -42);
    EXPECT_EQ(behaviour->m_ZanthRuntimeReferenceData.cachedPtr, &native);
    EXPECT_EQ(behaviour->m_ZanthRuntimeReferenceData.instanceID, -42);
    // The native object lets go: the pointer clears, the id stays.
    ScriptingObjectSetCachedPtr(behaviour, nullptr);
    EXPECT_EQ(ScriptingObjectGetCachedPtr(behaviour), nullptr);
    EXPECT_EQ(ScriptingObjectGetInstanceID(behaviour), -42);
}

TEST(ScriptingRuntime, ClassFieldTypeAndMethodQueries)
{
    ScriptingClassPtr behaviour = TestClass("Behaviour");
    ScriptingClassPtr mode = TestClass("Mode");
    EXPECT_EQ(ScriptingClassGetParent(behaviour), FindScriptingClassInAssemblies("", "ZanthEngine", "Object"));
    EXPECT_EQ(ScriptingClassGetParent(Script::ClassOf<System::Object>()), nullptr);
    EXPECT_TRUE(ScriptingClassIsEnum(mode));
    EXPECT_TRUE(ScriptingClassIsValueType(mode));
    EXPECT_EQ(ScriptingClassEnumBaseType(mode), Script::ClassOf<int64_t>());
    EXPECT_EQ(ScriptingClassArrayElementSize(mode), 8);
    EXPECT_EQ(ScriptingClassArrayElementSize(Script::ClassOf<bool>()), 1);
    EXPECT_EQ(ScriptingClassArrayElementSize(Script::ClassOf<char16_t>()), 2);
    EXPECT_EQ(ScriptingClassArrayElementSize(behaviour), 8);
    EXPECT_EQ(ScriptingClassArrayElementSize(FindScriptingClassInAssemblies("", "ZanthEngine", "ReferenceData")), 16);
    EXPECT_TRUE(ScriptingClassIsInterface(FindScriptingClassInAssemblies("", "System.Collections", "IEnumerator")));
    EXPECT_TRUE(ScriptingClassIsAbstract(Script::ClassOf<System::Array>()));
    EXPECT_EQ(ScriptingClassGetFlags(FindScriptingClassInAssemblies("", "ZanthEngine", "Object")) & 0x2000, 0x2000u);
    EXPECT_TRUE(ScriptingClassIsSubclassOf(behaviour, FindScriptingClassInAssemblies("", "ZanthEngine", "Object")));
    EXPECT_EQ(ScriptingClassFromTypeObject(ScriptingClassToTypeObject(behaviour)), behaviour);

    DynamicArray<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(behaviour, fields);
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_STREQ(ScriptingFieldGetName(fields[0]), "m_Updates");
    EXPECT_TRUE(ScriptingFieldIsPublic(fields[0]));
    EXPECT_EQ(ScriptingFieldGetOffset(fields[0]), 24); // header, then the 16-byte ReferenceData
    EXPECT_EQ(ScriptingFieldGetParent(fields[1]), behaviour);
    EXPECT_EQ(FormatUnsupportedEnumFieldMessage(fields[1]), "Unsupported enum type 'Tests.Mode' used for field 'm_Mode' in class 'Behaviour'");
    EXPECT_FALSE(ScriptingFieldIsPublic(ScriptingClassGetField(FindScriptingClassInAssemblies("", "ZanthEngine", "Object"),
                                                               "m_ZanthRuntimeReferenceData")));

    ScriptingTypePtr arrayType = ScriptingClassGetType(ScriptingArrayClass(behaviour, 1));
    EXPECT_EQ(ScriptingTypeGetType(arrayType), 0x1d);
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(arrayType), behaviour);
    EXPECT_EQ(ScriptingArrayClass(behaviour, 2), nullptr);
    char* name = ScriptingTypeGetName(ScriptingClassGetType(behaviour));
    EXPECT_STREQ(name, "Tests.Behaviour");
    ScriptingFree(name);

    ScriptingMethodPtr sum = FindScriptingMethod(behaviour, "Sum", 3);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(ScriptingMethodGetParameterCount(sum), 3);
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetParameterType(sum, 2)), Script::ClassOf<int32_t>());
    EXPECT_EQ(ScriptingClassFromType(ScriptingMethodGetReturnType(sum)), Script::ClassOf<int32_t>());
    EXPECT_EQ(ScriptingMethodGetClass(sum), behaviour);
    EXPECT_TRUE(ScriptingMethodIsInstance(sum));
    EXPECT_FALSE(ScriptingMethodIsInstance(FindScriptingMethod(behaviour, "Nested", 0)));

    DynamicArray<ScriptingMethodPtr> methods;
    ScriptingClassGetMethodsWithFlags(behaviour, methods, kScriptingMethodStaticOnly | kScriptingMethodDeclaredOnly);
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_STREQ(ScriptingMethodGetName(methods[0]), "Nested");
    EXPECT_STREQ(ScriptingMethodGetName(methods[1]), "LogFromScript");
    methods.clear();
    ScriptingClassGetMethodsWithFlags(Script::ClassOf<System::Exception>(), methods, kScriptingMethodNoParameters);
    EXPECT_EQ(methods.size(), 5u); // .ctor() and four getters; the base class has none
}

TEST(ScriptingRuntime, GenericListHelpers)
{
    ScriptingClassPtr list = Script::ClassOf<System::Collections::Generic::List<int32_t>>();
    EXPECT_TRUE(IsGenericListClass(list));
    EXPECT_STREQ(ScriptingFieldGetName(GetGenericListItemsField(list)), "_items");
    EXPECT_EQ(ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(GetGenericListItemsField(list))),
              Script::ClassOf<int32_t>());
    EXPECT_FALSE(IsGenericListClass(TestClass("Behaviour")));
    EXPECT_EQ(GetGenericListItemsField(TestClass("Behaviour")), nullptr);
}

TEST(ScriptingRuntime, ObjectsConstructorsAndWrappersForClassIDs)
{
    LogCapture log;
    EXPECT_EQ(ScriptingObjectNew(Script::ClassOf<System::Array>()), nullptr); // abstract: the exception is swallowed
    ScriptingObjectPtr behaviour = ScriptingObjectNew(TestClass("Behaviour"));
    EXPECT_EQ(static_cast<ScriptingTests::Behaviour*>(behaviour)->m_Updates, 0);
    ScriptingObjectInvokeDefaultConstructor(behaviour);
    EXPECT_EQ(static_cast<ScriptingTests::Behaviour*>(behaviour)->m_Updates, 100);
    EXPECT_EQ(ScriptingObjectGetClass(behaviour), TestClass("Behaviour"));

    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr failing = ScriptingObjectNew(TestClass("ThrowingConstructor"));
    ScriptingObjectInitialize(failing, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(log.Count(), 0u);
    ScriptingObjectInvokeDefaultConstructor(failing);
    EXPECT_EQ(log.CountContaining("ArgumentException: constructor failed"), 1u) << (log.Count() ? log.Entries()[0].message : std::string("none"));

    EXPECT_EQ(ScriptingObjectGetClass(InstantiateScriptingWrapperForClassID(7)), TestClass("Behaviour"));
    EXPECT_EQ(ScriptingObjectGetClass(InstantiateScriptingWrapperForClassID(2)), TestClass("Behaviour"));
    EXPECT_EQ(InstantiateScriptingWrapperForClassID(8), nullptr);
    EXPECT_EQ(InstantiateScriptingWrapperForClassID(-3), nullptr);
}

TEST(ScriptingRuntime, StringsAndArrays)
{
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringNew("h\xc3\xa9llo")), "h\xc3\xa9llo");
    EXPECT_EQ(ScriptingStringToUTF8(ScriptingStringNewLength("abcdef", 3)), "abc");

    ScriptingArrayPtr objects = ScriptingArrayNew(Script::ClassOf<System::Object>(), 4, 3);
    EXPECT_EQ(ScriptingArrayLength(objects), 3);
    EXPECT_EQ(ScriptingArrayElementSize(objects->klass), 8); // references are pointer-sized
    ScriptingStringPtr s = ScriptingStringNew("x");
    ScriptingArraySetElement(objects, 1, reinterpret_cast<uintptr_t>(s));
    EXPECT_EQ(reinterpret_cast<ScriptingStringPtr>(ScriptingArrayGetElement(objects, 1)), s);
    EXPECT_EQ(*static_cast<ScriptingStringPtr*>(ScriptingArrayElementAddress(objects, 1, 8)), s);
    EXPECT_EQ(ScriptingArrayGetElement(objects, 3), 0u); // outside: neutral
    ScriptingArraySetElement(objects, -1, 1);

    ScriptingArrayPtr ints = ScriptingArrayNew(Script::ClassOf<int32_t>(), 4, 2);
    ScriptingArraySetElement(ints, 0, 0xfffffffeu);
    EXPECT_EQ(ScriptingArrayGetElement(ints, 0), 0xfffffffeu);
    EXPECT_EQ(ScriptingArrayGetElement(ints, 1), 0u);
    EXPECT_EQ(ScriptingArrayElementSize(ints->klass), 4);
}

namespace
{
template<class F>
ScriptingExceptionPtr Raised(F f)
{
    try
    {
        f();
    }
    catch (System::Exception* e)
    {
        return e;
    }
    return nullptr;
}
} // namespace

TEST(ScriptingRuntime, RaisedExceptionsHaveTheirClassAndCutMessage)
{
    struct Case
    {
        ScriptingExceptionPtr exception;
        const char* nameSpace;
        const char* name;
        const char* message;
    } cases[] = {
        {Raised([] { RaiseNullReferenceException("%s is %d", "x", 3); }), "System", "NullReferenceException", "x is 3"},
        {Raised([] { RaiseArgumentException("bad %s", "arg"); }), "System", "ArgumentException", "bad arg"},
        {Raised([] { RaiseSecurityException("no"); }), "System.Security", "SecurityException", "no"},
        {Raised([] { RaiseZanthException("engine %d", 1); }), "ZanthEngine", "ZanthException", "engine 1"},
        {Raised([] { RaiseScriptingException("System", "InvalidOperationException", "op"); }), "System", "InvalidOperationException", "op"},
        {Raised([] { RaiseScriptingException("Nowhere", "Missing", "fallback"); }), "System", "Exception", "fallback"},
        {Raised([] { RaiseNullExceptionObject(nullptr); }), "System", "NullReferenceException", ""},
        {Raised([] { RaiseIfNull(static_cast<int*>(nullptr)); }), "System", "NullReferenceException", "(null)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        ASSERT_NE(c.exception, nullptr);
        EXPECT_STREQ(c.exception->klass->nameSpace, c.nameSpace);
        EXPECT_STREQ(c.exception->klass->name, c.name);
        EXPECT_EQ(Script::ToUTF8(c.exception->m_Message), c.message);
    }
    int value = 0;
    EXPECT_EQ(RaiseIfNull(&value), &value);

    std::string longText(6000, 'a');
    ScriptingExceptionPtr cut = Raised([&] { RaiseArgumentException("%s", longText.c_str()); });
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(cut->m_Message->length, 5119);
}

namespace
{
int NativeOne()
{
    return 1;
}
int NativeTwo()
{
    return 2;
}
} // namespace

TEST(ScriptingRuntime, InternalCallsRegisteredByBareName)
{
    RegisterInternalCall("ZanthEngine.Test::Overloaded", &NativeOne);
    Script::InternalCallFunction a = Script::ResolveInternalCall("ZanthEngine.Test::Overloaded(System.Int32)").function;
    Script::InternalCallFunction b = Script::ResolveInternalCall("ZanthEngine.Test::Overloaded(System.String,System.Single)").function;
    EXPECT_EQ(a, reinterpret_cast<Script::InternalCallFunction>(&NativeOne));
    EXPECT_EQ(a, b); // overloads share one function
    RegisterInternalCall("ZanthEngine.Test::Overloaded", &NativeTwo);
    EXPECT_EQ(Script::ResolveInternalCall("ZanthEngine.Test::Overloaded()").function, reinterpret_cast<Script::InternalCallFunction>(&NativeTwo));
    EXPECT_EQ(Script::ResolveInternalCall("ZanthEngine.Test::Unregistered").function, nullptr);
    RegisterAllInternalCalls(); // the driver runs without effect on what is there
    EXPECT_EQ(Script::ResolveInternalCall("ZanthEngine.Test::Overloaded").function, reinterpret_cast<Script::InternalCallFunction>(&NativeTwo));
}

TEST(ScriptingRuntime, CountedAttachmentTable)
{
    // The main thread is not in the table.
    EXPECT_FALSE(DetachCurrentThreadFromScripting());

    std::atomic<int> attached{0};
    std::atomic<bool> release{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> holders;
    for (int i = 0; i < kScriptingAttachSlots; ++i)
        holders.emplace_back([&] {
            ScriptingDomainPtr domain = GetScriptingDomain();
            uint64_t first = AttachCurrentThreadToScripting(domain);
            uint64_t second = AttachCurrentThreadToScripting(domain); // nested: counted
            if (first == 0 || second != first || !Script::IsThreadAttached())
                ++failures;
            ++attached;
            while (!release)
                std::this_thread::yield();
            Script::NewObject(Script::ClassOf<System::Object>());
            if (!DetachCurrentThreadFromScripting() || !Script::IsThreadAttached()) // still attached once
                ++failures;
            if (!DetachCurrentThreadFromScripting() || Script::IsThreadAttached())
                ++failures;
            if (DetachCurrentThreadFromScripting()) // no slot any more
                ++failures;
        });
    while (attached != kScriptingAttachSlots)
        std::this_thread::yield();

    std::thread fifth([&] {
        if (AttachCurrentThreadToScripting(GetScriptingDomain()) != 0 || Script::IsThreadAttached())
            ++failures;
        if (DetachCurrentThreadFromScripting())
            ++failures;
    });
    fifth.join();
    ScriptingGCCollect(); // with four attached threads waiting
    release = true;
    for (std::thread& t : holders)
        t.join();
    EXPECT_EQ(failures, 0);

    // The freed slots are taken again.
    std::thread again([&] {
        if (AttachCurrentThreadToScripting(GetScriptingDomain()) == 0 || !DetachCurrentThreadFromScripting())
            ++failures;
    });
    again.join();
    EXPECT_EQ(failures, 0);
}
