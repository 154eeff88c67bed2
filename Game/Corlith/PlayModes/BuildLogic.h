#pragma once

// The maze editor: the controller of the `Build` scene. A tap builds a wall on an empty cell or blows
// up the top item; items chosen in the build menu are placed with a tap or the place button, after
// their texts and drawings are asked for; the camera glides, drags and zooms; bonus creatures come
// now and then and pay coins when tapped; the maze is saved in the background, on leaving, and before
// a test or publishing solve; three tutorials unlock the controls step by step.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/TouchManager.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Texture2D;
}

namespace Corlith
{
class Maze;
class Tile;
class Item;
struct BuildUI;
struct BuildLogic;
struct BonusRoster;

// The save kinds.
enum class SaveKind : int32_t
{
    Background = 0,
    Quit = 1,
    Test = 2,
    Publish = 3,
};

struct BuildLogic : TouchDelegate
{
    BuildUI* ui;
    bool unsavedChanges;
    bool saving;
    float minBonusTime;
    float maxBonusTime;
    float bonusCountdown;
    System::String* selectedType;
    bool selectedTypeIsFloortile;
    int32_t undergroundersKilled;
    int32_t fliersKilled;
    int32_t buildAndDestroyCount;
    ZanthEngine::Vector2 desiredCameraPosition;

    void Ctor();
    void Start();
    void ResourceLoadingFinished();
    void Update();
    void OnDestroy();

    // ---- gestures ----
    void Tap(ZanthEngine::Vector2 position);
    void Drag(ZanthEngine::Vector2 absolute, ZanthEngine::Vector2 delta);
    void Pinch(float amount);
    void PanCamera(ZanthEngine::Vector2 position);
    void UnsavedChange();
    void MakeBonusCreature();

    // ---- making items ----
    void TryMakeItem();
    void NextInput();
    void UserTextLabelFinish(System::String* input);
    void UserDoodleFinish(ZanthEngine::Texture2D* input);
    void MakeItem();
    void ItemAddButton();

    // ---- saving, testing, publishing ----
    void SaveMaze(int32_t actionWhenFinishedSaving);
    void BackgroundSave();
    void BackgroundSaveWithDelay(float delay);
    void GetScreenshot(bool saveWhenDone, float delay);
    void SaveFromPauseMenuQuit();
    void Test();
    void Publish();
    void Quit();
    void QuitSaveProblemCompletion(int32_t index);
    void TestPublishSaveProblemCompletion();

    // ---- buttons ----
    void PauseButton();
    void AddItemButton();
    void ItemMenuCloseButton();
    void ItemMenuBackButton();

    // ---- tutorials ----
    Script::Generator HideDimmerCoroutine();
    Script::Generator Tutorial1();
    void Tutorial2();
    void Tutorial3();
    void Tutorial4();
    Script::Generator Tutorial4Coroutine();

    // ---- for the build menu and the tests ----
    Maze* GetMaze() const;
    Tile* SelectedTile() const;
    void SetSelectedTile(Tile* tile);
    void SetSelectedType(const std::string& type);
    std::string SelectedType() const;
    Item* PendingParentItem() const;
    // The live bonus creatures (they take themselves off when they leave or die).
    BonusRoster& Bonus();
    // Edits counted since the scene started (a save clears unsavedChanges only when none came after it
    // was serialised).
    int64_t EditCount() const;

    ZANTH_MANAGED_CLASS(BuildLogic);

private:
    struct State;
    State* m_state;
    State& S();
    void MissionCheckAfterKill();
    void AfterTap();
};

void RegisterBuildClasses(Script::Image* image);
} // namespace Corlith
