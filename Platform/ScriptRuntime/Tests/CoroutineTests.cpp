/*
 * Drives generator coroutines as managed IEnumerator objects: MoveNext runs the body to its next
 * co_yield and get_Current hands back the value yielded there. The small coroutines ahead of the
 * tests cover plain values, a managed local, an exception and a C++ local with a destructor. The
 * tests tie them to the collector, which must keep what a reachable suspended frame refers to and
 * destroy a frame that nothing reaches. Static counters in Tracked and in Sentinel's destructor
 * show the outcome.
 */
#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/String.h"
#include "Platform/ScriptRuntime/Tests/TestClasses.h"

using namespace Script;
using System::Collections::IEnumerator;

namespace
{
Generator Countdown(int32_t n)
{
    // The post-decrement yields the old value: n = 3 gives 3, 2, 1, and an n of zero or less ends
    // without yielding.
    while (n > 0)
        co_yield n--;
}

Generator KeepsALocal(int32_t* observed)
{
    Tests::Tracked* local = New<Tests::Tracked>();
    local->m_Id = Tests::Tracked::s_KeptBase;
    co_yield nullptr;
    *observed = local->m_Id;
    co_yield local;
}

Generator Throws()
{
    co_yield NewString("first");
    ThrowNew<System::InvalidOperationException>("inside the coroutine");
}

int s_SentinelsDestroyed = 0;
struct Sentinel
{
    ~Sentinel() { ++s_SentinelsDestroyed; }
};
Generator HoldsASentinel()
{
    Sentinel sentinel;
    co_yield nullptr;
    co_yield nullptr;
}

__attribute__((noinline)) void StartAndDrop()
{
    IEnumerator* e = HoldsASentinel();
    // One step takes the body past the sentinel's construction to its first yield, so the dropped
    // frame still holds a live local.
    e->MoveNext();
}

__attribute__((noinline)) void MakeGarbage()
{
    for (int i = 0; i < 2000; ++i)
        New<Tests::Tracked>()->m_Id = i;
}
} // namespace

TEST(Coroutines, YieldThroughTheEnumeratorInterface)
{
    IEnumerator* e = Countdown(3);
    EXPECT_TRUE(IsInstance(e, ClassOf<IEnumerator>()));
    int32_t seen[4] = {};
    int count = 0;
    while (e->MoveNext())
        seen[count++] = Unbox<int32_t>(e->get_Current());
    ASSERT_EQ(count, 3);
    EXPECT_EQ(seen[0], 3);
    EXPECT_EQ(seen[2], 1);
    EXPECT_FALSE(e->MoveNext()); // stays ended
    EXPECT_EQ(e->get_Current(), nullptr);
    EXPECT_THROW(e->Reset(), System::Exception*);

    // The engine steps coroutines through the runtime's invocation of the interface method.
    IEnumerator* invoked = Countdown(1);
    System::Exception* exception = nullptr;
    const Method* moveNext = FindMethod(ClassOf<IEnumerator>(), "MoveNext", 0);
    EXPECT_TRUE(Unbox<bool>(Invoke(moveNext, invoked, nullptr, &exception)));
    EXPECT_FALSE(Unbox<bool>(Invoke(moveNext, invoked, nullptr, &exception)));
}

TEST(Coroutines, ASuspendedFrameKeepsItsLocalsAlive)
{
    Collect();
    // Has to come before the first MoveNext, because KeepsALocal takes its id from s_KeptBase when
    // its body runs.
    int32_t kept = Tests::Tracked::NextKeptRange();
    int32_t observed = 0;
    IEnumerator* e = KeepsALocal(&observed);
    ASSERT_TRUE(e->MoveNext());
    MakeGarbage();
    Collect();
    // Had the collection freed the local, this batch could reuse its memory and overwrite m_Id
    // with a number from 0 to 1999.
    MakeGarbage();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(observed, kept);
    EXPECT_EQ(static_cast<Tests::Tracked*>(e->get_Current())->m_Id, kept);
    EXPECT_EQ(Tests::Tracked::s_KeptFinalized, 0);
}

TEST(Coroutines, AnExceptionLeavesMoveNextAndEndsTheCoroutine)
{
    IEnumerator* e = Throws();
    ASSERT_TRUE(e->MoveNext());
    EXPECT_EQ(ToUTF8(static_cast<System::String*>(e->get_Current())), "first");
    try
    {
        e->MoveNext();
        FAIL() << "no exception";
    }
    catch (System::Exception* exception)
    {
        EXPECT_EQ(ToUTF8(exception->m_Message), "inside the coroutine");
    }
    EXPECT_FALSE(e->MoveNext());
}

TEST(Coroutines, AnUnreachableSuspendedCoroutineIsDestroyedByItsFinalizer)
{
    s_SentinelsDestroyed = 0;
    StartAndDrop();
    MakeGarbage();
    Collect();
    Collect();
    EXPECT_EQ(s_SentinelsDestroyed, 1);

    // A finished coroutine destroyed its frame already.
    s_SentinelsDestroyed = 0;
    IEnumerator* e = HoldsASentinel();
    // Two yields give true twice; the third call runs off the end, destroys the sentinel and
    // returns false.
    while (e->MoveNext())
    {
    }
    EXPECT_EQ(s_SentinelsDestroyed, 1);
}
