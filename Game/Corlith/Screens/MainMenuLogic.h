#pragma once

// The main menu: the player's name and title, the begin button (with its link and enjoy questions on
// some launches), the music switch, linking the account to the two social networks (then following
// the linked friends who play) and two staff buttons (player reset, tutorial editing).

#include <cstdint>
#include <string>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct DialogActivity;

// Settings of the game (the support mail and its subject).
constexpr const char* kSupportAddress = "support@corlith.example";
constexpr const char* kFeedbackSubject = "Corlith feedback";
constexpr const char* kTutorialTitle = "Tutorial";
// Seconds a connect request may take.
constexpr int kLinkTimeoutSeconds = 15;

struct MainMenuLogic : ZanthEngine::ScriptBehaviour
{
    DialogActivity* activityDialog;

    void Start();
    void Update() {}
    void OnDestroy();
    Script::Generator ShowUICoroutine();
    void HideUI();

    void BeginButton();
    void MusicButton();
    void FacebookButton();
    void TwitterButton();
    void ResetPlayerButton();
    void EditTutorialButton();

    // Dialog answers: 1 yes, 0 no.
    void LinkQuestionCompletion(int32_t index);
    void EnjoyQuestionCompletion(int32_t index);
    void FeedbackQuestionCompletion(int32_t index);
    void RateQuestionCompletion(int32_t index);
    // The answer to "this account belongs to another player: play as that player?".
    void SwitchPlayerCompletion(int32_t index);

    void LinkGSFB();
    void LinkGSTwitter();

    // The menu now shown, or null (the kits' events and late answers act only on it).
    static MainMenuLogic* current;
    // The player id a link answered with, awaiting the switch question; which network it came from.
    static inline std::string pendingUserId;
    static inline bool pendingFromFacebook = false;

    // The text after `name=` in an OAuth response, up to the next `&` (or the end).
    static std::string OAuthValue(const std::string& response, const std::string& name);

    ZANTH_MANAGED_CLASS(MainMenuLogic);

private:
    void KillActivity();
    void LinkFailed();
    void Linked(bool facebook, const std::string& answeredUserId);
};

void RegisterMainMenuClasses(Script::Image* image);
} // namespace Corlith
