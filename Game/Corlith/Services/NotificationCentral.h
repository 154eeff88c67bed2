#pragma once

// The inbox bar at the bottom of the menu screens: a tab with an unread badge that slides up into a
// table of message cells, each with an optional action (reply, follow back, watch a replay, play a
// maze). It loads the newest messages from the backend, counts those newer than the last opening, and
// credits rating missions from the replays it is told about.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct RectTransform;
struct CanvasGroup;
namespace UI
{
struct ScrollRect;
struct Image;
} // namespace UI
} // namespace ZanthEngine
namespace GlyphKit
{
struct GlyphTextUI;
}

namespace Corlith
{
struct Table;
struct IndexedButton;
struct RectTransformDynamics;

constexpr const char* kInboxReadTimePreference = "inboxReadTime";
constexpr const char* kStartPlaySound = "startPlay";
constexpr int32_t kInboxEntryCount = 10;
// The most lines a message's cell grows by to show the whole of its text (the longest the server keeps).
constexpr int32_t kInboxMessageLines = 8;

// The bar's layout, which its slides follow: the tab over the list of cells. The list's view holds the
// tallest cell a message makes (its own height and the lines it grows by) with the padding above and
// below it, so every message is read whole; closed, only the tab shows.
namespace InboxLayout
{
inline constexpr float kTabHeight = 44;
inline constexpr float kCellHeight = 140;
inline constexpr float kMessageTextSize = 24;
inline constexpr float kCellPadding = 8;
inline constexpr float kListHeight =
    kCellHeight + float(kInboxMessageLines) * kMessageTextSize * kGrownLineHeight + 2 * kCellPadding;
inline constexpr float kBarHeight = kTabHeight + kListHeight;
} // namespace InboxLayout

namespace InboxTexts
{
constexpr const char* kUnreadSuffix = " new";
constexpr const char* kReplyPrompt = "Your answer to ";
constexpr const char* kLoading = "Loading...";
constexpr const char* kErrorTitle = "Oops";
constexpr const char* kErrorMessage = "Corlith could not reach its server. Try again in a moment.";
constexpr const char* kErrorButton = "OK";
constexpr const char* kFollowNoticeTitle = "Following";
constexpr const char* kFollowNoticeMessage = "You follow this player now.";
constexpr const char* kFollowedTitle = "Following";
constexpr const char* kFollowedMessage = "You already follow this player.";
constexpr const char* kFollowedButton = "Great";
constexpr const char* kUpdateTitle = "Update needed";
constexpr const char* kUpdateMessage = "This maze was made with a newer Corlith. Update the game to open it.";
constexpr const char* kMissingTitle = "Maze missing";
constexpr const char* kMissingReplayMessage = "The maze of this replay is gone.";
constexpr const char* kMissingMazeMessage = "This maze is gone.";
constexpr const char* kMissingMazeButton = "Oh well";
constexpr const char* kSentTitle = "Sent";
constexpr const char* kSentMessage = "Your answer is on its way.";
// A message's button says what it does, in the player's words, never the action's key.
constexpr const char* kReplyCaption = "Reply";
constexpr const char* kFollowBackCaption = "Follow back";
constexpr const char* kWatchReplayCaption = "Watch replay";
constexpr const char* kPlayMazeCaption = "Play maze";
} // namespace InboxTexts

// The caption of a message's button for its action; null for an action the inbox has no step for.
const char* InboxActionCaption(const std::string& buttonAction);

// The inbox's cells, by the resource path their prefab stands under.
namespace InboxParts
{
inline constexpr const char* kLoadingCell = "LoadingCell";
inline constexpr const char* kMessageCell = "MessageCell";
// The count of unread messages on the bar.
inline constexpr const char* kBadge = "InboxBadge";
} // namespace InboxParts

struct NotificationCell : ZanthEngine::ScriptBehaviour
{
    IndexedButton* button;
    GlyphKit::GlyphTextUI* titleText;
    GlyphKit::GlyphTextUI* dateText;
    GlyphKit::GlyphTextUI* messageText;
    GlyphKit::GlyphTextUI* buttonText;
    ZanthEngine::UI::Image* buttonImage;
    void Start() {}
    void Update() {}
    ZANTH_MANAGED_CLASS(NotificationCell);
};

struct NotificationCentral : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::UI::ScrollRect* scrollRect;
    Table* table;
    ZanthEngine::GameObject* loadingCellPrefab;
    ZanthEngine::GameObject* messageCellPrefab;
    GlyphKit::GlyphTextUI* unreadLabel;
    RectTransformDynamics* badge;
    float hideDuration;
    float showDuration;
    bool hidden;
    bool oldHidden;
    int32_t currentIndex;
    ZanthEngine::RectTransform* rectTransform;
    ZanthEngine::Vector2 offscreenPosition;
    ZanthEngine::Vector2 hiddenPosition;
    ZanthEngine::Vector2 shownPosition;
    ZanthEngine::Vector2 startPosition;
    float hideTime;
    float showTime;
    bool hiding;
    bool showing;
    bool appearing;
    ZanthEngine::CanvasGroup* canvasGroup;
    // the load whose answer counts; the message dictionaries live beside the bar (Messages)
    int32_t loadToken;

    void Ctor();
    void Start();
    void OnDestroy();
    void Update();
    void Refresh();
    void Appear();
    void BarButton();
    void IndexedButton(System::String* type, int32_t index);
    void ReplyCompletion(System::String* input);
    Script::Generator LoadMessages(float delay);
    void AddCells(const std::vector<DictPtr>& newMessages);
    // Rating missions met by a replay's maze (the answer of GetReplayMaze).
    static void CreditRatingMissions(const GSDict& maze);
    // The messages of the last load (entry i belongs to cell i); empty for a bar that is gone.
    const std::vector<DictPtr>& Messages() const;
    ZANTH_MANAGED_CLASS(NotificationCentral);

private:
    void Show();
    void Hide();
    void Slide(float& time, float duration, ZanthEngine::Vector2 target, bool& running);
    void Answered(int32_t token, bool failed, std::vector<DictPtr> loaded);
};

void RegisterNotificationCentralClasses(Script::Image* image);
} // namespace Corlith
