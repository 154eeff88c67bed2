// The solve screen's item buttons, on-maze texts, the hero's speech and the guide's popover.

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// The null test comes first, so op_Implicit is not asked about a null pointer.
bool IsAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

// The typing marker a replay shows while the player was typing.
constexpr const char* kTypingMarker = "...";

// One button's two halves. Either may be null on its own, so callers test each before using it.
struct ButtonSlot
{
    RectTransformDynamics* dynamics;
    ZE::UI::Image* image;
};

// Names are matched exactly, case included. Any other name gives two nulls, which makes ShowButton
// and HideButton do nothing instead of failing.
ButtonSlot SlotOf(SolveLogic& solve, const std::string& position)
{
    if (position == "topRight")
        return {solve.topRightButton, solve.topRightButtonImage};
    if (position == "left")
        return {solve.leftButton, solve.leftButtonImage};
    if (position == "right")
        return {solve.rightButton, solve.rightButtonImage};
    if (position == "top")
        return {solve.topButton, solve.topButtonImage};
    if (position == "bottom")
        return {solve.bottomButton, solve.bottomButtonImage};
    return {nullptr, nullptr};
}

// Text and parameters are taken by value because the coroutine resumes after the references given
// to ShowText may have ended. If several calls are waiting, the one whose delay runs out last
// keeps the screen: a delay of 2 started just before a delay of 1 still replaces the shorter one's
// text.
Script::Generator ShowTextAfter(SolveLogic* solve, std::string text, DictPtr textParams, float fadeSpeed, float delay)
{
    co_yield ZE::WaitForSeconds::New(delay);
    // State is tested after the wait, since it can go away while the delay runs.
    if (solve->state == nullptr)
        co_return;
    // The old label is destroyed before the new one is built, so two texts are not up at once.
    solve->state->textLabel.reset();
    auto label = std::make_unique<TextLabel>();
    label->text = text;
    label->textData = textParams;
    label->fadeSpeed = fadeSpeed;
    label->Start();
    solve->state->textLabel = std::move(label);
}

Script::Generator ShowSageAfter(std::string text, float delay)
{
    co_yield ZE::WaitForSeconds::New(delay);
    Dialogs::SagePopover(&text, nullptr, false, nullptr, nullptr, 1, 0);
}
} // namespace

void SolveLogic::ShowButton(const std::string& position, ZE::Sprite* sprite)
{
    const ButtonSlot slot = SlotOf(*this, position);
    if (IsAlive(slot.dynamics))
        slot.dynamics->hidden = false;
    if (IsAlive(slot.image))
        slot.image->set_sprite(sprite);
}

void SolveLogic::HideButton(const std::string& position)
{
    if (RectTransformDynamics* dynamics = SlotOf(*this, position).dynamics; IsAlive(dynamics))
        dynamics->hidden = true;
}

// The press goes to the item the hero is carrying, which decides what the position means. With no
// live hero or item it is dropped.
void SolveLogic::PressButton(const std::string& position)
{
    if (buttonsDisabled || !Alive(hero) || !Alive(hero->carrying))
        return;
    hero->carrying->DoButtonActions(position);
}

void SolveLogic::ShowText(const std::string& text, const DictPtr& textParams, float fadeSpeed, float delay)
{
    StartCoroutine(ShowTextAfter(this, text, textParams, fadeSpeed, delay));
}

void SolveLogic::HideText()
{
    if (state != nullptr)
        state->textLabel.reset();
}

bool SolveLogic::HasTextLabel() const { return state != nullptr && state->textLabel != nullptr; }

// The action name becomes the key of a one-entry dictionary. Without a recorder the call does
// nothing, so callers need not check for one.
void SolveLogic::Record(const char* action, const GSValue& value)
{
    if (ReplayRecorder* recorder = PlayerRecord::replayRecorder)
    {
        GSDict entry;
        entry.Set(action, value);
        recorder->Action(entry, hero, nullptr);
    }
}

void SolveLogic::SpeechButton()
{
    // Recorded before the dialog opens, so the marker stands in the replay until Speak records the
    // words or an empty value.
    Record("speech", GSValue(kTypingMarker));
    Dialogs::InputDialog("Say something", "What does your hero say?", 80,
                         MakeHandler<TextDialogHandler>(this, "SpeakCompletion", 1), true);
}

// A null input becomes an empty string, which takes Speak's branch for clearing the bubble.
void SolveLogic::SpeakCompletion(System::String* input) { Speak(input ? Script::ToUTF8(input).c_str() : ""); }

void SolveLogic::Speak(const std::string& input)
{
    if (!Alive(hero) || state == nullptr)
        return;
    state->bubbleLabel.reset();
    if (input.empty())
    {
        if (state->bubble)
            state->bubble->SetColor(ColorRGBAf(1, 1, 1, 0));
        // The empty value replaces the typing marker in the replay when the player says nothing.
        Record("speech", GSValue());
        return;
    }
    auto label = std::make_unique<TextLabel>();
    label->item = hero;
    label->text = input;
    label->textData = PlayModes::SpeechTextData();
    label->Start();
    state->bubbleLabel = std::move(label);
    if (state->bubble)
        state->bubble->SetColor(ColorRGBAf(1, 1, 1, 1));
    Record("speech", GSValue(input));
    // Each new speech sets the countdown back to 5, so time already used by an earlier bubble does
    // not shorten this one.
    hideSpeechBubbleCountdown = 5.0f;
    if (maze != nullptr)
        Useful::SendMessageInBackground(maze->userId, "Your hero in \"" + maze->title + "\" heard: \"" + input + "\"",
                                        std::string(GameEvents::kActionReply), "");
}

void SolveLogic::HideSpeechBubble()
{
    // Recorded before the state test, so the replay gets its entry even when there is no state
    // left to clear.
    Record("speech", GSValue());
    if (state == nullptr)
        return;
    state->bubbleLabel.reset();
    if (state->bubble)
        state->bubble->SetColor(ColorRGBAf(1, 1, 1, 0));
}

void SolveLogic::ShowSage(const std::string& text, float delay)
{
    if (state == nullptr || text == state->currentSageText)
        return;
    // Stored before the delay starts, so a repeat of the same text during the wait does not start
    // a second coroutine.
    state->currentSageText = text;
    StartCoroutine(ShowSageAfter(text, delay));
}

void SolveLogic::HideSage()
{
    if (state != nullptr)
        state->currentSageText.clear();
    Dialogs::HideSagePopover();
}
} // namespace Corlith
