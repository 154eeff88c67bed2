/*
 * Forwards what the maze's actions ask for to whichever screen is running. The object holds no
 * state: a solve or replay call looks up the current controller afresh, so it follows a change of
 * screen without being told. With no such controller a command does nothing and a query answers
 * null or 0. The remaining calls pass through to the scene's play modes or the player's record,
 * whichever screen is open.
 */
#include "Game/Corlith/PlayModes/PlayScreenModes.h"

#include "Game/Corlith/Maze/Actions/ActionResolver.h"
#include "Game/Corlith/Maze/Actions/ScenePlayModes.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/PlayModes/ReplayLogic.h"
#include "Game/Corlith/PlayModes/SolveLogic.h"
#include "Game/Corlith/Services/PlayerRecord.h"

namespace Corlith
{
namespace
{
class PlayScreenModes : public IPlayModes
{
public:
    Item* SolveHero() override
    {
        SolveLogic* solve = SolveLogic::Current();
        // The controller can outlive its hero, so the hero is checked too; callers get null for a
        // destroyed one, never a stale pointer.
        return solve != nullptr && Alive(solve->hero) ? solve->hero : nullptr;
    }
    void SolveWin() override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->Win();
    }
    void SolveLose() override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->Lose();
    }
    void ShowText(const std::string& text, const DictPtr& textParams, float fadeSpeed, float delay) override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->ShowText(text, textParams, fadeSpeed, delay);
    }
    void HideText() override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->HideText();
    }
    void HeroWalkCheck() override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->HeroWalkCheck();
    }
    void AddPrizeGained(const std::string& itemType) override
    {
        // PrizesGained is appended to without a check for duplicates, so a type gained twice is
        // listed twice.
        if (SolveLogic* solve = SolveLogic::Current())
            solve->PrizesGained().push_back(itemType);
    }
    int32_t MoneyGained() override
    {
        SolveLogic* solve = SolveLogic::Current();
        // With no solve screen the answer is 0, the same as for a solve that has gained nothing;
        // callers can't tell the two apart.
        return solve != nullptr ? solve->moneyGained : 0;
    }
    void SetMoneyGained(int32_t money) override
    {
        // Replaces the total and doesn't add to it: to give 5 coins, a caller reads MoneyGained
        // and sets that plus 5.
        if (SolveLogic* solve = SolveLogic::Current())
            solve->moneyGained = money;
    }
    void SetButtonsDisabled(bool disabled) override
    {
        if (SolveLogic* solve = SolveLogic::Current())
            solve->buttonsDisabled = disabled;
    }

    Item* ReplayHero() override
    {
        ReplayLogic* replay = ReplayLogic::Current();
        // The same rule as for SolveHero: null when there is no replay screen or its hero is gone.
        return replay != nullptr && Alive(replay->hero) ? replay->hero : nullptr;
    }
    void ReplayWin() override
    {
        if (ReplayLogic* replay = ReplayLogic::Current())
            replay->Win();
    }
    void ReplayLose() override
    {
        if (ReplayLogic* replay = ReplayLogic::Current())
            replay->Lose();
    }
    void Speak(const std::string& text) override
    {
        if (ReplayLogic* replay = ReplayLogic::Current())
            replay->Speak(text);
    }
    void EndSpeak() override
    {
        if (ReplayLogic* replay = ReplayLogic::Current())
            replay->EndSpeak();
    }

    float LevelTime() override { return GetScenePlayModes().LevelTime(); }
    std::vector<DictPtr> CurrentMissions() override { return GetScenePlayModes().CurrentMissions(); }
    // Goes straight to the player's record and not through the scene's modes as its neighbours do;
    // missionNumber is the mission's index in the current list, as ReplayLogic::End passes it.
    void MissionCompleted(int32_t missionNumber) override { PlayerRecord::MissionCompleted(missionNumber); }
    void MultiButtonDialog(const std::string& title, const std::vector<std::string>& buttons,
                           std::function<void(int32_t)> completion) override
    {
        // The completion was taken by value, so it is moved on and must not be used here
        // afterwards.
        GetScenePlayModes().MultiButtonDialog(title, buttons, std::move(completion));
    }
    void InputDialog(const std::string& title, const std::string& message, int32_t characterLimit,
                     std::function<void(const std::string&)> completion) override
    {
        GetScenePlayModes().InputDialog(title, message, characterLimit, std::move(completion));
    }
};

// One shared instance for the whole program; as it has no fields, callers have nothing to reset
// between screens.
PlayScreenModes s_playScreenModes;
} // namespace

IPlayModes& GetPlayScreenModes() { return s_playScreenModes; }
} // namespace Corlith
