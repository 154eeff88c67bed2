/*
 * Exercises the shared UI helpers through their public calls: the set's order and recorded
 * indices, the pool's reuse, the setters that report changes, and the colour tween. The fixture
 * builds four distinct objects for each test, and the order of a set is asserted as positions in
 * that array. Tween output is read back from the event's argument array, not through a listener.
 * Script exceptions are compared by class name, and logged errors and warnings by captured text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/Object.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/Testing/TestScripts.h"
#include "ScriptApi/UICollections/UICollections.h"

namespace
{
using namespace ZanthEngine::UI::Collections;
using namespace ZanthEngine::UI::CoroutineTween;
using ZanthEngine::Color;

struct UICollectionsFixture : testing::Test
{
    // Constructed together with the fixture, so it exists before SetUp creates the items.
    ScriptWorld world;
    System::Object* items[4] = {};
    void SetUp() override
    {
        // The lists serve only as distinct references to put into a set; nothing is stored in them
        // here.
        for (int i = 0; i < 4; ++i)
            items[i] = reinterpret_cast<System::Object*>(Script::New<ItemList>());
    }
    // Translates the set into positions within items: {0, 3, 2} stands for items[0], items[3],
    // items[2]. An element that isn't one of the four adds nothing, so the result comes out
    // shorter than the set.
    std::vector<int> Order(IndexedSet* set)
    {
        std::vector<int> order;
        for (int32_t i = 0; i < set->get_Count(); ++i)
            for (int k = 0; k < 4; ++k)
                if (set->get_Item(i) == items[k])
                {
                    order.push_back(k);
                    EXPECT_EQ(set->IndexOf(items[k]), i) << "every element's index is recorded";
                }
        return order;
    }
};

// The colour the tween's event last carried.
Color LastColor(const ColorTween& tween)
{
    // The event keeps its argument boxed in slot 0 and m_Target must be set, since it is followed
    // without a check.
    System::Object* boxed = tween.m_Target->m_InvokeArray->Elements<System::Object*>()[0];
    // An empty slot gives a colour with negative channels, which no test here expects, so a tween
    // that published nothing can't pass as a match.
    return boxed != nullptr ? Script::Unbox<Color>(boxed) : Color(-1, -1, -1, -1);
}

// Runs the call and reports the class name of the script exception it raised. A call that returns
// normally reaches the last return instead, and a C++ exception of another type passes through to
// the test framework.
template<class F>
std::string ThrownClassName(F call)
{
    try
    {
        call();
    }
    catch (System::Exception* exception)
    {
        return exception->klass->name;
    }
    return "";
}

TEST_F(UICollectionsFixture, RemovingMovesTheLastElementIntoTheGap)
{
    IndexedSet* set = IndexedSet::New();
    for (System::Object* item : items)
        set->Add(item);
    set->Add(items[2]);
    EXPECT_EQ(Order(set), (std::vector<int>{0, 1, 2, 3})) << "adding a member changes nothing";
    EXPECT_TRUE(set->Remove(items[1]));
    // Item 1 leaves slot 1, so item 3 moves from the end into it and item 2 stays where it was.
    EXPECT_EQ(Order(set), (std::vector<int>{0, 3, 2}));
    EXPECT_FALSE(set->Remove(items[1]));
    set->Remove(items[2]);
    EXPECT_EQ(Order(set), (std::vector<int>{0, 3})) << "removing the last keeps the order";

    set->Add(items[1]);
    set->Add(items[2]);
    // The set is now {0, 3, 1, 2}. Removing item 1 from slot 2 brings item 2 into that same slot,
    // so the match is found only if the slot is tested again.
    set->RemoveAll([&](System::Object* o) { return o == items[1] || o == items[2]; });
    EXPECT_EQ(Order(set), (std::vector<int>{0, 3}));
    set->RemoveAll([](System::Object*) { return true; });
    EXPECT_EQ(set->get_Count(), 0);
}

TEST_F(UICollectionsFixture, TheIndexerRefusesAMemberBeforeChangingAnything)
{
    IndexedSet* set = IndexedSet::New();
    set->Add(items[0]);
    set->Add(items[1]);
    // items[1] already sits at index 1, so putting it at index 0 would give one element two
    // positions.
    EXPECT_EQ(ThrownClassName([&] { set->set_Item(0, items[1]); }), "ArgumentException");
    EXPECT_EQ(Order(set), (std::vector<int>{0, 1}));
    set->set_Item(0, items[2]);
    EXPECT_EQ(Order(set), (std::vector<int>{2, 1}));
    EXPECT_FALSE(set->Contains(items[0]));
    EXPECT_EQ(ThrownClassName([&] { set->Insert(0, items[3]); }), "NotSupportedException");
}

TEST_F(UICollectionsFixture, SortingRecordsTheNewIndices)
{
    IndexedSet* set = IndexedSet::New();
    for (int i = 3; i >= 0; --i)
        set->Add(items[i]);
    // Sort takes a plain function pointer, to which only a lambda without captures converts, so
    // the array reaches the comparison through a static.
    static System::Object** s_Items;
    s_Items = items;
    set->Sort([](System::Object* a, System::Object* b) {
        auto rank = [](System::Object* o) { return int(std::find(s_Items, s_Items + 4, o) - s_Items); };
        return rank(a) - rank(b);
    });
    EXPECT_EQ(Order(set), (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(UICollectionsFixture, PoolsReuseTheirElementsAndNeverHoldOneTwice)
{
    ItemList* list = ComponentListPool::Get();
    ObjectPool* pool = ComponentListPool::s_ComponentListPool;
    // The pool is static and outlives a test, so the counts are compared with what it held at this
    // point.
    const int32_t before = pool->get_countAll();
    EXPECT_EQ(pool->get_countActive(), before - pool->get_countInactive());
    list->Add(items[0]);
    ComponentListPool::Release(list);
    EXPECT_EQ(list->get_Count(), 0) << "a released list comes back empty";
    const int32_t inactive = pool->get_countInactive();
    // The stack hands out the last released element first, hence the same list.
    EXPECT_EQ(ComponentListPool::Get(), list);
    ItemList* other = ComponentListPool::Get();
    ComponentListPool::Release(list);
    ComponentListPool::Release(other);
    LogCapture log;
    ComponentListPool::Release(list); // pooled, but not on top
    EXPECT_TRUE(log.Contains("already released"));
    // If list was the only pooled element, inactive is 1. The second Get then has to create other,
    // the two releases leave 2, and the refused third release adds nothing.
    EXPECT_EQ(pool->get_countInactive(), inactive + 1);
    EXPECT_NE(ComponentListPool::Get(), ComponentListPool::Get());
}

TEST_F(UICollectionsFixture, SettersStoreOnlyChanges)
{
    Color color(1, 0, 0, 1);
    EXPECT_FALSE(SetPropertyUtility::SetColor(color, Color(1, 0, 0, 1)));
    EXPECT_TRUE(SetPropertyUtility::SetColor(color, Color(1, 0, 0, 0.5f)));
    EXPECT_EQ(color.a, 0.5f);
    // NaN compares unequal to itself, so storing the same value still counts as a change.
    Color withNaN(NAN, 0, 0, 1);
    EXPECT_TRUE(SetPropertyUtility::SetColor(withNaN, Color(NAN, 0, 0, 1)));

    // SetStruct compares bytes, so the sample type is made of colours and a float, without padding
    // that could differ between equal values.
    struct Block
    {
        Color normal, pressed;
        float multiplier;
    } block{Color(1, 1, 1, 1), Color(0, 0, 0, 1), 1.0f};
    EXPECT_FALSE(SetPropertyUtility::SetStruct(block, Block{Color(1, 1, 1, 1), Color(0, 0, 0, 1), 1.0f}));
    EXPECT_TRUE(SetPropertyUtility::SetStruct(block, Block{Color(1, 1, 1, 1), Color(0, 0, 0, 1), 2.0f}));

    System::Object* current = nullptr;
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, nullptr));
    EXPECT_TRUE(SetPropertyUtility::SetClass(current, items[0]));
    EXPECT_FALSE(SetPropertyUtility::SetClass(current, items[0]));
    EXPECT_TRUE(SetPropertyUtility::SetClass(current, nullptr));
}

TEST_F(UICollectionsFixture, ColorTweenModesKeepTheStartChannels)
{
    struct Case
    {
        int32_t mode;
        Color expected;
    };
    const Case cases[] = {
        {kColorTweenAll, Color(0.5f, 0, 0.5f, 0.5f)},
        {kColorTweenAlpha, Color(1, 0, 0, 0.5f)},
        {kColorTweenRGB, Color(0.5f, 0, 0.5f, 1)},
    };
    // Halfway from (1, 0, 0, 1) to (0, 0, 1, 0) is (0.5, 0, 0.5, 0.5). The alpha mode puts the
    // start's red, green and blue back, and the RGB mode puts its alpha of 1 back.
    for (const Case& c : cases)
    {
        ColorTween tween{};
        tween.m_StartColor = Color(1, 0, 0, 1);
        tween.m_TargetColor = Color(0, 0, 1, 0);
        tween.m_TweenMode = c.mode;
        tween.m_Target = ZanthEngine::Events::NewEvent<ColorTweenCallback>();
        tween.TweenValue(0.5f);
        EXPECT_EQ(LastColor(tween), c.expected) << "mode " << c.mode;
    }
}

TEST_F(UICollectionsFixture, ATweenRunsOverFramesAndEndsOnTheTarget)
{
    ZanthEngine::GameObject* host = ZanthEngine::GameObject::New("host");
    // The runner needs a behaviour on a game object to carry its coroutine.
    auto* behaviour = Script::As<ZanthEngine::ScriptBehaviour>(host->AddComponent(Script::TypeOf<Tests::LifeCycle>()));
    ASSERT_NE(behaviour, nullptr);
    ColorTween tween{};
    tween.m_StartColor = Color(0, 0, 0, 1);
    tween.m_TargetColor = Color(1, 1, 1, 1);
    tween.m_Duration = 0.1f; // five frames of 0.02 s
    tween.m_Target = ZanthEngine::Events::NewEvent<ColorTweenCallback>();
    ColorTweenRunner* runner = ColorTweenRunner::New();
    runner->Init(behaviour);
    runner->StartTween(tween);
    // The first sample is taken before any frame has run.
    std::vector<float> reds{LastColor(tween).r};
    // One frame more than the duration needs, so the closing step that publishes the target also
    // falls within the loop.
    for (int i = 0; i < 6; ++i)
    {
        world.Frame();
        reds.push_back(LastColor(tween).r);
    }
    for (size_t i = 1; i < reds.size(); ++i)
        EXPECT_GE(reds[i], reds[i - 1]);
    EXPECT_LT(reds.front(), 0.5f);
    EXPECT_EQ(reds.back(), 1.0f) << "the last value is exactly the target";

    // On an inactive host the tween jumps to its end and runs no coroutine.
    tween.m_TargetColor = Color(0, 1, 0, 1);
    host->SetActive(false);
    runner->StartTween(tween);
    // The runner received a copy of tween, but both copies point to the same event, so the result
    // can be read through this one.
    EXPECT_EQ(LastColor(tween), Color(0, 1, 0, 1));
    ::Object* native = ::Object::IDToPointerNoLock(host->GetInstanceID());
    DestroyObjectImmediate(native);

    ColorTweenRunner* unhosted = ColorTweenRunner::New();
    LogCapture log;
    unhosted->StartTween(tween);
    EXPECT_TRUE(log.Contains("Init"));
}
} // namespace
