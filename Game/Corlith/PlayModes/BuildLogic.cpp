/*
 * Runs the maze building screen: it loads the maze, turns taps into placed or destroyed items,
 * moves the camera, sends out bonus creatures and saves the work. Placing an item goes from Tap or
 * ItemAddButton to TryMakeItem, which collects the texts and drawings the item needs; NextInput
 * asks for them one dialog at a time, and MakeItem creates the item once none is left. Each edit
 * passes through UnsavedChange, whose flag and counter let a save reply tell whether newer edits
 * exist. The working data lives in a native State that saves still under way may outlast, so their
 * replies check a shared flag before using the controller.
 */
#include "Game/Corlith/PlayModes/BuildLogic.h"

#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendResponses.h"
#include "Game/Backend/GSData.h"
#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Maze/Effects/BonusCreatures.h"
#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Game/Corlith/Maze/MazeScene.h"
#include "Game/Corlith/Maze/MazeSerialization.h"
#include "Game/Corlith/PlayModes/BuildUI.h"
#include "Game/Corlith/PlayModes/SolveState.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Usage.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// A non-null pointer is not enough: the object's own conversion to bool is asked as well, so a
// pointer that has outlived its object counts as gone.
bool ObjectAlive(ZE::Object* object) { return object != nullptr && ZE::Object::op_Implicit(object); }

std::string Utf8(System::String* text) { return text == nullptr ? std::string() : std::string(Script::ToUTF8(text).c_str()); }

// The fallback applies only to an absent key; a value of another kind goes through ObjectToInt.
int32_t IntOf(const GSDict& dict, std::string_view key, int32_t missing)
{
    const GSValue* value = dict.Find(key);
    return value == nullptr ? missing : Useful::ObjectToInt(*value);
}

// An absent key and a value that is not text both give an empty string, which the callers here
// read as "not set".
std::string TextOf(const GSDict& dict, std::string_view key)
{
    const GSValue* value = dict.Find(key);
    return value != nullptr && value->IsString() ? value->AsString() : std::string();
}

// The description dictionary under `key` of a state, or null.
DictPtr DescriptionOf(const GSValue& state, std::string_view key)
{
    if (!state.IsDict() || !state.AsDict().dict)
        return nullptr;
    const GSValue* found = state.AsDict().dict->Find(key);
    if (found == nullptr || !found->IsDict())
        return nullptr;
    return found->AsDict().dict;
}

// Of the descriptions, the first with the smallest `index` below the bound.
std::size_t SmallestIndex(const std::vector<DictPtr>& descriptions, int32_t& smallest)
{
    // An empty list leaves the bound in smallest and returns its size, so NextInput can compare
    // both lists without a special case: a text of index 3 against no drawings is 3 < 99999, and
    // the text is asked for.
    smallest = 99999;
    std::size_t at = descriptions.size();
    for (std::size_t i = 0; i < descriptions.size(); ++i)
    {
        const int32_t index = IntOf(*descriptions[i], "index", 0);
        if (index < smallest)
        {
            smallest = index;
            at = i;
        }
    }
    return at;
}

ZE::Camera* MainCamera()
{
    ZE::Camera* camera = ZE::Camera::get_main();
    return ObjectAlive(camera) ? camera : nullptr;
}

// Without a camera the origin is returned; a caller that must tell the two apart has to ask
// MainCamera itself.
ZE::Vector3 CameraPosition()
{
    ZE::Camera* camera = MainCamera();
    return camera ? camera->get_transform()->get_position() : ZE::Vector3(0, 0, 0);
}

void SetCameraPosition(const ZE::Vector3& at)
{
    if (ZE::Camera* camera = MainCamera())
        camera->get_transform()->set_position(at);
}

// A drawing dialog's texture as the maze's drawing (at most the drawings' size; larger ones are cut).
// The zoom the build view opens at: the smallest that takes in the whole maze from where the camera
// stands, and never closer than a pinch may come. It may open further out than a pinch may go, so
// that nothing a new maze was given lies out of sight; the first pinch brings it into a pinch's range.
// Without a screen the scene's own zoom stays.
float OpeningZoom(const Maze& maze, ZE::Vector3 camera, float current)
{
    const int32_t width = ZE::Screen::get_width(), height = ZE::Screen::get_height();
    if (width <= 0 || height <= 0 || maze.gridWidth <= 0 || maze.gridHeight <= 0)
        return current;
    // tiles are centred on their coordinates
    const float left = -0.5f * maze.tileWidth, right = (float(maze.gridWidth) - 0.5f) * maze.tileWidth;
    const float bottom = -0.5f * maze.tileHeight, top = (float(maze.gridHeight) - 0.5f) * maze.tileHeight;
    // The view is centred on the camera, so the farther of two opposite sides decides how much has
    // to be seen.
    const float across = std::max(camera.x - left, right - camera.x);
    const float up = std::max(camera.y - bottom, top - camera.y);
    // The orthographic size is half the view's height, so a half width is converted by height /
    // width. For 10 by 10 tiles of size 1, a camera at (0, 0) and a screen twice as high as wide,
    // up and across are both 9.5 and the zoom becomes 19.
    return std::max({up, across * float(height) / float(width), 2.0f});
}

std::shared_ptr<DoodleTexture> DoodleOf(ZE::Texture2D* texture)
{
    if (!ObjectAlive(texture))
        return nullptr;
    // A larger picture is not scaled: the pixels from (0, 0) up to the limit are copied and the
    // rest is dropped.
    const int32_t w = std::min(texture->get_width(), DoodleTexture::kMaxSide);
    const int32_t h = std::min(texture->get_height(), DoodleTexture::kMaxSide);
    if (w <= 0 || h <= 0)
        return nullptr;
    auto doodle = std::make_shared<DoodleTexture>(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
        {
            const ZE::Color c = texture->GetPixel(x, y);
            doodle->SetPixel(x, y, ColorRGBAf(c.r, c.g, c.b, c.a));
        }
    doodle->Apply();
    return doodle;
}

// The texts of the screen (the wording is the game's own).
constexpr const char* kSavingTitle = "Saving";
constexpr const char* kSavingMessage = "Your maze is being saved...";
constexpr const char* kSaveFailedTitle = "Could not save";
constexpr const char* kSaveFailedMessage = "Your maze could not be saved. Please check your connection and try again.";
constexpr const char* kOk = "OK";
constexpr const char* kQuitAnywayMessage = "Your maze could not be saved. Leave without saving your changes?";
constexpr const char* kStay = "Stay";
constexpr const char* kLeave = "Leave";
constexpr const char* kNoSpaceTitle = "No space";
constexpr const char* kNoSpaceMessage = "There is no free space left in your maze for this item.";
} // namespace

// Native state of the controller, made at construction and freed with it.
struct BuildLogic::State
{
    // The maze, tile and item pointers in here are borrowed; deleting the state does not delete
    // what they point to.
    MazeBehaviour* mazeBehaviour = nullptr;
    Maze* maze = nullptr;
    Tile* selectedTile = nullptr;
    std::string selectedType;
    // Answers gathered for the item being placed. MakeItem hands both lists over to the item and
    // clears them here.
    std::shared_ptr<std::vector<std::string>> currentTextInputs;
    std::shared_ptr<std::vector<std::shared_ptr<DoodleTexture>>> currentDoodleInputs;
    // Descriptions still to be asked about; NextInput removes one before it opens the dialog for
    // it.
    std::vector<DictPtr> textDatas;
    std::vector<DictPtr> doodleDatas;
    // Living creatures hold a pointer to this roster, so it must not be freed before OnDestroy has
    // cut those links.
    BonusRoster bonus;
    // An item waiting for its child: the next item made is attached to it.
    Item* parentItem = nullptr;
    // Goes up with each edit and is never set back, so comparing two readings shows whether
    // anything changed between them.
    int64_t editCount = 0;
    // Saves can overlap, for example a background save and a test, so a count is kept rather than
    // a flag.
    int32_t savesOutstanding = 0;
    // Outstanding save responses check this before they touch the controller.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
};

// The state is made on first use. The const getters do not make it; they answer with null, zero or
// an empty string instead.
BuildLogic::State& BuildLogic::S()
{
    if (m_state == nullptr)
        m_state = new State();
    return *m_state;
}

void BuildLogic::Ctor()
{
    // Limits in seconds for the random wait between two bonus creatures.
    minBonusTime = 10;
    maxBonusTime = 30;
}

Maze* BuildLogic::GetMaze() const { return m_state ? m_state->maze : nullptr; }
Tile* BuildLogic::SelectedTile() const { return m_state ? m_state->selectedTile : nullptr; }
void BuildLogic::SetSelectedTile(Tile* tile) { S().selectedTile = tile; }
void BuildLogic::SetSelectedType(const std::string& type)
{
    // The type is kept twice, as native text and as the registered script field. Building reads
    // the native copy, so setting the field alone would not change what gets built.
    S().selectedType = type;
    selectedType = Script::NewString(type.c_str());
}
std::string BuildLogic::SelectedType() const { return m_state ? m_state->selectedType : std::string(); }
// An item that has been destroyed in the meantime is reported as no parent.
Item* BuildLogic::PendingParentItem() const { return m_state && Alive(m_state->parentItem) ? m_state->parentItem : nullptr; }
BonusRoster& BuildLogic::Bonus() { return S().bonus; }
int64_t BuildLogic::EditCount() const { return m_state ? m_state->editCount : 0; }

void BuildLogic::Start()
{
    State& s = S();
    Usage::Record("BuildOpened");
    PlayerRecord::buildLogic = this;
    bonusCountdown = ZE::Random::Range(minBonusTime, maxBonusTime);
    s.bonus.undergrounders.clear();
    s.bonus.fliers.clear();
    undergroundersKilled = fliersKilled = buildAndDestroyCount = 0;
    SceneManager::PrepareUndim();
    // A run that ended between the item tutorial and the pause tutorial would otherwise keep the pause
    // button, and with it every way out, hidden for good.
    if (BuildPrefs::IsSet(BuildPrefs::kItemTutorialDone) && !BuildPrefs::IsSet(BuildPrefs::kPauseTutorialDone))
        BuildPrefs::Set(BuildPrefs::kPauseTutorialDone);
    // Has to come before the atlas is loaded, since the theme's name is read from this dictionary.
    if (!PlayerRecord::currentMaze)
    {
        const std::string emptyTitle; // the default title
        PlayerRecord::currentMaze = MazeSerialization::NewMazeDictionary(10, 10, "starterTheme", &emptyTitle, nullptr, false);
    }
    if (PlayerRecord::currentMaze)
        SpriteStore::LoadAtlas(TextOf(*PlayerRecord::currentMaze, "theme").c_str());
    SpriteStore::LoadAtlas("uiAtlas");
    ResourceLoadingFinished();
}

void BuildLogic::ResourceLoadingFinished()
{
    State& s = S();
    // If the maze cannot be loaded, s.maze stays null, and the methods that need it return early
    // or skip that part.
    if (MazeBehaviour* behaviour =
            PlayModes::LoadMazeScene(false, "The maze to build could not be read; the build screen stays empty.", nullptr))
    {
        s.maze = behaviour->GetMaze();
        s.mazeBehaviour = behaviour;
    }
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->UpdateCostCoroutine(0.5f);
    if (s.maze != nullptr)
        for (Item* item : std::vector<Item*>(s.maze->items))
            if (item->type == "start")
            {
                const Vector2f at = item->position.Position();
                // Position and target are set together; with the position alone, Update would
                // glide the camera away from the start item again.
                const ZE::Vector3 camera = CameraPosition();
                SetCameraPosition(ZE::Vector3(at.x, at.y, camera.z));
                desiredCameraPosition = ZE::Vector2(at.x, at.y);
            }
    // Comes after the move to the start item, because the opening zoom is measured from where the
    // camera stands.
    if (s.maze != nullptr)
        if (ZE::Camera* camera = MainCamera())
            camera->set_orthographicSize(OpeningZoom(*s.maze, CameraPosition(), camera->get_orthographicSize()));
    StartCoroutine(HideDimmerCoroutine());
    // A maze that was just opened counts as changed, so the first background save has something to
    // send.
    UnsavedChange();
    // The first call comes after 2 seconds and then one every 30. The method is found by its name,
    // which must match the registration below.
    InvokeRepeating("BackgroundSave", 2, 30);
}

void BuildLogic::OnDestroy()
{
    // Only its own entry is cleared: another controller may have taken the place already, and Quit
    // or a finished test save has emptied it before.
    if (PlayerRecord::buildLogic == this)
        PlayerRecord::buildLogic = nullptr;
    if (m_state != nullptr)
    {
        *m_state->alive = false;
        // Creatures still about must not reach into the roster once it is gone. A creature on the
        // roster has not left it yet, so its set-up is there even while its object is being destroyed
        // with the scene (its own OnDestroy may still come after this one).
        for (BonusFlier* flier : m_state->bonus.fliers)
            if (flier->setup)
                flier->setup->roster = nullptr;
        for (BonusUndergrounder* undergrounder : m_state->bonus.undergrounders)
            if (undergrounder->setup)
                undergrounder->setup->roster = nullptr;
        // Comes after the creatures' links are cut, because the roster is part of this state.
        delete m_state;
        m_state = nullptr;
    }
}

void BuildLogic::Update()
{
    if (ZE::Camera* camera = MainCamera())
    {
        const ZE::Vector3 c = camera->get_transform()->get_position();
        // The glide stops once both axes are within 0.1 of the target, so the camera does not
        // creep on forever.
        if (std::fabs(c.x - desiredCameraPosition.x) > 0.1f || std::fabs(c.y - desiredCameraPosition.y) > 0.1f)
        {
            const ZE::Vector2 from(c.x, c.y);
            const float remaining = ZE::Vector2::Distance(from, desiredCameraPosition);
            // Each frame covers a fifth of what remains: from 5 units away the camera moves 1,
            // then 0.8, slowing down as it arrives. The step is per frame and not scaled by time.
            const ZE::Vector2 to = ZE::Vector2::MoveTowards(from, desiredCameraPosition, remaining * 0.2f);
            camera->get_transform()->set_position(ZE::Vector3(to.x, to.y, c.z));
        }
    }
    bonusCountdown -= ZE::Time::get_deltaTime();
    // A new wait is drawn even when no creature could be made, so a full maze is simply tried
    // again later.
    if (bonusCountdown < 0)
    {
        MakeBonusCreature();
        bonusCountdown = ZE::Random::Range(minBonusTime, maxBonusTime);
    }
}

// Only the target is set; Update does the moving.
void BuildLogic::PanCamera(ZE::Vector2 position) { desiredCameraPosition = position; }

void BuildLogic::UnsavedChange()
{
    // The flag decides whether a save is needed at all, the counter whether a finished save still
    // covers the latest edit. Code that alters the maze should call this and not set the flag
    // alone.
    unsavedChanges = true;
    ++S().editCount;
}

void BuildLogic::MakeBonusCreature()
{
    State& s = S();
    if (s.maze == nullptr)
        return;
    const GSValue undergroundKinds = Data::GetCurrentBonusUndergrounders();
    const GSValue flyingKinds = Data::GetCurrentBonusFliers();
    // Entries that are not dictionaries are left out, so the draw below picks only among usable
    // ones.
    auto dictsOf = [](const GSValue& list) {
        std::vector<DictPtr> out;
        if (list.IsList() && list.AsList().list)
            for (const GSValue& entry : *list.AsList().list)
                if (entry.IsDict() && entry.AsDict().dict)
                    out.push_back(entry.AsDict().dict);
        return out;
    };
    const std::vector<DictPtr> u = dictsOf(undergroundKinds), f = dictsOf(flyingKinds);
    if (u.empty() && f.empty())
        return;
    // One draw over both lists gives each kind the same chance. With 2 undergrounders and 3 fliers
    // r runs from 0 to 4, and r = 3 picks the flier at index 1.
    const int32_t r = ZE::Random::Range(0, int32_t(u.size() + f.size()));
    if (r < int32_t(u.size()))
    {
        // An undergrounder needs a tile without items. When there is none, this turn passes
        // without a creature; no flier takes its place.
        std::vector<Tile*> empty;
        for (Tile* tile : s.maze->tiles)
            if (tile->items.empty())
                empty.push_back(tile);
        if (empty.empty())
            return;
        Tile* tile = empty[std::size_t(ZE::Random::Range(0, int32_t(empty.size())))];
        BonusUndergrounder::Setup setup;
        setup.data = u[std::size_t(r)];
        setup.tile = tile;
        setup.roster = &s.bonus;
        s.bonus.undergrounders.push_back(BonusUndergrounder::Create(setup));
    }
    else
    {
        const int32_t yCoord = ZE::Random::Range(0, s.maze->gridHeight);
        const bool rightToLeft = ZE::Random::Range(0, 2) == 1;
        // The flier gets a row of the grid and a direction, and may cross tiles that hold items.
        s.bonus.fliers.push_back(BonusFlier::Create({f[std::size_t(r) - u.size()], s.maze, yCoord, rightToLeft, &s.bonus}));
    }
}

void BuildLogic::Tap(ZE::Vector2 position)
{
    State& s = S();
    if (s.maze == nullptr)
        return;
    ZE::Camera* camera = MainCamera();
    if (camera == nullptr)
        return;
    const ZE::Vector3 world = camera->ScreenToWorldPoint(ZE::Vector3(position.x, position.y, 0));
    const ZE::Vector2 p(world.x, world.y);

    bool killed = false;
    // Works on a copy of the list, since killing takes creatures out of the roster during the
    // loop. One tap can hit several fliers that overlap.
    for (BonusFlier* flier : std::vector<BonusFlier*>(s.bonus.fliers))
    {
        if (!ObjectAlive(reinterpret_cast<ZE::Object*>(flier)))
            continue;
        const ZE::Vector3 at = flier->get_transform()->get_position();
        if (ZE::Vector2::Distance(p, ZE::Vector2(at.x, at.y)) < flier->radius)
        {
            const int32_t reward = flier->KillForMoney();
            // A creature whose data could not pay still goes: it is never killed twice.
            std::erase(s.bonus.fliers, flier);
            PlayerRecord::IncrementMoney(reward, false);
            ++fliersKilled;
            // Runs after the counter has gone up, so the kill that completes a mission is counted.
            MissionCheckAfterKill();
            killed = true;
        }
    }
    // A tap that hit a flier does nothing to the maze beneath it.
    if (killed)
        return;

    // The tile is looked up 0.3 below the tapped point: a tap at y = 2.2 is treated as 1.9.
    Tile* tile = s.maze->TileAt(Vector3f(p.x, p.y - 0.3f, 0), false);
    if (tile == nullptr)
        return;
    const bool placing = ObjectAlive(reinterpret_cast<ZE::Object*>(ui)) && ui->placingItem;
    if (!tile->items.empty())
    {
        // A tile holding nothing but a floor tile can still take an item on top, unless the new
        // item is a floor tile too. On any other occupied tile the tap goes to the removal branch,
        // even while an item is being placed.
        if (placing && tile->items.size() == 1 && tile->items[0]->isFloortile && !selectedTypeIsFloortile)
        {
            s.selectedTile = tile;
            TryMakeItem();
            const Vector3f at = tile->WorldPosition();
            desiredCameraPosition = ZE::Vector2(at.x, at.y);
        }
        else
        {
            // Items are removed from the top of the stack, one for each tap.
            Item* top = tile->items.back();
            const bool mayBlowUp =
                !top->indestructibleWhenBuilding || (PlayerRecord::adminMode && PlayerRecord::CurrentMazeIsTutorial());
            // The item waiting for its child cannot be blown up, because the next item made is to
            // be linked to it.
            if (mayBlowUp && top != s.parentItem)
            {
                top->ExplodeItem(false);
                ++buildAndDestroyCount;
                UnsavedChange();
            }
        }
    }
    else
    {
        BonusUndergrounder* underground = nullptr;
        // The creature's set-up is tested before its tile is read; creatures without one are
        // passed over.
        for (BonusUndergrounder* creature : s.bonus.undergrounders)
            if (ObjectAlive(reinterpret_cast<ZE::Object*>(creature)) && creature->setup && creature->setup->tile == tile)
                underground = creature;
        if (underground != nullptr)
        {
            const int32_t reward = underground->KillForMoney();
            // Taken off the roster at once, so a second tap on this tile cannot be paid again and
            // builds there instead.
            std::erase(s.bonus.undergrounders, underground);
            PlayerRecord::IncrementMoney(reward, false);
            ++undergroundersKilled;
            MissionCheckAfterKill();
        }
        else if (placing)
        {
            s.selectedTile = tile;
            TryMakeItem();
            const Vector3f at = tile->WorldPosition();
            desiredCameraPosition = ZE::Vector2(at.x, at.y);
        }
        else
        {
            // With nothing chosen for placing, a tap on an empty tile builds a wall.
            SetSelectedType("wall");
            s.selectedTile = tile;
            TryMakeItem();
            ++buildAndDestroyCount;
        }
    }
    // Reached only by taps that landed on a tile; hits on fliers and taps beside the maze have
    // returned earlier.
    AfterTap();
}

void BuildLogic::AfterTap()
{
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->UpdateCostCoroutine(0.5f);
    // Walls built by a plain tap and items blown up count towards the seven. The setting is stored
    // before the tutorial opens, so later taps do not start it again.
    if (!BuildPrefs::IsSet(BuildPrefs::kBuildTutorialDone) && buildAndDestroyCount >= 7)
    {
        BuildPrefs::Set(BuildPrefs::kBuildTutorialDone);
        Tutorial2();
    }
}

void BuildLogic::MissionCheckAfterKill()
{
    const std::vector<DictPtr> missions = Data::GetCurrentMissions();
    const std::string theme = m_state && m_state->maze ? m_state->maze->theme : std::string();
    for (std::size_t i = 0; i < missions.size(); ++i)
    {
        const GSDict& mission = *missions[i];
        if (!mission.Contains("type") || TextOf(mission, "type") != "killBonusCreatures")
            continue;
        // A missing number means 1, and both needs must be met: a mission that lists only 3 fliers
        // also asks for one undergrounder.
        const int32_t needFliers = IntOf(mission, "fliers", 1);
        const int32_t needUndergrounders = IntOf(mission, "undergrounders", 1);
        const std::string missionTheme = TextOf(mission, "theme");
        // A mission without a theme counts in any maze. The position in the list is what
        // identifies the mission to PlayerRecord.
        if (fliersKilled >= needFliers && undergroundersKilled >= needUndergrounders &&
            (missionTheme.empty() || missionTheme == theme))
            PlayerRecord::MissionCompleted(int32_t(i));
    }
}

void BuildLogic::Drag(ZE::Vector2, ZE::Vector2 delta)
{
    State& s = S();
    ZE::Camera* camera = MainCamera();
    if (camera == nullptr)
        return;
    // World units for one screen pixel at the present zoom. With k = 0.01 a drag of 50 pixels to
    // the right moves the camera 0.5 to the left, so the maze stays under the finger.
    const float k = camera->ScreenToWorldPoint(ZE::Vector3(0, 0, 0)).x - camera->ScreenToWorldPoint(ZE::Vector3(-1, 0, 0)).x;
    ZE::Vector3 c = camera->get_transform()->get_position();
    c.x -= delta.x * k;
    c.y -= delta.y * k;
    // The camera's centre is held between 0 and the maze's full size on both axes; without a maze
    // only the lower limit applies.
    if (c.x < 0)
        c.x = 0;
    if (c.y < 0)
        c.y = 0;
    if (s.maze != nullptr)
    {
        const float maxX = s.maze->tileWidth * float(s.maze->gridWidth);
        const float maxY = s.maze->tileHeight * float(s.maze->gridHeight);
        if (c.x > maxX)
            c.x = maxX;
        if (c.y > maxY)
            c.y = maxY;
    }
    camera->get_transform()->set_position(c);
    // The target follows the drag, otherwise Update would pull the camera back to its former goal.
    desiredCameraPosition = ZE::Vector2(c.x, c.y);
}

void BuildLogic::Pinch(float amount)
{
    ZE::Camera* camera = MainCamera();
    if (camera == nullptr)
        return;
    const float size = camera->get_orthographicSize();
    // The change is proportional to the zoom, so a pinch feels alike near and far: size 4 with
    // amount 10 becomes 3.8. A positive amount zooms in.
    camera->set_orthographicSize(std::clamp(size + amount * size * -0.005f, 2.0f, 10.0f));
}

// ---- making items ----
void BuildLogic::TryMakeItem()
{
    // A refusal returns before anything is reset, so an item chosen for placing stays chosen and
    // can be tried elsewhere.
    State& s = S();
    // The bounds every reader of the maze holds it to: a maze beyond them could not be opened again.
    if (s.maze != nullptr && s.selectedTile != nullptr &&
        (s.selectedTile->items.size() >= std::size_t(MazeLimits::kMaxItemsPerTile) ||
         s.maze->items.size() >= std::size_t(MazeLimits::kMaxItemsPerMaze)))
    {
        Dialogs::Dialog(kNoSpaceTitle, kNoSpaceMessage, kOk, nullptr);
        return;
    }
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->FinishedPlacingItem();
    s.textDatas.clear();
    s.doodleDatas.clear();
    // Fresh lists keep the answers given for an earlier item from ending up in this one.
    s.currentTextInputs = std::make_shared<std::vector<std::string>>();
    s.currentDoodleInputs = std::make_shared<std::vector<std::shared_ptr<DoodleTexture>>>();
    // Each state of an item may ask for a text, a drawing or both. An unknown type has no states,
    // so it goes on without questions.
    if (DictPtr data = Data::GetItemData(s.selectedType))
        if (const GSValue* states = data->Find("states"); states != nullptr && states->IsDict() && states->AsDict().dict)
            for (const auto& entry : *states->AsDict().dict)
            {
                if (DictPtr text = DescriptionOf(entry.second, "textLabel"))
                    s.textDatas.push_back(text);
                if (DictPtr doodle = DescriptionOf(entry.second, "doodle"))
                    s.doodleDatas.push_back(doodle);
            }
    NextInput();
}

void BuildLogic::NextInput()
{
    // Runs once for each question: the dialog's answer comes back through UserTextLabelFinish or
    // UserDoodleFinish, which call this again until both lists are empty.
    State& s = S();
    if (s.textDatas.empty() && s.doodleDatas.empty())
    {
        MakeItem();
        return;
    }
    int32_t minText = 0, minDoodle = 0;
    const std::size_t textAt = SmallestIndex(s.textDatas, minText);
    const std::size_t doodleAt = SmallestIndex(s.doodleDatas, minDoodle);
    // On equal indexes the drawing is asked for first. Texts at 2 and 5 with a drawing at 2 come
    // as drawing, text, text.
    if (minText < minDoodle)
    {
        const GSDict& text = *s.textDatas[textAt];
        // One character less than the line length is allowed for each line. With 3 lines of 12 the
        // limit is 33, and a single word of 33 letters still fits: 11 and a hyphen, 11 and a
        // hyphen, 11.
        const int32_t limit = IntOf(text, "maxLines", 0) * (IntOf(text, "lineLength", 0) - 1);
        s.textDatas.erase(s.textDatas.begin() + std::ptrdiff_t(textAt));
        // The handler finds its method by name, so renaming UserTextLabelFinish means changing
        // this string and the registration too.
        Dialogs::InputDialog("", TextOf(text, "prompt"), limit, MakeHandler<TextDialogHandler>(this, "UserTextLabelFinish", 1),
                             false);
    }
    else if (doodleAt < s.doodleDatas.size())
    {
        s.doodleDatas.erase(s.doodleDatas.begin() + std::ptrdiff_t(doodleAt));
        Dialogs::DoodleDialog(s.selectedType, MakeHandler<DoodleDialogHandler>(this, "UserDoodleFinish", 1));
    }
    else
    {
        // Descriptions whose index is 99999 or more cannot be ordered; they are dropped.
        ZANTH_LOG_ERROR("An item input's index is out of range; the input is skipped.");
        s.textDatas.clear();
        s.doodleDatas.clear();
        MakeItem();
    }
}

void BuildLogic::UserTextLabelFinish(System::String* input)
{
    State& s = S();
    if (!s.currentTextInputs)
        s.currentTextInputs = std::make_shared<std::vector<std::string>>();
    // A missing input is stored as an empty text, so later answers keep their places in the list.
    s.currentTextInputs->push_back(Utf8(input));
    NextInput();
}

void BuildLogic::UserDoodleFinish(ZE::Texture2D* input)
{
    State& s = S();
    if (!s.currentDoodleInputs)
        s.currentDoodleInputs = std::make_shared<std::vector<std::shared_ptr<DoodleTexture>>>();
    // A drawing that cannot be read adds nothing, but the questions still go on.
    if (std::shared_ptr<DoodleTexture> doodle = DoodleOf(input))
        s.currentDoodleInputs->push_back(std::move(doodle));
    NextInput();
}

void BuildLogic::MakeItem()
{
    State& s = S();
    if (s.maze == nullptr || s.selectedTile == nullptr)
        return;
    DictPtr data = Data::GetItemData(s.selectedType);
    // The maze keeps the new item and hands out a reference, so nothing here has to free it.
    Item& item = s.maze->CreateItem();
    item.maze = s.maze;
    // The data's key goes before the chosen type; without data or without a key the chosen type
    // itself is used.
    item.type = data ? TextOf(*data, "key") : s.selectedType;
    if (item.type.empty())
        item.type = s.selectedType;
    item.tile = s.selectedTile;
    item.itemId = s.maze->NextItemId();
    item.animateAppear = true;
    // Moves the answers to the item, which from here on shares nothing with the next item's lists.
    if (s.currentTextInputs)
        item.userTextInputs = std::move(s.currentTextInputs);
    if (s.currentDoodleInputs)
        item.userDoodleInputs = std::move(s.currentDoodleInputs);
    s.currentTextInputs.reset();
    s.currentDoodleInputs.reset();
    // The link is set on both sides. A parent that was destroyed while its child was being chosen
    // is dropped, and the item stands alone.
    if (Alive(s.parentItem))
    {
        item.parentItem = s.parentItem;
        s.parentItem->childItem = &item;
    }
    // Cleared before this item may become a parent itself, which allows chains where a child in
    // turn needs a child.
    s.parentItem = nullptr;
    const std::string child = data ? TextOf(*data, "childItem") : std::string();
    if (!child.empty())
    {
        s.parentItem = &item;
        // Puts the screen into placing mode for the child, so the next tap on a free tile makes
        // it.
        if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
            ui->PlaceItem(child);
    }
    else
    {
        Usage::Record("ItemMade");
        // Types whose name begins with "wall" do not trigger the tutorial, and neither does an
        // item still waiting for its child.
        if (!BuildPrefs::IsSet(BuildPrefs::kItemTutorialDone) && item.type.rfind("wall", 0) != 0)
        {
            BuildPrefs::Set(BuildPrefs::kItemTutorialDone);
            Tutorial3();
        }
    }
    // Runs after the tile, id, answers and parent are filled in, so Init finds the item complete.
    item.Init(data);
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->UpdateCostCoroutine(0.5f);
    UnsavedChange();
}

void BuildLogic::ItemAddButton()
{
    State& s = S();
    ZE::Camera* camera = MainCamera();
    if (s.maze == nullptr || camera == nullptr)
        return;
    // The item goes to the empty tile nearest the middle of the screen, and the camera then glides
    // there, as that tile may lie out of view.
    const ZE::Vector3 middle = camera->ScreenToWorldPoint(
        ZE::Vector3(float(ZE::Screen::get_width()) / 2, float(ZE::Screen::get_height()) / 2, 0));
    Tile* tile = s.maze->NearestEmptyTile(Vector2f(middle.x, middle.y));
    if (tile == nullptr)
    {
        Dialogs::Dialog(kNoSpaceTitle, kNoSpaceMessage, kOk, nullptr);
        return;
    }
    s.selectedTile = tile;
    TryMakeItem();
    const Vector3f at = tile->WorldPosition();
    desiredCameraPosition = ZE::Vector2(at.x, at.y);
}

// ---- saving ----
void BuildLogic::SaveMaze(int32_t actionWhenFinishedSaving)
{
    State& s = S();
    if (s.maze == nullptr)
        return;
    // The kind decides what happens on the reply: a test or publish goes on to the solve scene, a
    // quit leaves the screen, and a background save only updates the flags.
    const SaveKind kind = SaveKind(actionWhenFinishedSaving);
    saving = true;
    ++s.savesOutstanding;
    DialogActivity* busy = nullptr;
    // Kinds above 0 make the player wait behind a dialog; others run unnoticed.
    if (actionWhenFinishedSaving > 0)
        busy = Dialogs::ActivityDialog(kSavingTitle, kSavingMessage);
    DictPtr dictionary = MazeSerialization::Serialize(*s.maze);
    // Read together with the serialized copy. If it is 12 here and 13 when the reply comes, one
    // edit is missing from the save and the maze stays marked as unsaved.
    const int64_t editsAtSerialize = s.editCount;

    GameEventRequest request(GameEvents::kSaveMaze);
    request.Set(GameEvents::Keys::kMaze, GSRequestData::FromDictionary(*dictionary));
    request.Set(GameEvents::Keys::kTestOrPublish, (kind == SaveKind::Test || kind == SaveKind::Publish) ? GameEvents::kTestOrPublishOn
                                                                                       : std::string_view(""));
    // The reply holds its own share of the flag, so it can be read even after the controller is
    // gone; self may be used only after that test.
    std::shared_ptr<bool> alive = s.alive;
    BuildLogic* self = this;
    request.Send([self, alive, kind, busy, editsAtSerialize](const LogEventResponse& response) {
        if (!*alive)
            return;
        State& st = self->S();
        st.savesOutstanding = std::max(0, st.savesOutstanding - 1);
        // Stays true while another save is still waiting for its reply.
        self->saving = st.savesOutstanding > 0;
        // The dialog may have gone by the time the reply arrives, so it is checked before it is
        // closed.
        auto killBusy = [busy] {
            if (ObjectAlive(reinterpret_cast<ZE::Object*>(busy)))
                busy->Kill();
        };
        // A failed save leaves unsavedChanges as it was, so the next background save tries again.
        if (response.HasErrors())
        {
            ZANTH_LOG_INFO("The maze could not be saved.");
            if (kind == SaveKind::Test || kind == SaveKind::Publish)
            {
                killBusy();
                Dialogs::Dialog(kSaveFailedTitle, kSaveFailedMessage, kOk,
                                MakeHandler<DialogHandler>(self, "TestPublishSaveProblemCompletion", 0));
            }
            else if (kind == SaveKind::Quit)
            {
                killBusy();
                Dialogs::Dialog(kSaveFailedTitle, kQuitAnywayMessage, kStay, kLeave,
                                MakeHandler<IndexedDialogHandler>(self, "QuitSaveProblemCompletion", 1));
            }
            if (kind != SaveKind::Background)
                ZANTH_LOG_INFO("Saving the maze failed: %s", response.JSONString().c_str());
            return;
        }
        ZANTH_LOG_INFO("The maze was saved.");
        // Edits made after this save's dictionary was taken are not in it: they stay unsaved.
        if (st.editCount == editsAtSerialize)
            self->unsavedChanges = false;
        if (kind == SaveKind::Test || kind == SaveKind::Publish)
        {
            Usage::Record(kind == SaveKind::Publish ? "MazePublished" : "MazeTested");
            GSData stored = response.ScriptData().GetObject(GameEvents::Keys::kMaze);
            // Copies the dictionary, so the current maze does not depend on the reply's data.
            if (stored && stored.BaseData())
                PlayerRecord::currentMaze = std::make_shared<GSDict>(*stored.BaseData());
            else
                ZANTH_LOG_ERROR("The saved maze came back without its stored copy; the maze as sent is used.");
            killBusy();
            MainAudio::FadeOutMenuMusic();
            // Cleared before the scene changes, so nothing reaches this controller through
            // PlayerRecord while it is being left.
            PlayerRecord::buildLogic = nullptr;
            // Both flags are written each time, so one left over from an earlier run cannot stay
            // set.
            PlayerRecord::testing = kind == SaveKind::Test;
            PlayerRecord::publishing = kind == SaveKind::Publish;
            SceneManager::Transition("", "Solve");
        }
        else if (kind == SaveKind::Quit)
        {
            killBusy();
            // Leaving waits for the reply, so the screen is not torn down before the save has been
            // answered.
            self->Quit();
        }
    });
}

void BuildLogic::BackgroundSave()
{
    // Called by the timer. While the pause button is hidden no save is started, and the changes
    // wait for a later round.
    if (unsavedChanges && ObjectAlive(reinterpret_cast<ZE::Object*>(ui)) && !PanelHidden(ui->pauseButton))
        SaveMaze(int32_t(SaveKind::Background));
}

void BuildLogic::BackgroundSaveWithDelay(float delay)
{
    // The delay is not waited for: a value above 0 only lets the save go ahead while the pause
    // button is hidden.
    const bool pauseShown = ObjectAlive(reinterpret_cast<ZE::Object*>(ui)) && !PanelHidden(ui->pauseButton);
    if (unsavedChanges && (pauseShown || delay > 0))
        SaveMaze(int32_t(SaveKind::Background));
}

void BuildLogic::GetScreenshot(bool saveWhenDone, float delay)
{
    if (saveWhenDone)
        BackgroundSaveWithDelay(delay);
}

void BuildLogic::SaveFromPauseMenuQuit()
{
    // Without changes there is nothing to wait for, and the screen is left at once.
    if (unsavedChanges)
        SaveMaze(int32_t(SaveKind::Quit));
    else
        Quit();
}

// Testing and publishing save even without new changes, since the move to the solve scene happens
// in the save's reply.
void BuildLogic::Test() { SaveMaze(int32_t(SaveKind::Test)); }
void BuildLogic::Publish() { SaveMaze(int32_t(SaveKind::Publish)); }

void BuildLogic::Quit()
{
    PlayerRecord::buildLogic = nullptr;
    SceneManager::Transition("", "SelectMaze");
}

void BuildLogic::QuitSaveProblemCompletion(int32_t index)
{
    // The index follows the order of the dialog's buttons: 0 is to stay, which brings the editing
    // controls back, and anything else leaves without saving.
    if (index != 0)
        Quit();
    else if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->ShowEditingUIBits();
}

void BuildLogic::TestPublishSaveProblemCompletion()
{
    // The failed test or publish leaves the player in the editor, so its controls are shown again.
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->ShowEditingUIBits();
}

// ---- buttons ----
void BuildLogic::PauseButton()
{
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->ShowPauseMenu();
}

void BuildLogic::AddItemButton()
{
    MainAudio::PlaySound("dialogOpen");
    HideBuildBubble();
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->ShowItemMenu();
}

void BuildLogic::ItemMenuCloseButton()
{
    MainAudio::PlaySound("close");
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->HideItemMenu();
}

void BuildLogic::ItemMenuBackButton()
{
    MainAudio::PlaySound("click");
    if (ObjectAlive(reinterpret_cast<ZE::Object*>(ui)))
        ui->ItemMenuBack();
}
} // namespace Corlith

namespace Corlith
{
// Makes the fields and methods known to the script runtime. Methods named in strings above, such
// as the dialog handlers and BackgroundSave, have to be listed here under exactly those names.
ZANTH_REGISTER(BuildLogic)
{
    c.Name("Corlith", "BuildLogic").Parent<TouchDelegate>();
    ZANTH_FIELD(ui);
    ZANTH_FIELD(unsavedChanges);
    ZANTH_FIELD(saving);
    ZANTH_FIELD(minBonusTime);
    ZANTH_FIELD(maxBonusTime);
    ZANTH_FIELD(bonusCountdown);
    ZANTH_FIELD(selectedType);
    ZANTH_FIELD(selectedTypeIsFloortile);
    ZANTH_FIELD(undergroundersKilled);
    ZANTH_FIELD(fliersKilled);
    ZANTH_FIELD(buildAndDestroyCount);
    ZANTH_FIELD(desiredCameraPosition);
    ZANTH_METHOD_AS(".ctor", &BuildLogic::Ctor);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(OnDestroy);
    ZANTH_VIRTUAL(Tap);
    ZANTH_VIRTUAL(Drag);
    ZANTH_VIRTUAL(Pinch);
    ZANTH_METHOD(UserTextLabelFinish);
    ZANTH_METHOD(UserDoodleFinish);
    ZANTH_METHOD(ItemAddButton);
    ZANTH_METHOD(BackgroundSave);
    ZANTH_METHOD(QuitSaveProblemCompletion);
    ZANTH_METHOD(TestPublishSaveProblemCompletion);
    ZANTH_METHOD(PauseButton);
    ZANTH_METHOD(AddItemButton);
    ZANTH_METHOD(ItemMenuCloseButton);
    ZANTH_METHOD(ItemMenuBackButton);
    ZANTH_METHOD(Tutorial4);
}

void RegisterBuildClasses(Script::Image* image)
{
    Script::RegisterClass<BuildUI>(image);
    Script::RegisterClass<BuildLogic>(image);
}
} // namespace Corlith
