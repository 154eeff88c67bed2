/*
 * Checks that the Release dropping the last reference destroys the object on the calling thread,
 * which the destructor reports by writing its thread id into a local of the test.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Foundation/Threads/ThreadSharedObject.h"

namespace
{
// Notes where and whether it was destroyed.
class Tracked : public ThreadSharedObject
{
public:
    explicit Tracked(std::thread::id* destroyedOn) : m_DestroyedOn(destroyedOn) {}

protected:
    ~Tracked() override { *m_DestroyedOn = std::this_thread::get_id(); }

private:
    std::thread::id* m_DestroyedOn;
};
}

TEST(ThreadSharedObject, CreatorsReferenceIsTheLastOne)
{
    std::thread::id destroyedOn;
    Tracked* object = new Tracked(&destroyedOn);
    EXPECT_EQ(object->GetRefCount(), 1);
    object->Release();
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST(ThreadSharedObject, TheThreadDroppingTheLastReferenceDestroysIt)
{
    std::thread::id destroyedOn;
    Tracked* object = new Tracked(&destroyedOn);
    object->AddRef();
    object->Release(); // the main thread's reference
    // A default id equals no running thread, so it shows that the destructor has not run yet.
    EXPECT_EQ(destroyedOn, std::thread::id());
    std::thread renderThread([object] { object->Release(); });
    // Read before join, since a joined std::thread returns the default id, which would also match
    // an object never destroyed.
    std::thread::id renderID = renderThread.get_id();
    renderThread.join();
    EXPECT_EQ(destroyedOn, renderID);
}

TEST(ThreadSharedObject, ReleaseUnderALabelFreesThroughIt)
{
    std::thread::id destroyedOn;
    Tracked* object = ZANTH_NEW(Tracked, kMemShader)(&destroyedOn);
    object->Release(kMemShader);
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}
