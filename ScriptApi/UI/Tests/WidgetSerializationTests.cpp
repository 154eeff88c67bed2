// The widgets' settings written by the engine's field writer and read back into fresh widgets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ScriptBehaviours/ScriptFieldSerialization.h"
#include "Runtime/Serialize/BlockMemoryCacheWriter.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/UI/InputField.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/UI/Tests/WidgetFixture.h"

namespace
{
namespace UI = ZanthEngine::UI;
using ZanthEngine::Color;
using ZanthEngine::Vector2;

// Runs the engine's binary writer over the instance's script fields and returns the result as one
// contiguous buffer, ready for ReadFields.
std::vector<uint8_t> WrittenFields(System::Object* instance)
{
    BlockMemoryCacheWriter sink(kMemTempAlloc);
    BinaryWriteTransfer transfer;
    transfer.SetCacheWriter(sink);
    TransferScriptInstanceWrite(transfer, instance, instance->klass, nullptr);
    // Has to come before the length is asked for, so that data still held by the writer is
    // counted.
    transfer.CompleteWriting();
    std::vector<uint8_t> bytes(sink.GetFileLength());
    // The sink stores its data in separate blocks of kBlockSize; reading through the block reader
    // joins them into the vector, which outlives the sink.
    MemoryCacherReadBlocks(sink.GetBlocks(), bytes.size(), BlockMemoryCacheWriter::kBlockSize)
        .Read(bytes.data(), 0, bytes.size());
    return bytes;
}

// Takes the bytes by value because it pads them. They must come from an instance of the same
// class, as the fields are read using this instance's class.
void ReadFields(System::Object* instance, std::vector<uint8_t> bytes)
{
    bytes.resize(bytes.size() + 4); // the reader looks one word ahead
    // Taken after the resize, which may move the buffer and leave an earlier pointer stale.
    uint8_t* blocks[1] = {bytes.data()};
    // The block size is larger than the buffer, so all offsets fall in the single block. For 100
    // bytes of data the padded size is 104 and the block size 120.
    MemoryCacherReadBlocks cacher(blocks, bytes.size(), bytes.size() + 16);
    BinaryReadTransfer transfer;
    // The readable range ends at the original length; the four padding bytes are not part of the
    // data.
    transfer.GetCachedReader().InitRead(cacher, 0, bytes.size() - 4);
    TransferScriptInstanceRead(transfer, instance, instance->klass, nullptr);
    transfer.GetCachedReader().EndReadGetPosition();
}

struct WidgetStorageFixture : UITests::WidgetFixture
{
    // A copy of the widget made by writing its fields and reading them into a new one.
    template<class W>
    W* StoredCopy(W* original)
    {
        // The new widget sits on a bare 10 x 10 rect made through the fixture, so TearDown removes
        // it too. It starts with default settings, which the read then overwrites.
        W* copy = Add<W>(Rect("copy", 0, 0, 10, 10)->get_gameObject());
        // References are stored as links to objects, so the copy points at the same fill rect,
        // group or scroll bar as the original, not at duplicates.
        ReadFields(copy, WrittenFields(original));
        return copy;
    }
};

// Changes settings on each widget, copies it through StoredCopy and checks the copy. A setting
// that was not stored would show up as the fresh widget's default, as the asterisk character does
// near the end.
TEST_F(WidgetStorageFixture, EveryWidgetKeepsItsSettings)
{
    // A slider with the selectable's settings changed everywhere.
    ZanthEngine::GameObject* sliderObject = Element("slider", 0, 0, 100, 20)->get_gameObject();
    ZanthEngine::RectTransform* fill = Rect("fill", 0, 0, 0, 0, sliderObject);
    auto* slider = Add<UI::Slider>(sliderObject);
    auto* other = Add<UI::Button>(Element("other", 0, 40, 20, 20)->get_gameObject());
    slider->set_fillRect(fill);
    slider->set_direction(UI::TopToBottom);
    // The range is set before the value, so that 2 already lies within -5 to 5 when it is
    // assigned. Being whole, it also fits wholeNumbers.
    slider->set_minValue(-5);
    slider->set_maxValue(5);
    slider->set_wholeNumbers(true);
    slider->set_value(2);
    // The settings are edited in a local copy and take effect when handed back through
    // set_navigation; the colours below work the same way.
    UI::Navigation navigation = slider->get_navigation();
    navigation.m_Mode = UI::Navigation::Explicit;
    navigation.m_SelectOnUp = other;
    slider->set_navigation(navigation);
    UI::ColorBlock colors = slider->get_colors();
    colors.m_PressedColor = Color(0.25f, 0.5f, 0.75f, 1);
    colors.m_FadeDuration = 0.3f;
    slider->set_colors(colors);
    slider->set_transition(UI::Selectable::SpriteSwap);
    slider->set_interactable(false);
    UI::Slider* sliderCopy = StoredCopy(slider);
    EXPECT_EQ(sliderCopy->get_fillRect(), fill);
    EXPECT_EQ(sliderCopy->get_direction(), UI::TopToBottom);
    EXPECT_FLOAT_EQ(sliderCopy->get_minValue(), -5);
    EXPECT_FLOAT_EQ(sliderCopy->get_maxValue(), 5);
    EXPECT_TRUE(sliderCopy->get_wholeNumbers());
    EXPECT_FLOAT_EQ(sliderCopy->get_value(), 2);
    EXPECT_EQ(sliderCopy->get_navigation().m_Mode, UI::Navigation::Explicit);
    // A reference inside a nested struct also has to come back as the very same button.
    EXPECT_EQ(sliderCopy->get_navigation().m_SelectOnUp, other);
    EXPECT_EQ(sliderCopy->get_colors().m_PressedColor, colors.m_PressedColor);
    EXPECT_FLOAT_EQ(sliderCopy->get_colors().m_FadeDuration, 0.3f);
    EXPECT_EQ(sliderCopy->get_transition(), UI::Selectable::SpriteSwap);
    EXPECT_FALSE(sliderCopy->get_interactable());
    // The test sets no trigger name, so this checks that the default string inside the nested
    // triggers object survives.
    EXPECT_EQ(Script::ToUTF8(sliderCopy->get_animationTriggers()->get_pressedTrigger()), "Pressed");

    // A toggle in a group, a scroll bar and a scroll view bound to it.
    auto* group = Add<UI::ToggleGroup>(Made("group"));
    group->set_allowSwitchOff(true);
    auto* toggle = Add<UI::Toggle>(Element("toggle", 0, 0, 20, 20)->get_gameObject());
    toggle->set_group(group);
    toggle->set_isOn(true);
    toggle->toggleTransition = UI::Toggle::ToggleNone;
    UI::Toggle* toggleCopy = StoredCopy(toggle);
    // Reads the members directly, so the check sees what was loaded, without going through
    // accessors.
    EXPECT_EQ(toggleCopy->m_Group, group);
    EXPECT_TRUE(toggleCopy->m_IsOn);
    EXPECT_EQ(toggleCopy->toggleTransition, UI::Toggle::ToggleNone);
    EXPECT_TRUE(StoredCopy(group)->get_allowSwitchOff());

    ZanthEngine::GameObject* barObject = Element("bar", 0, 0, 10, 100)->get_gameObject();
    auto* bar = Add<UI::Scrollbar>(barObject);
    bar->set_size(0.4f);
    // Three steps over 0 to 1 stop at 0, 0.5 and 1, so the 0.5 set next lies on a step and needs
    // no rounding.
    bar->set_numberOfSteps(3);
    bar->set_value(0.5f);
    UI::Scrollbar* barCopy = StoredCopy(bar);
    EXPECT_FLOAT_EQ(barCopy->get_size(), 0.4f);
    EXPECT_EQ(barCopy->get_numberOfSteps(), 3);
    EXPECT_FLOAT_EQ(barCopy->get_value(), 0.5f);

    ZanthEngine::GameObject* viewObject = Element("view", 0, 0, 100, 100)->get_gameObject();
    ZanthEngine::RectTransform* content = Rect("content", 0, 0, 100, 300, viewObject);
    auto* view = Add<UI::ScrollRect>(viewObject);
    view->set_content(content);
    view->set_horizontal(false);
    view->set_movementType(UI::ScrollRect::Clamped);
    view->set_decelerationRate(0.5f);
    // Uses the bar from the block above, so the view's copy is expected to point at that original
    // bar and not at barCopy.
    view->set_verticalScrollbar(bar);
    UI::ScrollRect* viewCopy = StoredCopy(view);
    EXPECT_EQ(viewCopy->get_content(), content);
    EXPECT_FALSE(viewCopy->get_horizontal());
    EXPECT_EQ(viewCopy->get_movementType(), UI::ScrollRect::Clamped);
    EXPECT_FLOAT_EQ(viewCopy->get_decelerationRate(), 0.5f);
    EXPECT_EQ(viewCopy->m_VerticalScrollbar, bar);

    // An input field.
    auto* field = Add<UI::InputField>(Element("field", 0, 0, 100, 20)->get_gameObject());
    // Set before the other options because it also determines the input type: the test expects
    // InputPassword below without having set it.
    field->set_contentType(UI::InputField::Pin);
    field->set_characterLimit(4);
    field->set_asteriskChar(u'#');
    field->set_caretBlinkRate(2);
    // Four digits fit both the Pin type and the limit of 4, so the text is expected back whole.
    field->set_text(Script::NewString("1234"));
    UI::InputField* fieldCopy = StoredCopy(field);
    EXPECT_EQ(fieldCopy->get_contentType(), UI::InputField::Pin);
    EXPECT_EQ(fieldCopy->get_inputType(), UI::InputField::InputPassword);
    EXPECT_EQ(fieldCopy->get_characterLimit(), 4);
    EXPECT_EQ(fieldCopy->get_asteriskChar(), u'*') << "char fields are not stored: the default comes back";
    EXPECT_FLOAT_EQ(fieldCopy->get_caretBlinkRate(), 2);
    EXPECT_EQ(Script::ToUTF8(fieldCopy->get_text()), "1234");
    // Left at its default, so it is compared with the original field instead of a fixed colour.
    EXPECT_EQ(fieldCopy->get_selectionColor(), field->get_selectionColor());
}

// Copies a panel holding a button whose click event has one listener inside the panel and one
// outside. In the copy, the inner target must become the copied listener, while the outer target
// stays the same object.
TEST_F(WidgetStorageFixture, AnInstantiatedButtonCallsTheCopysListenersAndStillTheOutsideOnes)
{
    ZanthEngine::GameObject* panel = Rect("Panel", 0, 0, 100, 100)->get_gameObject();
    // Sits on the panel itself, so it is part of what Instantiate copies; the outside listener is
    // a separate object with no parent.
    UITests::WidgetListener* inside = Add<UITests::WidgetListener>(panel);
    UITests::WidgetListener* outside = Listener("Outside");
    UI::Button* button = Add<UI::Button>(Rect("Ok", 0, 0, 60, 40, panel)->get_gameObject());
    button->get_onClick()->AddPersistentCall(inside, "OnClick", ZanthEngine::Events::kModeVoid);
    button->get_onClick()->AddPersistentCall(outside, "OnClick", ZanthEngine::Events::kModeVoid);

    auto* copy = Script::Cast<ZanthEngine::GameObject>(ZanthEngine::Object::Instantiate(panel));
    ASSERT_NE(copy, nullptr);
    // Instantiate bypasses Made, so the copy is added by hand for TearDown to destroy.
    made.push_back(copy->GetInstanceID());
    // The button is the panel's only child, so it is found at index 0 of the copy.
    auto* copiedButton = copy->get_transform()->GetChild(0)->GetComponent<UI::Button>();
    auto* copiedInside = copy->GetComponent<UITests::WidgetListener>();
    ASSERT_NE(copiedButton, nullptr);
    ASSERT_NE(copiedInside, nullptr);
    // If both buttons shared one event, redirecting the copy's target would change the original as
    // well.
    ASSERT_NE(copiedButton->get_onClick(), button->get_onClick()) << "the copy has an event of its own";
    auto* calls = copiedButton->get_onClick()->m_PersistentCalls->m_Calls;
    ASSERT_EQ(calls->get_Count(), 2);
    // Calls keep the order they were added in: the inside listener first, then the outside one.
    EXPECT_EQ(calls->get_Item(0)->get_target(), copiedInside);
    EXPECT_EQ(calls->get_Item(1)->get_target(), outside);
    EXPECT_EQ(Script::ToUTF8(calls->get_Item(0)->get_methodName()), "OnClick");

    ScriptLog().clear();
    copiedButton->get_onClick()->Invoke();
    // The copy's name carries "(Clone)", which tells its listener apart from the original's in the
    // log.
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"Panel(Clone):click", "Outside:click"}));
    ScriptLog().clear();
    // The original is invoked after the copy to show that copying left its own targets alone:
    // "Panel" is logged here, not "Panel(Clone)".
    button->get_onClick()->Invoke();
    EXPECT_EQ(ScriptLog(), (std::vector<std::string>{"Panel:click", "Outside:click"}));
}
} // namespace
