// The pass entry points the engine calls by name, run through real OnGUI passes of a behaviour.

#include <gtest/gtest.h>

#include <algorithm>

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/GUIStateObjects.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "Platform/ScriptRuntime/Reflection.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"

namespace
{
// Exercises what surrounds a script's OnGUI call: the check that a pass is running, how exceptions
// end it, control IDs, the current event, and the state and scratch objects that controls share.
// Most tests register a body with the world, cause passes by repainting or by queueing events, and
// compare what the body noted down. Others call the entry points directly, with only a world set
// up around them. The master event, the hot control and the GUI state are shared between passes,
// so bodies copy values out and undo their changes.
const bool kGUIPassModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);

// Returns the message of the exception that the action raised, or an empty string when it ran
// through. It takes a plain function pointer, so the action cannot capture anything.
std::string GUIPassRaised(void (*action)())
{
    try
    {
        action();
    }
    catch (System::Exception* exception)
    {
        return Script::ToUTF8(exception->get_Message()).c_str();
    }
    return "";
}
} // namespace

TEST(GUIPass, OnlyAnExitGUIExceptionEndsAPassQuietly)
{
    GUIWorld world;
    using ZanthEngine::ExitGUIException;
    using ZanthEngine::GUIPass::EndGUIFromException;
    EXPECT_FALSE(EndGUIFromException(nullptr));
    EXPECT_TRUE(EndGUIFromException(Script::NewException<ExitGUIException>("")));
    // The exit is found even when wrapped: the outer exception is an ordinary one, and the one
    // inside it decides the answer.
    EXPECT_TRUE(EndGUIFromException(
        Script::NewException<System::ArgumentException>("outer", Script::NewException<ExitGUIException>(""))));
    EXPECT_FALSE(EndGUIFromException(Script::NewException<System::ArgumentException>("plain")));

    // Through a real pass: the exit is silent, any other exception is reported.
    bool exit = true;
    // The body reads the flag by reference, so the same behaviour throws the exit in the first
    // repaint and an ordinary exception in the second.
    world.AddGUIBehaviour("Thrower", [&] {
        if (exit)
            Script::Throw(Script::NewException<ExitGUIException>(""));
        Script::ThrowNew<System::ArgumentException>("broken");
    });
    {
        LogCapture log;
        world.Repaint();
        EXPECT_EQ(log.Count(), 0u);
    }
    exit = false;
    LogCapture log;
    world.Repaint();
    EXPECT_NE(log.Count(), 0u);
}

TEST(GUIPass, GUICallsNeedAnOnGUIPassWhichSeesTheOneMasterEvent)
{
    GUIWorld world;
    // No pass is running at this point, so the check has to raise. The same call from within the
    // body must return normally.
    EXPECT_EQ(GUIPassRaised(&ZanthEngine::GUIPass::CheckOnGUI), "You can only call GUI functions from inside OnGUI.");
    std::vector<ZanthEngine::Event*> seen;
    std::vector<int32_t> types;
    // Starts with a text that the check does not produce, so a body that never ran cannot pass for
    // one that raised nothing.
    std::string inside = "not run";
    world.AddGUIBehaviour("Watcher", [&] {
        inside = GUIPassRaised(&ZanthEngine::GUIPass::CheckOnGUI);
        seen.push_back(ZanthEngine::Event::get_current());
        // The type is copied in each pass because the event is one shared object whose contents
        // change; the stored pointers are all the same and could not tell the passes apart later.
        types.push_back(ZanthEngine::Event::get_current()->get_rawType());
    });
    world.Queue(GUIWorld::Event(kEventMouseDown, 5, 5));
    world.ProcessEvents();
    world.Repaint();
    EXPECT_EQ(inside, "");
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen.front(), seen.back());
    EXPECT_EQ(seen.front(), ZanthEngine::Event::s_MasterEvent);
    EXPECT_EQ(types.back(), kEventRepaint);
    // Searched for instead of expected first, since a layout pass may come before the mouse
    // event's own pass.
    EXPECT_NE(std::find(types.begin(), types.end(), kEventMouseDown), types.end());
}

TEST(GUIPass, ControlsKeepTheirIdsFromPassToPass)
{
    GUIWorld world;
    using ZanthEngine::GUIUtility;
    std::vector<std::vector<int32_t>> passes;
    world.AddGUIBehaviour("Ids", [&] {
        const ZanthEngine::Rect where(0, 0, 10, 10);
        // The first and third calls pass the same arguments and still have to give different IDs
        // within one pass, while the whole triple repeats in the next. The call order is thus part
        // of a control's identity.
        passes.push_back({GUIUtility::GetControlID(7, 1), GUIUtility::GetControlID(2, where),
                          GUIUtility::GetControlID(7, 1)});
    });
    world.Repaint();
    world.Repaint();
    ASSERT_GE(passes.size(), 2u);
    EXPECT_EQ(passes.front(), passes.back());
    EXPECT_NE(passes.front()[0], passes.front()[2]);
    GUIUtility::set_hotControl(passes.front()[1]);
    EXPECT_EQ(GUIUtility::get_hotControl(), passes.front()[1]);
    // Lets go of the control again, so no ID stays hot after the test.
    GUIUtility::set_hotControl(0);
}

namespace
{
ZanthEngine::Event* GUIPassEvent(int32_t type, float x, float y, uint16_t keyCode = 0)
{
    ZanthEngine::Event* event = Script::New<ZanthEngine::Event>();
    event->Ctor();
    // Writes straight into the native event behind the script object, so the constructor has to
    // run first to provide it. The fields not set here keep what the constructor gave them.
    InputEvent& native = *static_cast<InputEvent*>(event->m_Ptr);
    native.type = type;
    native.mousePosition[0] = x;
    native.mousePosition[1] = y;
    native.keyCode = keyCode;
    return event;
}
} // namespace

TEST(GUIPass, EventsFilterForTheGUIAndTheHotControlAndCompareByKind)
{
    GUIWorld world;
    ZanthEngine::Event* fresh = GUIPassEvent(kEventIgnore, 0, 0);
    EXPECT_EQ(fresh->get_rawType(), kEventIgnore);
    EXPECT_EQ(fresh->get_mousePosition().x, 0);
    EXPECT_EQ(fresh->get_modifiers(), 0);
    EXPECT_EQ(fresh->get_keyCode(), 0);
    EXPECT_EQ(std::string(Script::ToUTF8(fresh->get_commandName()).c_str()), "");
    // With nothing queued PopEvent answers false and must leave the event it was given unchanged,
    // as the next check shows.
    EXPECT_FALSE(ZanthEngine::Event::PopEvent(fresh)) << "an empty queue";
    EXPECT_EQ(fresh->get_rawType(), kEventIgnore);

    // One question to GetTypeForControl: the state it is asked in, the control that is hot, the
    // control asking, and the type it should be told.
    struct Filter
    {
        bool enabled;
        int32_t type;
        int32_t hot;
        int32_t asked;
        float x; // the clip is the 100-wide test rectangle
        int32_t expected;
    };
    // A disabled GUI hides the mouse press but not the repaint. At x 500, outside the clip,
    // releasing the button reaches hot control 5 but not 6, and a press with nothing hot is
    // ignored. The key press reaches control 6 although 5 is hot.
    const Filter filters[] = {
        {false, kEventMouseDown, 0, 1, 10, kEventIgnore}, {false, kEventRepaint, 0, 1, 10, kEventRepaint},
        {true, kEventMouseUp, 5, 5, 500, kEventMouseUp},  {true, kEventMouseUp, 5, 6, 500, kEventIgnore},
        {true, kEventMouseDown, 0, 6, 500, kEventIgnore}, {true, kEventKeyDown, 5, 6, 10, kEventKeyDown},
    };
    std::vector<std::string> failures;
    const Filter* current = nullptr;
    world.AddGUIBehaviour(
        "Filters",
        [&] {
            ZanthEngine::Event* event = ZanthEngine::Event::get_current();
            // Passes of another type, such as a layout pass, are skipped, so each row is judged
            // only against its own event.
            if (current == nullptr || event->get_rawType() != current->type)
                return;
            GUIState& state = GetGUIState();
            // The pushed clip, the enabled flag and the hot control are shared GUI state, so they
            // are put back at the end of the body and the pop matches this push.
            state.clip.Push(state.GetEvent(), Rectf(0, 0, 100, 100), Vector2f(0, 0), Vector2f(0, 0), false);
            state.enabled = current->enabled;
            ZanthEngine::GUIUtility::set_hotControl(current->hot);
            const int32_t got = event->GetTypeForControl(current->asked);
            // The filtered type is only an answer: the raw type of the event must still be the
            // same afterwards.
            if (got != current->expected || event->get_rawType() != current->type)
                failures.push_back(std::to_string(current->type) + " for " + std::to_string(current->asked) +
                                   " gave " + std::to_string(got));
            state.enabled = true;
            ZanthEngine::GUIUtility::set_hotControl(0);
            state.clip.Pop(state.GetEvent());
        },
        false);
    for (const Filter& f : filters)
    {
        current = &f;
        // A repaint has its own entry in the test world, while the other types travel through the
        // event queue.
        if (f.type == kEventRepaint)
            world.Repaint();
        else
        {
            world.Queue(GUIWorld::Event(f.type, f.x, 10));
            world.ProcessEvents();
        }
    }
    EXPECT_TRUE(failures.empty()) << (failures.empty() ? "" : failures.front());

    ZanthEngine::Event* used = GUIPassEvent(kEventKeyDown, 0, 0, 32);
    used->Use();
    EXPECT_EQ(used->get_rawType(), kEventUsed);
    EXPECT_EQ(used->get_type(), kEventUsed);

    ZanthEngine::Event* keyA = GUIPassEvent(kEventKeyDown, 1, 2, 97);
    ZanthEngine::Event* keyB = GUIPassEvent(kEventKeyDown, 50, 60, 97);
    // Key events compare by key and not by mouse position, so 97 at two places is equal and 97 and
    // 98 are not. Equal events also need equal hash codes to work as keys in a hash table.
    EXPECT_TRUE(keyA->Equals(keyB));
    EXPECT_EQ(keyA->GetHashCode(), keyB->GetHashCode());
    EXPECT_FALSE(keyA->Equals(GUIPassEvent(kEventKeyDown, 1, 2, 98)));
    ZanthEngine::Event* repaint = GUIPassEvent(kEventRepaint, 0, 0);
    // Two separate repaint events differ even with the same contents; such an event equals only
    // itself.
    EXPECT_FALSE(repaint->Equals(GUIPassEvent(kEventRepaint, 0, 0)));
    EXPECT_TRUE(repaint->Equals(repaint));
    EXPECT_EQ(std::string(Script::ToUTF8(repaint->ToString()).c_str()), "Repaint");
}

TEST(GUIPass, StateObjectsAndScratchContentsAreSharedByIdAndByCall)
{
    GUIWorld world;
    using ZanthEngine::GUIUtility;
    System::Type* a = Script::TypeOf<ZanthEngine::SliderState>();
    System::Type* b = Script::TypeOf<ZanthEngine::ScrollViewState>();
    System::Object* first = GUIUtility::GetStateObject(a, 7);
    EXPECT_EQ(GUIUtility::GetStateObject(a, 7), first);
    System::Object* other = GUIUtility::GetStateObject(b, 7);
    EXPECT_EQ(other->klass, Script::ClassFromType(b));
    // An ID holds one state object at a time. Asking for the second type under 7 discarded the
    // first, so asking for the first type again creates a new one.
    System::Object* again = GUIUtility::GetStateObject(a, 7);
    EXPECT_NE(again, first) << "a state of another kind replaced it";

    ZanthEngine::GUIContent* one = ZanthEngine::GUIContent::Temp(Script::NewString("one"));
    ZanthEngine::GUIContent* two = ZanthEngine::GUIContent::Temp(Script::NewString("two"));
    // Both calls return the same object, so the second overwrites the first caller's text and one
    // now reads "two". Clearing the cache leaves a null text, not an empty string.
    EXPECT_EQ(one, two);
    EXPECT_EQ(std::string(Script::ToUTF8(one->get_text()).c_str()), "two");
    ZanthEngine::GUIContent::ClearStaticCache();
    EXPECT_EQ(one->get_text(), nullptr);
}
