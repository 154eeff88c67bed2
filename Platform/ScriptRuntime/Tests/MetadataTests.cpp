/*
 * Checks the records that describe managed classes, fields and methods against the C++ types they
 * were registered from. Lookups by name lead to a Class, whose flags, sizes, fields, methods and
 * attributes are then compared with sizeof, with real member addresses or with the record that
 * ClassOf gives. Further tests cover the queries built on these records: subclass tests, method
 * search with its flags, and finding the override that a virtual or interface call runs. Records
 * are compared by pointer, so two records for the same type count as different classes.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;

namespace
{
// Searches the test image and the Tests namespace, so a class of another image is not found this
// way.
Class* TestClass(const char* name)
{
    return FindClass(Tests::TestImage(), "Tests", name);
}
} // namespace

TEST(Metadata, ClassesAreFoundByNamespaceAndNameInTheirImage)
{
    Class* base = TestClass("Base");
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base, ClassOf<Tests::Base>());
    EXPECT_EQ(FindClass(Tests::TestImage(), "Tests", "base"), nullptr); // exact compare
    // The same name is found in the corlib image on the next line: a lookup stays within the image
    // it is given.
    EXPECT_EQ(FindClass(Tests::TestImage(), "System", "Object"), nullptr);
    EXPECT_EQ(FindClass(GetCorlibImage(), "System", "Object"), ClassOf<System::Object>());
    EXPECT_EQ(FindClassInAllImages("Tests", "Derived"), ClassOf<Tests::Derived>());
    EXPECT_STREQ(GetCorlibImage()->assemblyName, "mscorlib.dll");
}

TEST(Metadata, KindsAndFlagsOfTheTestFamily)
{
    Class* shape = TestClass("IShape");
    Class* base = TestClass("Base");
    Class* derived = TestClass("Derived");
    Class* vector = TestClass("Vector2");
    Class* tint = TestClass("Tint");
    // The name of a generic class ends in a backtick and the number of its type parameters.
    Class* holder = TestClass("Holder`1");

    EXPECT_TRUE(shape->flags & kClassInterface);
    EXPECT_TRUE(shape->flags & kClassAbstract);
    EXPECT_TRUE(base->flags & kClassSerializable);
    // Derived has Base as its parent but does not take over the serializable flag; it belongs to
    // the class that declares it.
    EXPECT_FALSE(derived->flags & kClassSerializable);
    EXPECT_EQ(derived->parent, base);
    EXPECT_EQ(base->parent, ClassOf<System::Object>());
    EXPECT_EQ(ClassOf<System::Object>()->parent, nullptr);

    EXPECT_TRUE(vector->valueType);
    EXPECT_FALSE(vector->isEnum);
    EXPECT_EQ(vector->valueSize, sizeof(Tests::Vector2));
    // Three sizes to keep apart: valueSize is the bare value, instanceSize adds the object header
    // for the boxed form, and an array element takes the bare value again.
    EXPECT_EQ(vector->instanceSize, kObjectHeaderSize + sizeof(Tests::Vector2));
    EXPECT_EQ(ElementSizeOf(vector), sizeof(Tests::Vector2));

    EXPECT_TRUE(tint->valueType);
    EXPECT_TRUE(tint->isEnum);
    // For an enum, elementClass is the integer type underneath.
    EXPECT_EQ(tint->elementClass, ClassOf<int32_t>());

    EXPECT_TRUE(holder->isGeneric);
    // An array of a reference class holds pointers, so its element size does not depend on the
    // size of the objects.
    EXPECT_EQ(ElementSizeOf(base), sizeof(void*));
    EXPECT_EQ(ElementSizeOf(ClassOf<int8_t>()), 1u);
    // The managed size is the C++ size of the whole object, header included, so both sides agree
    // on where an object ends.
    EXPECT_EQ(base->instanceSize, sizeof(Tests::Base));
}

namespace
{
// One row of the tables below. Either class may be null, and the name shows which row failed.
struct SubclassCase
{
    const char* name;
    const Class* klass;
    const Class* parent;
    bool expected;
};

void ExpectSubclassCases(std::initializer_list<SubclassCase> cases)
{
    for (const SubclassCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsSubclassOf(c.klass, c.parent), c.expected);
    }
}

// Made after the test family and queried only once the others were.
struct ILate : System::Object
{
};
// Derives from Derived in C++ but not from ILate; that link exists only through Implements in the
// registration.
struct Late : Tests::Derived
{
};
} // namespace

TEST(Metadata, SubclassTestCoversSelfParentsInterfacesArraysAndGenerics)
{
    Class* object = ClassOf<System::Object>();
    Class* base = ClassOf<Tests::Base>();
    Class* derived = ClassOf<Tests::Derived>();
    Class* shape = ClassOf<Tests::IShape>();
    Class* bigger = ClassOf<Tests::BiggerShape>();
    Class* baseArray = GetArrayClass(base);
    Class* definition = FindClass(GetCorlibImage(), "System.Collections.Generic", "List`1");
    Class* bases[] = {base};
    Class* listOfBase = MakeGenericClass(definition, bases, 1); // a record made at run time
    // The list of objects has a class record of its own. A list of Base is neither a subclass nor
    // a parent of it, even though Base derives from Object.
    Class* listOfObjects = ClassOf<System::Collections::Generic::List<System::Object*>>();
    ASSERT_NE(listOfBase, nullptr);
    // A class counts as a subclass of itself, an interface included, and a null on either side
    // answers false instead of failing.
    ExpectSubclassCases({
        {"self", derived, derived, true},
        {"parent", derived, base, true},
        {"root", derived, object, true},
        {"interface", derived, shape, true},
        {"interface of a parent", bigger, shape, true},
        {"interface itself", shape, shape, true},
        {"interface not implemented", base, shape, false},
        {"child", base, derived, false},
        {"unrelated", base, bigger, false},
        {"value type", ClassOf<Tests::Vector2>(), object, true},
        {"value type and a class", ClassOf<Tests::Vector2>(), base, false},
        {"null class", nullptr, base, false},
        {"null parent", base, nullptr, false},
        {"array", baseArray, ClassOf<System::Array>(), true},
        {"array and its element", baseArray, base, false},
        {"run-time generic self", listOfBase, listOfBase, true},
        {"run-time generic root", listOfBase, object, true},
        {"run-time generic and its shared record", listOfBase, listOfObjects, false},
        {"shared record and the run-time generic", listOfObjects, listOfBase, false},
    });

    Image* image = Tests::TestImage();
    // Registered after the queries above, so the subclass test is now asked about classes that did
    // not exist when it first answered, both as the child and as the parent.
    Class* late = RegisterClass<ILate>(image, [](ClassBuilder<ILate>& c) { c.Name("Tests", "ILate").Interface(); });
    auto fillLate = [](ClassBuilder<Late>& c) { c.Name("Tests", "Late").Parent<Tests::Derived>().Implements<ILate>(); };
    Class* lateClass = RegisterClass<Late>(image, fillLate);
    // Registered again, the type's entry is a new record; the old one keeps its own answers.
    Class* replaced = RegisterClass<Late>(image, fillLate);
    // ClassOf follows the latest registration, while lateClass still points to the first record.
    // The rows below use both: each answers for itself, its parents and its interfaces, but the
    // new record is no subclass of the old one.
    ASSERT_EQ(ClassOf<Late>(), replaced);
    ExpectSubclassCases({
        {"late self", lateClass, lateClass, true},
        {"late to a parent", lateClass, base, true},
        {"late to an inherited interface", lateClass, shape, true},
        {"late to its own interface", lateClass, late, true},
        {"parent to the late class", derived, lateClass, false},
        {"parent to the late interface", derived, late, false},
        {"replaced self", replaced, replaced, true},
        {"replaced to a parent", replaced, base, true},
        {"replaced to its interface", replaced, late, true},
        {"replaced to the old record", replaced, lateClass, false},
    });
}

TEST(Metadata, FieldsInDeclarationOrderWithOffsetsTypesAndFlags)
{
    const Class* base = ClassOf<Tests::Base>();
    ASSERT_EQ(base->fields.size(), 4u);
    Tests::Base* object = New<Tests::Base>();
    // Measures from the start of the object, so the header is part of the result, just as it is in
    // Field::offset.
    auto offset = [&](const void* member) { return uint32_t(static_cast<const char*>(member) - reinterpret_cast<char*>(object)); };
    struct Expected
    {
        const char* name;
        Class* type;
        uint32_t offset;
        bool isPublic;
        bool isStatic;
    } expected[] = {
        {"m_Count", ClassOf<int32_t>(), offset(&object->m_Count), true, false},
        {"m_Name", ClassOf<System::String>(), offset(&object->m_Name), false, false},
        {"m_Position", ClassOf<Tests::Vector2>(), offset(&object->m_Position), true, false},
        {"s_Root", ClassOf<Tests::Base>(), 0, true, true},
    };
    for (size_t i = 0; i < 4; ++i)
    {
        const Field* field = base->fields[i];
        SCOPED_TRACE(expected[i].name);
        EXPECT_STREQ(field->name, expected[i].name);
        EXPECT_EQ(field->type, expected[i].type);
        EXPECT_EQ(field->parent, base);
        // The access level is a value within a group of bits and has to be compared under its
        // mask; static is a flag of its own and can be tested directly.
        EXPECT_EQ((field->flags & kFieldAccessMask) == kFieldPublic, expected[i].isPublic);
        EXPECT_EQ((field->flags & kFieldStatic) != 0, expected[i].isStatic);
        // A static field lies outside the object, so the 0 in its row is a filler and is not
        // compared.
        if (!expected[i].isStatic)
        {
            EXPECT_EQ(field->offset, expected[i].offset);
        }
    }
    EXPECT_GE(base->fields[0]->offset, kObjectHeaderSize); // the header comes first
    EXPECT_EQ(ClassOf<int32_t>()->type.code, kTypeI4);
    EXPECT_EQ(ClassOf<System::String>()->type.code, kTypeString);
    EXPECT_EQ(ClassOf<Tests::Vector2>()->type.code, kTypeValueType);
    EXPECT_EQ(base->type.code, kTypeClass);

    // A value type's field offsets count from the start of a boxed value (the header included).
    const Class* vector = ClassOf<Tests::Vector2>();
    EXPECT_EQ(vector->fields[0]->offset, kObjectHeaderSize);
    // The second field follows the first one, which takes four bytes.
    EXPECT_EQ(vector->fields[1]->offset, kObjectHeaderSize + 4);
    // Inherited fields are the parent's; a class lists only its own.
    EXPECT_STREQ(ClassOf<Tests::Derived>()->fields[0]->name, "m_Extra");
    // The search goes on into the parent and returns the parent's own record, not a copy made for
    // Derived.
    EXPECT_EQ(FindField(ClassOf<Tests::Derived>(), "m_Count"), base->fields[0]);
}

TEST(Metadata, MethodsCarryTheirSignatures)
{
    const Class* base = ClassOf<Tests::Base>();
    const char* names[] = {".ctor", "GetValue", "Update", "Twice", "Fail", "Scale", "Describe", "IsPositive", "GetTint"};
    // An assertion that stops the test, because the loop below indexes names by the number of
    // methods.
    ASSERT_EQ(base->methods.size(), sizeof(names) / sizeof(names[0]));
    for (size_t i = 0; i < base->methods.size(); ++i)
        EXPECT_STREQ(base->methods[i]->name, names[i]);

    const Method* scale = FindMethod(base, "Scale", -1);
    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->parameters.size(), 2u);
    EXPECT_EQ(scale->parameters[0], ClassOf<float>());
    EXPECT_EQ(scale->parameters[1], ClassOf<Tests::Vector2>());
    EXPECT_EQ(scale->returnType, ClassOf<float>());
    EXPECT_FALSE(MethodIsStatic(scale));
    EXPECT_TRUE(MethodIsStatic(FindMethod(base, "Twice", 1)));
    EXPECT_EQ(FindMethod(base, "Update", -1)->returnType->type.code, kTypeVoid);
    // The return type is the enum's own class, not the integer beneath it.
    EXPECT_EQ(FindMethod(base, "GetTint", 0)->returnType, ClassOf<Tests::Tint>());
}

TEST(Metadata, MethodSearchFlags)
{
    const Class* derived = ClassOf<Tests::Derived>();
    const Class* base = ClassOf<Tests::Base>();
    // -1 takes the first method of the name, the most derived class first.
    EXPECT_EQ(FindMethod(derived, "Update", -1)->klass, derived);
    // Derived's Update takes one parameter, so asking for none passes over it and reaches the one
    // in Base.
    EXPECT_EQ(FindMethod(derived, "Update", 0)->klass, base);
    // The same search limited to Derived finds nothing, as the matching method is declared in the
    // parent.
    EXPECT_EQ(FindMethod(derived, "Update", 0, kSearchDeclaredOnly), nullptr);
    // The flag filters by parameter count even though -1 alone would accept Derived's Update.
    EXPECT_EQ(FindMethod(derived, "Update", -1, kSearchNoParameters)->klass, base);
    // Twice is static and Update is not, so each flag has to reject the method of the other kind
    // even though the name matches.
    EXPECT_EQ(FindMethod(derived, "Twice", -1, kSearchInstanceOnly), nullptr);
    EXPECT_NE(FindMethod(derived, "Twice", -1, kSearchStaticOnly), nullptr);
    EXPECT_EQ(FindMethod(derived, "Update", -1, kSearchStaticOnly), nullptr);
    EXPECT_EQ(FindMethod(derived, "update", -1), nullptr);
    EXPECT_EQ(FindMethod(derived, "Twice", 2), nullptr);
}

TEST(Metadata, VirtualAndInterfaceOverrides)
{
    const Method* baseValue = FindMethod(ClassOf<Tests::Base>(), "GetValue", 0);
    const Method* derivedValue = FindMethod(ClassOf<Tests::Derived>(), "GetValue", 0);
    ASSERT_NE(baseValue, derivedValue);
    // An override takes over the slot of the method it replaces, which lets a call made with
    // Base's record find the body in Derived.
    EXPECT_EQ(baseValue->slot, derivedValue->slot);
    EXPECT_EQ(GetVirtualMethod(ClassOf<Tests::Derived>(), baseValue), derivedValue);
    EXPECT_EQ(GetVirtualMethod(ClassOf<Tests::Base>(), baseValue), baseValue);
    // Non-virtual methods are their own answer.
    const Method* update = FindMethod(ClassOf<Tests::Base>(), "Update", 0);
    // Derived declares an Update too, but the answer stays Base's method: the result depends on
    // the method passed in, not on a new search by name.
    EXPECT_EQ(GetVirtualMethod(ClassOf<Tests::Derived>(), update), update);

    const Method* area = FindMethod(ClassOf<Tests::IShape>(), "Area", 0);
    EXPECT_EQ(GetVirtualMethod(ClassOf<Tests::Derived>(), area), FindMethod(ClassOf<Tests::Derived>(), "Area", 0));
    // A subclass that overrides the virtual implementing the interface answers interface calls too.
    EXPECT_EQ(GetVirtualMethod(ClassOf<Tests::BiggerShape>(), area), FindMethod(ClassOf<Tests::BiggerShape>(), "Area", 0));
    EXPECT_EQ(GetVirtualMethod(ClassOf<Tests::VirtualShape>(), area),
              FindMethod(ClassOf<Tests::VirtualShape>(), "Area", 0));
}

TEST(Metadata, AttributesOnClassesFieldsAndMethods)
{
    const Class* mark = ClassOf<Tests::MarkAttribute>();
    const Class* base = ClassOf<Tests::Base>();
    // Gives -1 when the attribute is absent. The marks on the class, the field and the method have
    // different levels, 1, 2 and 3, so an attribute read from the wrong place shows up.
    auto level = [&](const DynamicArray<AttributeRecord>& attributes) {
        System::Object* a = GetAttribute(attributes, mark);
        return a ? reinterpret_cast<Tests::MarkAttribute*>(a)->m_Level : -1;
    };
    EXPECT_EQ(level(base->attributes), 1);
    EXPECT_EQ(level(base->fields[1]->attributes), 2);
    EXPECT_EQ(level(base->fields[0]->attributes), -1);
    EXPECT_EQ(level(FindMethod(base, "Update", 0)->attributes), 3);
    // Asking for the base attribute class also finds the attributes derived from it, here the
    // mark.
    EXPECT_TRUE(HasAttribute(base->attributes, ClassOf<System::Attribute>()));
    // Base carries the mark, yet Derived's list does not: the records hold what was put on the
    // class itself.
    EXPECT_FALSE(HasAttribute(ClassOf<Tests::Derived>()->attributes, mark));
}
