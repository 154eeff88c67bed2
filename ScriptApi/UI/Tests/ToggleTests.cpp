/*
 * Drives three toggles in one group through simulated touches and direct calls, and checks which
 * are on, what their listeners heard and how the check graphic fades. The listeners write to a
 * shared script log under the toggle's name, so comparing the log proves both the values and the
 * order in which they were raised. Where values are set directly and the log is then read, it is
 * cleared first; after a click, the lines returned by the release frame are compared instead.
 * Touch positions depend on the layout made in SetUp.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Testing/ScriptTestEnvironment.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/Graphic.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"

namespace
{
namespace UI = ZanthEngine::UI;
namespace ES = ZanthEngine::EventSystems;
using Log = std::vector<std::string>;

struct ToggleFixture : UITests::WidgetFixture
{
    UI::ToggleGroup* group = nullptr;
    std::vector<UI::Toggle*> toggles;

    // Toggles a, b, c side by side (a at screen x 48, b at 128, c at 208), the first on, in one group.
    void SetUp() override
    {
        WidgetFixture::SetUp();
        group = Add<UI::ToggleGroup>(Made("group"));
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i)
        {
            UITests::PlainGraphic* back = Element(names[i], -80.0f + 80 * i, 0, 60, 40);
            UITests::PlainGraphic* check = Element("check", 0, 0, 20, 20, back->get_gameObject());
            auto* toggle = Add<UI::Toggle>(back->get_gameObject());
            toggle->graphic = check;
            // The value is set before the group and the listener. A toggle thus joins with its
            // final starting value, the group never holds two that are on, and no listener hears
            // the first value.
            toggle->set_isOn(i == 0);
            toggle->set_group(group);
            toggle->onValueChanged->AddListener(
                ZanthEngine::Events::MakeAction<ZanthEngine::Events::ZanthActionBool>(Listener(names[i]), "OnBool"));
            toggles.push_back(toggle);
        }
        ScriptLog().clear();
    }
    Log Click(int index)
    {
        // Click(1) touches at 48 + 80 = 128, the middle of b. Press and release are separate
        // frames at the same point, and what the press frame returns is dropped.
        const float x = 48.0f + 80 * index;
        Frame({At(0, kTouchBegan, x, 64)});
        return Frame({At(0, kTouchEnded, x, 64)});
    }
    std::string States() const
    {
        std::string s;
        for (UI::Toggle* t : toggles)
            s += t->get_isOn() ? '1' : '0';
        return s;
    }
};

TEST_F(ToggleFixture, AGroupKeepsOneOnUnlessSwitchOffIsAllowed)
{
    EXPECT_EQ(States(), "100");
    // The others go off, each telling its listeners, before the clicked one reports on.
    EXPECT_EQ(Click(1), (Log{"a:bool 0", "b:bool 1"}));
    EXPECT_EQ(States(), "010");
    // The only one on refuses to go off, and still reports true.
    EXPECT_EQ(Click(1), (Log{"b:bool 1"}));
    EXPECT_EQ(States(), "010");

    group->set_allowSwitchOff(true);
    EXPECT_EQ(Click(1), (Log{"b:bool 0"}));
    EXPECT_FALSE(group->AnyTogglesOn());

    group->set_allowSwitchOff(false);
    ScriptLog().clear();
    // All three are off after the click above, so c comes on alone, and the second, identical call
    // must add no line.
    toggles[2]->set_isOn(true);
    toggles[2]->set_isOn(true);
    EXPECT_EQ(ScriptLog(), (Log{"c:bool 1"})) << "the same value raises nothing";
    ScriptLog().clear();
    group->SetAllTogglesOff();
    EXPECT_EQ(States(), "000");
    EXPECT_EQ(ScriptLog(), (Log{"c:bool 0"}));
    EXPECT_FALSE(group->get_allowSwitchOff()) << "restored after switching all off";
}

TEST_F(ToggleFixture, ActiveTogglesAreReadAsTheSequenceIsWalked)
{
    // At this point a is on. Turning c on switches a off before the first MoveNext, so a list
    // taken here would hold a, while the lazy walk finds c alone.
    Script::Generator active = group->ActiveToggles();
    toggles[2]->set_isOn(true); // after the sequence was made
    std::vector<System::Object*> seen;
    auto* enumerator = static_cast<System::Collections::IEnumerator*>(active);
    while (enumerator->MoveNext())
        seen.push_back(enumerator->get_Current());
    EXPECT_EQ(seen, (std::vector<System::Object*>{toggles[2]}));
}

TEST_F(ToggleFixture, DisabledMembersLeaveTheGroupAndUnknownTogglesAreRefused)
{
    toggles[0]->set_enabled(false);
    EXPECT_EQ(group->m_Toggles->get_Count(), 2);
    EXPECT_EQ(toggles[0]->get_group(), group) << "still its group by reference";
    // With a gone from the member list, b finds no other member to switch off, and two toggles are
    // on at once.
    toggles[1]->set_isOn(true);
    EXPECT_TRUE(toggles[0]->get_isOn()) << "a disabled toggle is never switched by its group";

    std::string thrown;
    try
    {
        // a still refers to this group but is no longer in m_Toggles; the group goes by that list
        // and throws before it switches b off.
        group->NotifyToggleOn(toggles[0]);
    }
    catch (System::Exception* e)
    {
        thrown = e->GetClass()->name;
    }
    EXPECT_EQ(thrown, "ArgumentException");
    EXPECT_EQ(States(), "110") << "no member changed";
}

TEST_F(ToggleFixture, TheCheckGraphicFadesWithTheValue)
{
    UI::Graphic* check = toggles[1]->graphic;
    EXPECT_FLOAT_EQ(DrawnColor(check).a, 0) << "off at once when enabled";
    // The click takes two frames, so the fade is still under way at the first check. Five more
    // frames of 0.02 add 0.1, enough to finish it.
    clockStep = 0.02;
    Click(1);
    EXPECT_LT(DrawnColor(check).a, 1) << "fading in";
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_FLOAT_EQ(DrawnColor(check).a, 1);
    toggles[1]->toggleTransition = UI::Toggle::ToggleNone;
    toggles[0]->toggleTransition = UI::Toggle::ToggleNone;
    toggles[0]->set_isOn(true);
    EXPECT_FLOAT_EQ(DrawnColor(toggles[0]->graphic).a, 1) << "no transition: at once";

    // A right-button click and a click on a non-interactable toggle do nothing.
    auto* right = ES::PointerEventData::New(system);
    right->button = ES::kButtonRight;
    ES::ExecuteEvents::Execute(toggles[2]->get_gameObject(), right, ES::ExecuteEvents::pointerClickHandler);
    toggles[2]->set_interactable(false);
    ES::ExecuteEvents::Execute(toggles[2]->get_gameObject(), system->get_baseEventDataCache(),
                               ES::ExecuteEvents::submitHandler);
    // One check covers both events: c was off, and the group refuses to switch off its last
    // toggle, so if either event had got through, c would be on here.
    EXPECT_FALSE(toggles[2]->get_isOn());
}
} // namespace
