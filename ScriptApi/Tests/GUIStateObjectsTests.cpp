/*
 * Checks the cache that keeps one state object per GUI control id, and the stack class that can be
 * stored in it. Pointer identity tells a kept state from a new one, and a liveness walk shows that
 * the cache itself holds its objects. The cache is static and shared by the tests, so they use
 * different ids.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/GUIStateObjects.h"

// In a namespace of its own, so that the directive stays out of the other tests batched with it.
namespace GUIStateObjectsTests
{
using namespace ZanthEngine;

namespace
{
// Appends to the vector passed as userData, so that objects delivered over several calls are all
// kept.
void Gather(System::Object** objects, int count, void* userData)
{
    auto* found = static_cast<std::vector<System::Object*>*>(userData);
    found->insert(found->end(), objects, objects + count);
}
} // namespace

TEST(GUIStateObjects, OneObjectPerControlUntilAnotherTypeAsksForTheId)
{
    System::Type* slider = Script::TypeOf<SliderState>();
    System::Type* stack = Script::TypeOf<ZanthEngineInternal::GenericStack>();
    auto* first = static_cast<SliderState*>(GUIStateObjects::GetStateObject(slider, 7));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->klass, Script::ClassOf<SliderState>());
    EXPECT_FALSE(first->isDragging);
    EXPECT_EQ(first->dragStartValue, 0.0f);
    // Marks this object, so that a fresh state for the same id can be recognised below by its
    // cleared flag.
    first->isDragging = true;
    EXPECT_EQ(GUIStateObjects::GetStateObject(slider, 7), first);
    EXPECT_NE(GUIStateObjects::GetStateObject(slider, 8), first) << "another control";

    // Asking for id 7 with another type replaces the slider state; asking for the slider again
    // then creates a new one instead of bringing back the old.
    System::Object* other = GUIStateObjects::GetStateObject(stack, 7);
    EXPECT_EQ(other->klass, Script::ClassOf<ZanthEngineInternal::GenericStack>());
    auto* again = static_cast<SliderState*>(GUIStateObjects::GetStateObject(slider, 7));
    EXPECT_NE(again, first) << "the stack replaced the first slider state";
    EXPECT_FALSE(again->isDragging);
    EXPECT_EQ(GUIStateObjects::GetStateObject(Script::TypeOf<System::Collections::Stack>(), 7)->klass,
              Script::ClassOf<System::Collections::Stack>())
        << "a base class of the stored object is not its exact type";
}

TEST(GUIStateObjects, TheCacheKeepsItsStatesReachableFromTheStatics)
{
    auto* state = static_cast<SliderState*>(GUIStateObjects::GetStateObject(Script::TypeOf<SliderState>(), 4242));
    std::vector<System::Object*> found;
    // The walk starts from the statics, so a pointer held just by this test's local variable would
    // not be a reason for the state to be found.
    Script::LivenessWalk* walk = Script::BeginLivenessWalk(Script::ClassOf<SliderState>(), -1, &Gather, &found);
    Script::WalkFromStatics(walk);
    Script::EndLivenessWalk(walk);
    EXPECT_NE(std::find(found.begin(), found.end(), state), found.end());
}

TEST(GenericStack, IsTheStackOfObjects)
{
    // Created through reflection from its type, which also needs the class to be constructible
    // that way.
    auto* stack = static_cast<ZanthEngineInternal::GenericStack*>(
        System::Activator::CreateInstance(Script::TypeOf<ZanthEngineInternal::GenericStack>()));
    System::Object* group = Script::New<SliderState>();
    stack->Push(group);
    EXPECT_EQ(stack->Peek(), group);
    EXPECT_EQ(stack->Pop(), group);
    bool raised = false;
    try
    {
        stack->Pop();
    }
    catch (System::Exception* exception)
    {
        raised = Script::IsInstance(exception, Script::ClassOf<System::InvalidOperationException>());
    }
    EXPECT_TRUE(raised) << "popping the empty stack";
}
} // namespace GUIStateObjectsTests
