/*
 * Checks how classes and methods are found and used by name at run time: parsing and printing
 * qualified type names, building generic instantiations, mapping classes to Type objects, choosing
 * methods by flags and parameter types, and InvokeMember on top of that. Classes and Type objects
 * are compared by pointer throughout, so the lookups must return the one existing object and not
 * an equal copy. A failed lookup of a class, type or method gives null, while InvokeMember throws.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;

TEST(Reflection, AssemblyQualifiedNamesRoundTrip)
{
    // A null expected class means that the name must not resolve.
    struct Case
    {
        const char* name;
        Class* expected;
    } cases[] = {
        {"Tests.Base, Tests", ClassOf<Tests::Base>()},
        {"Tests.Base", ClassOf<Tests::Base>()},
        {"  Tests.Derived ,  Tests, Version=1.0.0.0, Culture=neutral", ClassOf<Tests::Derived>()},
        {"System.Int32, mscorlib", ClassOf<int32_t>()},
        {"System.Int32[], mscorlib", GetArrayClass(ClassOf<int32_t>())},
        {"Tests.Holder`1[[System.Int32, mscorlib]], Tests", ClassOf<Tests::Holder<int32_t>>()},
        {"Tests.Missing, Tests", nullptr},
        {"", nullptr},
        {"Tests.Holder`1[[Tests.Vector2, Tests]], Tests", nullptr}, // no such instantiation is registered
    };
    // The names cover a missing assembly part, stray spaces, and version and culture parts that do
    // not affect the match. Generic arguments carry their own assembly names in inner brackets, so
    // a comma inside them must not end the outer type name.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindClassByQualifiedName(c.name), c.expected);
    }
    // The printed form has only the assembly's short name, without version or culture, and parses
    // back to the same class.
    EXPECT_EQ(GetAssemblyQualifiedName(ClassOf<Tests::Base>()), "Tests.Base, Tests");
    EXPECT_EQ(GetAssemblyQualifiedName(ClassOf<Tests::Holder<int32_t>>()), "Tests.Holder`1[[System.Int32, mscorlib]], Tests");
    Class* listOfObjects = ClassOf<System::Collections::Generic::List<System::Object*>>();
    EXPECT_EQ(FindClassByQualifiedName(GetAssemblyQualifiedName(listOfObjects).c_str()), listOfObjects);
}

TEST(Reflection, GenericInstantiationAtRunTime)
{
    Class* definition = FindClass(GetCorlibImage(), "System.Collections.Generic", "List`1");
    ASSERT_NE(definition, nullptr);
    Class* ints[] = {ClassOf<int32_t>()};
    EXPECT_EQ(MakeGenericClass(definition, ints, 1), ClassOf<System::Collections::Generic::List<int32_t>>());

    // A reference-type argument shares the object instantiation's code under a class of its own.
    Class* bases[] = {ClassOf<Tests::Base>()};
    Class* listOfBase = MakeGenericClass(definition, bases, 1);
    ASSERT_NE(listOfBase, nullptr);
    // Asking again returns the class made the first time, which keeps pointer comparison valid for
    // instantiations built at run time.
    EXPECT_EQ(MakeGenericClass(definition, bases, 1), listOfBase);
    EXPECT_EQ(listOfBase->genericArguments[0], ClassOf<Tests::Base>());
    EXPECT_EQ(GetAssemblyQualifiedName(listOfBase),
              "System.Collections.Generic.List`1[[Tests.Base, Tests]], mscorlib");
    // Once made, the instantiation can also be found by name, here without the outer assembly.
    EXPECT_EQ(FindClassByQualifiedName("System.Collections.Generic.List`1[[Tests.Base, Tests]]"), listOfBase);
    // The cast relies on the shared code: a list of Base has the layout of the list of objects, so
    // its C++ type can be used to read it.
    auto* list = reinterpret_cast<System::Collections::Generic::List<System::Object*>*>(NewObject(listOfBase));
    System::Exception* exception = nullptr;
    // The argument is a reference, so the object pointer goes in directly and not the address of a
    // variable holding it.
    void* args[] = {New<Tests::Base>()};
    Invoke(FindMethod(listOfBase, "Add", 1), list, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(list->get_Count(), 1);

    Class* vectors[] = {ClassOf<Tests::Vector2>()};
    // A value type cannot share the object instantiation's code, and no list of Vector2 is
    // registered, so the result is null rather than an exception.
    EXPECT_EQ(MakeGenericClass(definition, vectors, 1), nullptr);
    EXPECT_EQ(MakeGenericClass(nullptr, ints, 1), nullptr);
}

TEST(Reflection, TypeObjectsAreOnePerClass)
{
    System::Type* type = TypeOf<Tests::Derived>();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(TypeOf<Tests::Derived>(), type);
    EXPECT_EQ(ClassFromType(type), ClassOf<Tests::Derived>());
    EXPECT_EQ(TypeOf(nullptr), nullptr);
    EXPECT_EQ(ToUTF8(type->get_FullName()), "Tests.Derived");
    EXPECT_EQ(type->get_BaseType(), TypeOf<Tests::Base>());
    EXPECT_TRUE(type->IsSubclassOf(TypeOf<Tests::Base>()));
    // A type is not a subclass of itself; the relation is strict.
    EXPECT_FALSE(type->IsSubclassOf(type));
    EXPECT_TRUE(TypeOf<Tests::IShape>()->IsAssignableFrom(type));
    EXPECT_EQ(System::Type::GetType(NewString("Tests.Derived, Tests")), type);
    EXPECT_EQ(System::Type::GetType(NewString("Nope")), nullptr);
}

TEST(Reflection, MethodLookupByParameterTypesAndBindingFlags)
{
    const int instance = kBindingInstance | kBindingPublic | kBindingNonPublic;
    Class* derived = ClassOf<Tests::Derived>();
    Class* oneInt[] = {ClassOf<int32_t>()};
    // The declaring class tells the overloads apart: Update with an int comes from Derived, the
    // one without parameters is inherited from Base.
    EXPECT_EQ(FindMethodByBinding(derived, "Update", instance, oneInt, 1)->klass, derived);
    EXPECT_EQ(FindMethodByBinding(derived, "Update", instance, nullptr, 0)->klass, ClassOf<Tests::Base>());
    // The parameterless Update belongs to Base, so limiting the search to declared methods hides
    // it.
    EXPECT_EQ(FindMethodByBinding(derived, "Update", instance | kBindingDeclaredOnly, nullptr, 0), nullptr);
    EXPECT_EQ(FindMethodByBinding(derived, "Update", kBindingStatic | kBindingPublic, nullptr, -1), nullptr);
    EXPECT_NE(FindMethodByBinding(derived, "Twice", kBindingStatic | kBindingPublic, oneInt, 1), nullptr);
    // Twice is public, so a search for non-public methods alone misses it even though name and
    // parameter fit.
    EXPECT_EQ(FindMethodByBinding(derived, "Twice", kBindingStatic | kBindingNonPublic, oneInt, 1), nullptr);
}

TEST(Reflection, InvokeMemberByName)
{
    const int instanceFlags = 308, staticFlags = 312;
    Tests::Derived* target = New<Tests::Derived>();
    target->m_Name = NewString("dee");

    System::Array* args = NewArray<System::Object*>(1);
    args->Elements<System::Object*>()[0] = NewString("name: ");
    System::Object* text = InvokeMember(target->klass, "Describe", instanceFlags, target, args);
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(text)), "name: dee");

    // Without arguments the parameterless overload runs; with one int the other.
    InvokeMember(target->klass, "Update", instanceFlags, target, nullptr);
    // The array holds object references, so the int has to be boxed. The same array is refilled
    // for later calls, which makes the order of these steps matter.
    args->Elements<System::Object*>()[0] = Box(int32_t(10));
    InvokeMember(target->klass, "Update", instanceFlags, target, args);
    // The count starts at 0 in a new object; the call without arguments accounts for 1 and the
    // other for the 10 passed in.
    EXPECT_EQ(target->m_Count, 11);
    // Virtual methods run the target's override.
    EXPECT_EQ(Unbox<int32_t>(InvokeMember(ClassOf<Tests::Base>(), "GetValue", instanceFlags, target, nullptr)), 2);
    // args still holds the boxed 10 from the Update call, hence 20. A static method takes no
    // target.
    EXPECT_EQ(Unbox<int32_t>(InvokeMember(target->klass, "Twice", staticFlags, nullptr, args)), 20);

    // Pass null for inner when the exception's cause does not matter; it is then not checked.
    auto expectThrows = [&](const char* name, System::Array* a, Class* expected, Class* inner) {
        SCOPED_TRACE(name);
        try
        {
            InvokeMember(target->klass, name, instanceFlags, target, a);
            ADD_FAILURE() << "no exception";
        }
        catch (System::Exception* e)
        {
            EXPECT_EQ(e->klass, expected);
            if (inner)
            {
                // A fatal assertion leaves only this lambda, which is enough to keep the next line
                // from reading through null.
                ASSERT_NE(e->m_InnerException, nullptr);
                EXPECT_EQ(e->m_InnerException->klass, inner);
            }
        }
    };
    expectThrows("NoSuchMethod", nullptr, ClassOf<System::MissingMethodException>(), nullptr);
    // The boxed 10 in args would fit Twice, so the instance flags alone make this fail.
    expectThrows("Twice", args, ClassOf<System::MissingMethodException>(), nullptr); // static, not instance
    // An exception thrown by the called method arrives wrapped, with the original as its inner
    // exception. Lookup failures are thrown directly.
    expectThrows("Fail", nullptr, ClassOf<System::Reflection::TargetInvocationException>(),
                 ClassOf<System::InvalidOperationException>());
    // No overload of Update takes a string, so a wrong argument type is reported as a missing
    // method, not as a failed conversion.
    args->Elements<System::Object*>()[0] = NewString("wrong type");
    expectThrows("Update", args, ClassOf<System::MissingMethodException>(), nullptr);
}
