// The registered native calls, resolved by name with their types as the managed classes call them.

#include <gtest/gtest.h>

#include "Platform/ScriptRuntime/InternalCalls.h"
#include "Platform/ScriptRuntime/Object.h"
#include "Runtime/IMGUI/GUIManager.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"

namespace
{
// F comes from the caller because the lookup goes by name alone, so the signature written at each
// use has to match the registered function. EXPECT records a missing name but does not stop the
// test, so the null pointer is still returned and then called.
template<class F>
F Call(const char* name)
{
    F function = Script::ResolveInternalCallAs<F>(name);
    EXPECT_NE(function, nullptr) << name;
    return function;
}

// GoogleTest makes a new fixture for each test, so the managers and the event queue start afresh
// and nothing queued by one test reaches the next.
class GUIBindingsTest : public ::testing::Test
{
protected:
    GUIWorld world;
};
} // namespace

TEST_F(GUIBindingsTest, RectOffsetAddThenRemoveGivesTheRectangleBack)
{
    ZanthEngine::RectOffset* offset = Script::New<ZanthEngine::RectOffset>();
    // New alone leaves the wrapper without a native record; Init attaches one. The ASSERT that
    // follows is fatal because the next statement writes through the pointer.
    Call<void (*)(System::Object*)>("ZanthEngine.RectOffset::Init")(offset);
    ASSERT_NE(offset->m_Ptr, nullptr);
    *offset->m_Ptr = RectOffset{1, 2, 3, 4};
    // The record's order is left, right, top, bottom: horizontal is 1 + 2 = 3 and vertical is 3 +
    // 4 = 7.
    EXPECT_EQ(Call<int32_t (*)(System::Object*)>("ZanthEngine.RectOffset::get_horizontal")(offset), 3);
    EXPECT_EQ(Call<int32_t (*)(System::Object*)>("ZanthEngine.RectOffset::get_vertical")(offset), 7);
    Rectf start(10, 20, 30, 40);
    // Add moves the corner out by left and top and widens by both sums: x 10 - 1 = 9, y 20 - 3 =
    // 17, width 30 + 3 = 33, height 40 + 7 = 47. Remove has to undo exactly that.
    Rectf grown = Call<Rectf (*)(System::Object*, Rectf&)>("ZanthEngine.RectOffset::INTERNAL_CALL_Add")(offset, start);
    EXPECT_EQ(grown, Rectf(9, 17, 33, 47));
    EXPECT_EQ(Call<Rectf (*)(System::Object*, Rectf&)>("ZanthEngine.RectOffset::INTERNAL_CALL_Remove")(offset, grown), start);
    // Cleanup also clears the wrapper's pointer, so later use is caught as a missing record
    // instead of reading a dead one.
    Call<void (*)(System::Object*)>("ZanthEngine.RectOffset::Cleanup")(offset);
    EXPECT_EQ(offset->m_Ptr, nullptr);
}

TEST_F(GUIBindingsTest, EventRecordsAndThePopOfTheQueue)
{
    ZanthEngine::Event* event = Script::New<ZanthEngine::Event>();
    event->Ctor();
    // A freshly constructed event has raw type 11, and Use turns it into 12. The empty pop below
    // must leave that 12 in place.
    EXPECT_EQ(event->get_rawType(), 11);
    event->Use();
    EXPECT_EQ(event->get_rawType(), 12);
    EXPECT_EQ(Script::ToUTF8(event->get_commandName()), "");
    // Nothing queued: false, the event unchanged.
    EXPECT_FALSE(ZanthEngine::Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), 12);
    InputEvent queued = GUIWorld::Event(kEventKeyDown, 3, 4);
    queued.character = 'q';
    queued.SetCommandName("Copy");
    GetGUIManager().QueueEvent(queued);
    GetGUIManager().QueueEvent(GUIWorld::Event(kEventIgnore, 0, 0)); // never queued
    EXPECT_TRUE(ZanthEngine::Event::PopEvent(event));
    EXPECT_EQ(event->get_rawType(), kEventKeyDown);
    EXPECT_EQ(event->get_character(), 'q');
    EXPECT_EQ(Script::ToUTF8(event->get_commandName()), "Copy");
    ZanthEngine::Vector2 position(0, 0);
    event->Internal_GetMousePosition(position);
    EXPECT_EQ(position.x, 3.0f);
    // Only the key event was in the queue. Had the ignored one been accepted, this second pop
    // would answer true.
    EXPECT_FALSE(ZanthEngine::Event::PopEvent(event));
    event->Cleanup();
    EXPECT_EQ(event->m_Ptr, nullptr);
    try
    {
        // With the record gone, the getter must throw. The binding throws a pointer to the managed
        // exception, hence the catch by pointer; reaching the next statement counts as a failure.
        event->get_rawType();
        ADD_FAILURE() << "no exception";
    }
    catch (System::Exception* exception)
    {
        EXPECT_EQ(Script::ToUTF8(exception->get_Message()), "GetRef");
    }
}

TEST_F(GUIBindingsTest, AStyleStateTakesOnlyTwoDimensionalBackgrounds)
{
    ZanthEngine::GUIStyle* style = Script::New<ZanthEngine::GUIStyle>();
    Call<void (*)(System::Object*)>("ZanthEngine.GUIStyle::Init")(style);
    void* state = Call<void* (*)(System::Object*, int32_t)>("ZanthEngine.GUIStyle::GetStyleStatePtr")(style, 1);
    // The pointer leads into the style's own record and is no copy, so it may be used only until
    // the style's Cleanup at the end of the test.
    EXPECT_EQ(state, &style->m_Ptr->states[1]);
    // The managed GUIStyleState borrows that record.
    struct BorrowedState : System::Object
    {
        GUIStyleState* m_Ptr;
    };
    // This object lives on the stack and is not made by the script runtime, so its class pointer
    // and its record are filled in by hand.
    BorrowedState borrowed;
    borrowed.klass = nullptr;
    borrowed.m_Ptr = static_cast<GUIStyleState*>(state);
    Texture2D* flat = NewTexture2DObject();
    flat->InitTexture(2, 2, RGBA32, 0, 1);
    Cubemap* cube = static_cast<Cubemap*>(Object::Produce(Cubemap::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The order of the three calls matters: the cube must leave 0, the flat texture must store its
    // instance id, and null must bring the field back to 0.
    auto set = Call<void (*)(System::Object*, System::Object*)>("ZanthEngine.GUIStyleState::SetBackgroundInternal");
    set(&borrowed, ObjectToScriptingObject(cube));
    EXPECT_EQ(borrowed.m_Ptr->background, 0);
    set(&borrowed, ObjectToScriptingObject(flat));
    EXPECT_EQ(borrowed.m_Ptr->background, flat->GetInstanceID());
    set(&borrowed, nullptr);
    EXPECT_EQ(borrowed.m_Ptr->background, 0);
    // The default skin is the same for every skin mode.
    auto skin = Call<System::Object* (*)(int32_t)>("ZanthEngine.GUIUtility::Internal_GetDefaultSkin");
    EXPECT_EQ(skin(0), skin(2));
    Call<void (*)(System::Object*)>("ZanthEngine.GUIStyle::Cleanup")(style);
    Object::DestroyObject(cube);
    Object::DestroyObject(flat);
}

TEST_F(GUIBindingsTest, ManagedRectOffsetOwnsItsRecordOrBorrowsAStyles)
{
    ZanthEngine::RectOffset* offset = Script::New<ZanthEngine::RectOffset>();
    offset->Ctor(2, 3, 4, 5);
    EXPECT_EQ(offset->get_horizontal(), 5);
    EXPECT_EQ(offset->get_vertical(), 9);
    const ZanthEngine::Rect start(10, 10, 100, 50);
    const ZanthEngine::Rect grown = offset->Add(start);
    // Left 2 and top 4 move the corner from (10, 10) to (8, 6); the size grows by 2 + 3 and 4 + 5
    // to 105 x 59.
    EXPECT_EQ(Rectf(grown.get_x(), grown.get_y(), grown.get_width(), grown.get_height()), Rectf(8, 6, 105, 59));
    const ZanthEngine::Rect shrunk = offset->Remove(start);
    // Remove is applied to the original rectangle, not to the grown one: the corner goes to (12,
    // 14) and the size shrinks to 95 x 41.
    EXPECT_EQ(Rectf(shrunk.get_x(), shrunk.get_y(), shrunk.get_width(), shrunk.get_height()), Rectf(12, 14, 95, 41));
    EXPECT_EQ(Script::ToUTF8(offset->ToString()), "RectOffset (l:2 r:3 t:4 b:5)");
    // Built from four numbers, the wrapper owns its record, so finalizing releases it and clears
    // the pointer.
    offset->Finalize();
    EXPECT_EQ(offset->m_Ptr, nullptr);

    // One handed out by a style writes through to the style's margin and leaves it to the style.
    ZanthEngine::GUIStyle* style = Script::New<ZanthEngine::GUIStyle>();
    Call<void (*)(System::Object*)>("ZanthEngine.GUIStyle::Init")(style);
    void* margin = Call<void* (*)(System::Object*, int32_t)>("ZanthEngine.GUIStyle::GetRectOffsetPtr")(style, 1);
    ZanthEngine::RectOffset* borrowed = Script::New<ZanthEngine::RectOffset>();
    borrowed->Ctor(style, margin);
    borrowed->set_left(7);
    EXPECT_EQ(static_cast<RectOffset*>(margin)->left, 7);
    borrowed->Finalize();
    // Finalizing a borrowed wrapper must leave the record alone, as the style still owns it. The
    // unchanged pointer shows that the owning path was not taken.
    EXPECT_EQ(borrowed->m_Ptr, margin);
    Call<void (*)(System::Object*)>("ZanthEngine.GUIStyle::Cleanup")(style);

    // A wrapper without a record raises the binding's null-reference error.
    ZanthEngine::RectOffset* empty = Script::New<ZanthEngine::RectOffset>();
    try
    {
        empty->get_top();
        ADD_FAILURE() << "no exception";
    }
    catch (System::Exception* exception)
    {
        EXPECT_EQ(Script::ToUTF8(exception->get_Message()), "GetRef");
    }
}
