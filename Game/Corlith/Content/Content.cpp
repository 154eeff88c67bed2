/*
 * Maps scene names and resource paths to the functions that build them, in two constant tables.
 * Setting up the tables builds nothing: a scene or prefab comes into being when a caller takes a
 * row and calls its build pointer. The builders in turn come back here for shared helpers, which
 * make an inactive root and store click calls on buttons. A builder that has no row in its table
 * can't be reached through it.
 */
#include "Game/Corlith/Content/Content.h"

#include "Game/Corlith/Content/GameUIPrefabs.h"
#include "Game/Corlith/Content/ScreenContent.h"
#include "Game/Corlith/Content/ServicePrefabs.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/Screens/CharacterSelectParts.h"
#include "Game/Corlith/Screens/FindFriendsParts.h"
#include "Game/Corlith/Screens/FriendDetailParts.h"
#include "Game/Corlith/Screens/ReplaySelectParts.h"
#include "Game/Corlith/Screens/SelectMazeParts.h"
#include "Game/Corlith/Screens/ViewPrizesParts.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/Button.h"
#include "ScriptApi/ZanthEvents.h"

namespace Corlith
{
namespace Content
{
namespace
{
// An empty scene stands first so the tables are never empty arrays.
void BuildEmptyScene() {}

// Names need to be unique, because FindScene stops at the first match and a later row with the
// same name would never be returned. The startup scene isn't the first row: kStartupScene names
// "Main", which stands fifth.
const SceneSource kScenes[] = {
    {"Empty", &BuildEmptyScene},
    {"Solve", &BuildSolveScene},
    {"Replay", &BuildReplayScene},
    {"Result", &BuildResultScene},
    {"Main", &BuildMainScene},
    {"First", &BuildFirstScene},
    {"Init", &BuildInitScene},
    {"MainMenu", &BuildMainMenuScene},
    {"SpriteTool", &BuildSpriteToolScene},
    {"ReplaySelect", &BuildReplaySelectScene},
    {"SelectMaze", &BuildSelectMazeScene},
    {"Welcome", &BuildWelcomeScene},
    {"CharacterSelect", &BuildCharacterSelectScene},
    {"ViewPrizes", &BuildViewPrizesScene},
    {"FindFriends", &BuildFindFriendsScene},
    {"FriendDetail", &BuildFriendDetailScene},
    {"Build", &BuildBuildScene},
};

// The prefab counterpart of the empty scene: an inactive root with no rect and no behaviours.
ZanthEngine::GameObject* BuildEmptyPrefab()
{
    return NewPrefabRoot("Empty");
}

// The key is the path that a load asks for, not the name of the root object: "Atlases/uiAtlas"
// builds a root called "uiAtlas". Where a key is a shared constant, the loading code can use the
// same one, as the character select scene does with kCharacterCell, so the two can't drift apart.
const PrefabSource kPrefabs[] = {
    {"Empty", &BuildEmptyPrefab},
    {"TipCoinPrefab", &BuildTipCoinPrefab},
    {"TextLabelPrefab", &BuildTextLabelPrefab},
    {"DimmerPanel", &BuildDimmerPanel},
    {"UndimmerPanel", &BuildUndimmerPanel},
    {"Sounds", &BuildSounds},
    {DialogPrefabs::kMessage, &BuildMessageDialog},
    {DialogPrefabs::kYesNo, &BuildYesNoDialog},
    {DialogPrefabs::kButtonList, &BuildButtonListDialog},
    {DialogPrefabs::kButtonListButton, &BuildButtonListButton},
    {DialogPrefabs::kSmallButtonListButton, &BuildSmallButtonListButton},
    {DialogPrefabs::kTextInput, &BuildTextInputDialog},
    {DialogPrefabs::kDrawing, &BuildDrawingDialog},
    {DialogPrefabs::kBusy, &BuildBusyDialog},
    {BannerParts::kMissionCompleteBanner, &BuildMissionCompleteBanner},
    {"Atlases/uiAtlas", &BuildUiAtlas},
    {CharacterSelectParts::kCharacterCell, &BuildCharacterCell},
    {ViewPrizesParts::kItemCellPrefab, &BuildItemCell},
    {FindFriendsParts::kSearchCellPrefab, &BuildSearchCell},
    {FindFriendsParts::kFindFriendsTitleCellPrefab, &BuildFindFriendsTitleCell},
    {FindFriendsParts::kFindFriendsCellPrefab, &BuildFindFriendsCell},
    {FriendDetailParts::kFriendTitleCellPrefab, &BuildFriendTitleCell},
    {FriendDetailParts::kOtherMazeCellPrefab, &BuildOtherMazeCell},
    {DialogPrefabs::kShop, &BuildShopDialog},
    {DialogPrefabs::kMissions, &BuildMissionsDialog},
    {ReplaySelectParts::kReplayTitleCell, &BuildReplayTitleCell},
    {ReplaySelectParts::kReplayCell, &BuildReplayCell},
    {SelectMazeParts::kLoadingCellPrefab, &BuildMazeLoadingCell},
    {SelectMazeParts::kUnpublishedMazeCellPrefab, &BuildUnpublishedMazeCell},
    {SelectMazeParts::kPublishedMazeCellPrefab, &BuildPublishedMazeCell},
    {SelectMazeParts::kLoadMoreCellPrefab, &BuildLoadMoreCell},
    {SelectMazeParts::kNewMazeCellPrefab, &BuildNewMazeCell},
    {SelectMazeParts::kGetFriendsCellPrefab, &BuildGetFriendsCell},
    {SelectMazeParts::kMazeSearchCellPrefab, &BuildMazeSearchCell},
    {SelectMazeParts::kNoMazesCellPrefab, &BuildNoMazesCell},
    {SelectMazeParts::kNoFriendsCellPrefab, &BuildNoFriendsCell},
    {SelectMazeParts::kFriendCellPrefab, &BuildFriendCell},
    {DialogPrefabs::kSageLarge, &BuildSageLarge},
    {DialogPrefabs::kSageSmall, &BuildSageSmall},
    {"MessageInbox", &BuildMessageInbox},
    {InboxParts::kLoadingCell, &BuildLoadingCell},
    {InboxParts::kMessageCell, &BuildMessageCell},
    {BuildPrefabs::kItemCell, &BuildItemMenuCell},
    {BuildPrefabs::kFolderCell, &BuildItemMenuFolderCell},
};
} // namespace

// Both spans look into static arrays, so they stay valid for the whole run and callers own
// nothing.
std::span<const SceneSource> Scenes() { return kScenes; }
std::span<const PrefabSource> Prefabs() { return kPrefabs; }

// A linear search for an exact, case-sensitive match: "Solve" gives the second row, "solve" gives
// null. The pointer leads into the static table and must not be freed, and callers have to check
// for null before they call build.
const SceneSource* FindScene(std::string_view name)
{
    for (const SceneSource& scene : kScenes)
        if (scene.name == name)
            return &scene;
    return nullptr;
}

ZanthEngine::GameObject* NewPrefabRoot(const char* name)
{
    ZanthEngine::GameObject* root = ZanthEngine::GameObject::New(name);
    // This comes before the builder adds its components. On an active object a behaviour would
    // wake as soon as it was added, before the builder had set its fields.
    root->SetActive(false);
    return root;
}

// The method is stored as text, so the compiler doesn't check it. Renaming a method on the target
// means changing the string at the call that wires it as well.
void WireClick(ZanthEngine::UI::Button* button, System::Object* target, const char* method)
{
    ZanthEngine::UI::Button::ButtonClickedEvent* clicked = button->get_onClick();
    clicked->AddPersistentCall(Script::As<ZanthEngine::Object>(target), method, ZanthEngine::Events::kModeVoid);
    // The event works from a prepared list of calls; marking it dirty makes it take in the call
    // just added.
    clicked->DirtyPersistentCalls();
}

// The object must already carry a Button, because the result of GetComponent goes to WireClick
// without a null check. The play button of a maze cell passes the type "play", while the inbox
// message's action button passes none and its type keeps its initial value.
IndexedButton* AddIndexedButton(ZanthEngine::GameObject* button, const char* type)
{
    auto* indexed = button->AddComponent<IndexedButton>();
    if (type != nullptr)
        indexed->type = Script::NewString(type);
    // The indexed button is the target of its own neighbour's click, so both sit on one object and
    // are copied together.
    WireClick(button->GetComponent<ZanthEngine::UI::Button>(), indexed, "OnClick");
    return indexed;
}
} // namespace Content
} // namespace Corlith
