/*
 * Tests the managed dictionary, the stack and Activator through their public methods. Collections
 * are filled with Tracked objects carrying an id, so expectations can be written as numbers.
 * Raised turns a managed exception into text to compare, and ReachableIds runs a liveness walk
 * from a collection to show which values it still holds. The dictionary is also run step by step
 * beside a std::map that serves as its model.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;
using Tests::Tracked;
typedef System::Collections::Generic::Dictionary<int32_t, System::Object*> IntMap;
typedef System::Collections::Stack Stack;

namespace
{
// "Class: message" of the managed exception the call raises, "" when it raises none.
template<class F>
std::string Raised(F call)
{
    // Managed exceptions are thrown as pointers, so this catches System::Exception* and, by
    // pointer conversion, its derived classes.
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        return std::string(exception->klass->name) + ": " + ToUTF8(exception->get_Message()).c_str();
    }
    return "";
}

Tracked* CollectionItemWithId(int id)
{
    Tracked* t = New<Tracked>();
    t->m_Id = id;
    return t;
}

// Null maps to -1, which no test here uses as an id. The cast is unchecked, so the object must be
// a Tracked.
int IdOf(System::Object* object)
{
    return object != nullptr ? static_cast<Tracked*>(object)->m_Id : -1;
}

void Gather(System::Object** objects, int count, void* userData)
{
    for (int i = 0; i < count; ++i)
        static_cast<std::set<int>*>(userData)->insert(IdOf(objects[i]));
}

// The ids of the Tracked objects reachable from the root through registered fields.
std::set<int> ReachableIds(System::Object* root)
{
    std::set<int> ids;
    // The filter limits the reports to Tracked objects, so the collection itself and its inner
    // storage do not reach Gather, which would cast them wrongly.
    LivenessWalk* walk = BeginLivenessWalk(ClassOf<Tracked>(), -1, &Gather, &ids);
    WalkFromRoot(walk, root);
    EndLivenessWalk(walk);
    return ids;
}
} // namespace

TEST(Dictionary, AgreesWithAModelThroughGrowthCollisionsRemovalAndReuse)
{
    IntMap* map = New<IntMap>();
    std::map<int, int> model;
    // Keys 8 apart share buckets at every capacity up to 8; negative keys and removals in between
    // exercise the chains and the free list.
    for (int step = 0; step < 600; ++step)
    {
        // The 25 keys from -50 to 142 come round every 25 steps. As 25 is not a multiple of 3, a
        // key is set in some rounds and removed in others: -50 is set at steps 0 and 25 and
        // removed at step 50.
        const int key = (step * 8) % 200 - 50;
        if (step % 3 == 2)
        {
            // erase returns the number of entries removed, so Remove must also report correctly
            // when the key is absent.
            EXPECT_EQ(map->Remove(key), model.erase(key) == 1) << key;
            continue;
        }
        map->set_Item(key, CollectionItemWithId(step));
        model[key] = step;
    }
    // In the last round, steps 575 to 599, nine keys are removed and the other 16 are set, so 16
    // entries remain.
    ASSERT_EQ(map->get_Count(), int32_t(model.size()));
    // The range goes past both ends of the keys used and covers the gaps between them, so lookups
    // that must fail are checked too.
    for (int key = -60; key < 160; ++key)
    {
        System::Object* value = nullptr;
        const bool present = model.count(key) == 1;
        ASSERT_EQ(map->TryGetValue(key, &value), present) << key;
        EXPECT_EQ(IdOf(value), present ? model[key] : -1) << key;
        EXPECT_EQ(map->ContainsKey(key), present);
    }
    map->Clear();
    EXPECT_EQ(map->get_Count(), 0);
    EXPECT_FALSE(map->ContainsKey(model.begin()->first));
    map->Add(3, nullptr);
    EXPECT_TRUE(map->ContainsKey(3)) << "a null value is a value";
}

TEST(Dictionary, RaisesForMissingAndDuplicateKeysAndNullStringKeys)
{
    IntMap* map = New<IntMap>();
    EXPECT_EQ(Raised([&] { map->get_Item(1); }), "KeyNotFoundException: The given key was not present in the dictionary.");
    map->Add(1, nullptr);
    EXPECT_EQ(Raised([&] { map->Add(1, nullptr); }), "ArgumentException: An item with the same key has already been added.");
    // Managed constructors are ordinary methods, so one can be called on an existing object to
    // check its argument test.
    EXPECT_EQ(Raised([&] { map->Ctor(-1); }), "ArgumentOutOfRangeException: Non-negative number required.");

    typedef System::Collections::Generic::Dictionary<System::String*, int32_t> Names;
    // Registers the instantiation only when its class is not yet known, so repeating the test in
    // one process does not register it twice.
    if (ClassOf<Names>() == nullptr)
        RegisterDictionary<System::String*, int32_t>(Tests::TestImage());
    Names* names = New<Names>();
    names->set_Item(NewString("slider"), 4);
    EXPECT_EQ(names->get_Item(NewString("slider")), 4) << "string keys compare by text";
    EXPECT_EQ(Raised([&] { names->ContainsKey(nullptr); }), "ArgumentNullException: Value cannot be null.\nParameter name: key");
}

TEST(Dictionary, ValuesAreReachableThroughItAndRemovedOnesAreNot)
{
    IntMap* map = New<IntMap>();
    for (int i = 0; i < 20; ++i)
        map->set_Item(i, CollectionItemWithId(i));
    map->Remove(4);
    map->set_Item(7, CollectionItemWithId(107)); // the replaced value is dropped
    std::set<int> expected;
    for (int i = 0; i < 20; ++i)
        if (i != 4)
            expected.insert(i == 7 ? 107 : i);
    // Of 20 values, 19 ids remain: 4 is gone and 107 stands in for 7. A reference left behind in a
    // removed entry would show up here as an extra id.
    EXPECT_EQ(ReachableIds(map), expected);
    map->Clear();
    EXPECT_TRUE(ReachableIds(map).empty());
}

TEST(Dictionary, IsARegisteredGenericInstanceOfItsDefinition)
{
    Class* klass = ClassOf<IntMap>();
    ASSERT_NE(klass, nullptr);
    EXPECT_STREQ(klass->nameSpace, "System.Collections.Generic");
    EXPECT_STREQ(klass->name, "Dictionary`2");
    Class* arguments[] = {ClassOf<int32_t>(), ClassOf<System::Object>()};
    // Asking for the same definition and arguments must give the registered class itself, as the
    // pointer comparison requires.
    EXPECT_EQ(MakeGenericClass(GetDictionaryDefinition(), arguments, 2), klass);
}

TEST(Stack, PopsInReverseOrderRaisesWhenEmptyAndLetsPoppedObjectsGo)
{
    Stack* stack = New<Stack>();
    EXPECT_EQ(Raised([&] { stack->Pop(); }), "InvalidOperationException: Stack empty.");
    EXPECT_EQ(Raised([&] { stack->Peek(); }), "InvalidOperationException: Stack empty.");
    for (int i = 0; i < 25; ++i) // past the first capacity
        stack->Push(CollectionItemWithId(i));
    EXPECT_EQ(stack->get_Count(), 25);
    EXPECT_EQ(IdOf(stack->Peek()), 24);
    // Takes ids 24 down to 20, leaving 0 to 19. If Pop lowered the count but left the reference in
    // its slot, the walk below could still find these five.
    for (int i = 24; i >= 20; --i)
        EXPECT_EQ(IdOf(stack->Pop()), i);
    std::set<int> expected;
    for (int i = 0; i < 20; ++i)
        expected.insert(i);
    EXPECT_EQ(ReachableIds(stack), expected);
    stack->Clear();
    EXPECT_EQ(stack->get_Count(), 0);
    EXPECT_TRUE(ReachableIds(stack).empty());
    // Null is a legal element, so a null from Pop does not mean that the stack is empty; that case
    // raises.
    stack->Push(nullptr);
    EXPECT_EQ(stack->Pop(), nullptr);
}

TEST(Activator, RunsTheParameterlessConstructorOrRefusesWhatCannotBeMade)
{
    auto* base = static_cast<Tests::Base*>(System::Activator::CreateInstance(TypeOf<Tests::Base>()));
    ASSERT_NE(base, nullptr);
    EXPECT_EQ(base->klass, ClassOf<Tests::Base>());
    // New gives zeroed objects, so a count of 7 shows that the constructor ran.
    EXPECT_EQ(base->m_Count, 7);
    auto* derived = static_cast<Tests::Derived*>(System::Activator::CreateInstance(TypeOf<Tests::Derived>()));
    EXPECT_EQ(derived->m_Count, 7) << "the base class's constructor";
    // A value type comes back boxed, hence the Unbox before its zeroed field is read.
    System::Object* vector = System::Activator::CreateInstance(TypeOf<Tests::Vector2>());
    ASSERT_NE(vector, nullptr);
    EXPECT_EQ(Unbox<Tests::Vector2>(vector).y, 0.0f);

    EXPECT_EQ(Raised([] { System::Activator::CreateInstance(nullptr); }),
              "ArgumentNullException: Value cannot be null.\nParameter name: type");
    EXPECT_EQ(Raised([] { System::Activator::CreateInstance(TypeOf<Tests::IShape>()); }),
              "MissingMethodException: Cannot create an instance of 'Tests.IShape': it is abstract.");
    EXPECT_EQ(Raised([] { System::Activator::CreateInstance(TypeOf<System::Exception>()); }), "")
        << "a class with a parameterless constructor among others";
}
