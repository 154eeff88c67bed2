#pragma once

// The names of the maze selection's parts and cell parts, as its scene and cells make them and its controller finds them.

namespace Corlith::SelectMazeParts
{
inline constexpr const char* kMyMazesTab = "MyMazesTab";
inline constexpr const char* kFriendsTab = "FriendsTab";
inline constexpr const char* kPopularTab = "PopularTab";
inline constexpr const char* kLatestTab = "LatestTab";
inline constexpr const char* kGuideTargetA = "GuideTargetA";
inline constexpr const char* kGuideTargetB = "GuideTargetB";
inline constexpr const char* kGuideTargetC = "GuideTargetC";
inline constexpr const char* kGuideTargetD = "GuideTargetD";
inline constexpr const char* kShowSolvedTick = "ShowSolvedTick";
inline constexpr const char* kShowSolvedButton = "ShowSolvedButton";
inline constexpr const char* kCollectButtonPanel = "CollectButtonPanel";
// The list cells, by the resource path their prefab stands under.
inline constexpr const char* kLoadingCellPrefab = "LoadingCellPrefab";
inline constexpr const char* kUnpublishedMazeCellPrefab = "UnpublishedMazeCellPrefab";
inline constexpr const char* kPublishedMazeCellPrefab = "PublishedMazeCellPrefab";
inline constexpr const char* kLoadMoreCellPrefab = "LoadMoreCellPrefab";
inline constexpr const char* kNewMazeCellPrefab = "NewMazeCellPrefab";
inline constexpr const char* kGetFriendsCellPrefab = "GetFriendsCellPrefab";
inline constexpr const char* kMazeSearchCellPrefab = "MazeSearchCellPrefab";
inline constexpr const char* kNoMazesCellPrefab = "NoMazesCellPrefab";
inline constexpr const char* kNoFriendsCellPrefab = "NoFriendsCellPrefab";
inline constexpr const char* kFriendCellPrefab = "FriendCellPrefab";
} // namespace Corlith::SelectMazeParts
