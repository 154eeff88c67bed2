#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/ItemPositionBehaviour.h"
#include "Game/Corlith/Maze/MazeWorld.h"

// Every thing placed in a maze. An item does only what its catalogue entry says: states with
// animations, sizes, attributes, blocking rules and action lists by trigger type.

namespace Corlith
{
class Tile;
class Maze;
class TextLabel;
class Doodle;

class Item
{
public:
    Item();
    ~Item();
    Item(const Item&) = delete;
    Item& operator=(const Item&) = delete;

    Maze* maze = nullptr;
    int32_t itemId = 0;
    std::string type;
    Tile* tile = nullptr;
    bool animateAppear = false;
    float appearDelay = 0.0f;
    float enableWalkingDelay = 0.0f;
    std::shared_ptr<std::vector<std::string>> userTextInputs;
    std::shared_ptr<std::vector<std::shared_ptr<DoodleTexture>>> userDoodleInputs;
    Item* childItem = nullptr;
    Item* parentItem = nullptr;
    Item* carrying = nullptr;
    Item* carriedBy = nullptr;
    // Changed only through AddColliding and RemoveColliding, which keep the lookup below in step.
    std::vector<Item*> collidingWith;
    // Changed only through NeighbourWith and UnneighbourWith, which keep NeighbouredBy in step.
    std::vector<Item*> neighbourWith;
    std::vector<std::string> animationFrameReplacements;
    bool walkingEnabled = false;
    bool neighbourEnabled = false;
    bool seeingEnabled = false;
    bool forceSeeingDisabled = false;
    float speedMultiplier = 1.0f;
    float targetSpeedMultiplier = 1.0f;
    int32_t lastDirection = 2;
    DictPtr data;
    std::string state;
    ItemPositionBehaviour position;
    float collisionSize = 0.0f;
    float halfLastMoveDistance = 0.0f;
    Vector2f halfwayLastTwoMoves = Vector2f(0, 0);
    float defaultSpeed = 3.0f;
    float speed = 0.0f;
    std::string currentAnimation;
    float scale = 1.0f;
    bool isFloortile = false;
    bool indestructibleWhenBuilding = false;
    Item* cannotCollideWith = nullptr;
    bool spawnedItemsInheritUserText = false;
    bool sparkle = false;
    std::vector<MazeObjectPtr> sprites;
    DictPtr stateData;
    Vector2f oldPos = Vector2f(0, 0);
    float ratioToNewTile = -1.0f;
    float distanceToNewTile = 0.0f;
    bool isFacingRight = false;
    float offGridSpeedX = 0.0f;
    float offGridSpeedY = 0.0f;
    float alpha = 1.0f;
    float fadeOutDelta = -1.0f;
    bool isLoopingAnimation = false;
    std::unique_ptr<TextLabel> textLabel;
    std::unique_ptr<Doodle> doodle;
    float nextActionsCountdown = 0.0f;
    bool destroyed = false;
    // The first state's sprites are made: before that the item acts on nothing and nothing on it.
    bool hasSpriteList = false;
    // The maze frame in which the item was destroyed: its game object lasts to the end of that frame.
    uint64_t destroyedInFrame = 0;
    // Destroyed, and its game object gone (a frame has begun since).
    bool Gone() const;
    float sparkleCountdown = 0.0f;
    // The maze's bookkeeping: the collision pass that last took this item as a mover, and whether
    // the item is on the update list.
    uint32_t collisionPass = 0;
    // The item's place in the maze's copy of its items for the frame's collision tests.
    int32_t collisionOrder = -1;
    // Whether the maze lists the item, and when it was listed: the maze's items keep that order.
    bool listedInMaze = false;
    uint64_t listedStamp = 0;
    bool onUpdateList = false;

    // The item's own object, parent of its sub-sprites; its pose is the position behaviour's.
    MazeObject& Root() { return *m_root; }

    // --- data, states and animation
    void Init();
    // The same with the type's catalogue data already resolved (the maze reader resolves each type
    // of a read once).
    void Init(DictPtr resolvedData);
    // The catalogue data has `isWall` (asked for every wall edge).
    bool IsWall() const { return m_isWall; }
    void SetState(const std::string& newState);
    std::vector<std::string> GetAttributes() const;
    bool HasAttribute(const std::string& name) const;
    void SetAnimation(const std::string& name, bool oneShot, bool startAtRandomFrame);
    void SetFramesForSubSprite(std::size_t subSpriteIndex, const GSList& frames, bool oneShot, bool startAtRandomFrame);
    void IdleAnimation() { SetAnimation("idle", false, false); }
    void Appear();
    void AppearAfterDelay();
    void EnableWalkingAfterDelay();
    void FadeOut();
    // Engine frame callback: sparkles.
    void Update();
    // The per-frame step the maze calls while the item is on its update list.
    void CustomUpdate();

    // --- movement
    bool CanWalkLeft();
    bool CanWalkRight();
    bool CanWalkUp();
    bool CanWalkDown();
    bool CanWalkToTile(Tile* desiredDestinationTile, bool allowChangingMindHalfwayThroughTiles, bool overrideHalfBlocking);
    // Walking on or off by the item's own actions (which also ends a slide's lock, below).
    void SetWalkingEnabled(bool enabled);
    bool LooksBlockingTo(Item& otherItem);
    bool LooksHalfBlockingTo(Item& otherItem);
    bool WalkLeft(float newSpeed, bool allowChangingMindHalfwayThroughTiles);
    bool WalkRight(float newSpeed, bool allowChangingMindHalfwayThroughTiles);
    bool WalkUp(float newSpeed, bool allowChangingMindHalfwayThroughTiles);
    bool WalkDown(float newSpeed, bool allowChangingMindHalfwayThroughTiles);
    bool TryWalkingTo(Tile* desiredDestinationTile, float newSpeed, bool allowChangingMindHalfwayThroughTiles,
                      bool overrideHalfBlocking);
    void WalkToTile(Tile& desiredDestinationTile);
    void Slide();
    void JumpToTile(Tile& desiredDestinationTile);
    // On the tile at once, standing at its centre: a move under way ends there, and nothing on the
    // tile is asked or told (a teleport).
    void PlaceOnTile(Tile& destination);
    void ForceWalk(int32_t xCoordDelta, int32_t yCoordDelta, float newSpeed);
    void ForceWalkLeft(float newSpeed) { ForceWalk(-1, 0, newSpeed); }
    void ForceWalkRight(float newSpeed) { ForceWalk(1, 0, newSpeed); }
    void ForceWalkUp(float newSpeed) { ForceWalk(0, 1, newSpeed); }
    void ForceWalkDown(float newSpeed) { ForceWalk(0, -1, newSpeed); }
    void LeftFootstep() { Footstep("leftFootsteps"); }
    void RightFootstep() { Footstep("rightFootsteps"); }

    // --- encounters, carrying and removal
    DictPtr GetActions() const;
    void DoAction(const DictPtr& action, Item* otherItem);
    void DoNextActions();
    void CollideWith(Item& collidedItem);
    // collidingWith's changes, and whether it lists the item, in constant time: a pile of items on
    // one tile tests every pair each frame.
    void AddColliding(Item& other);
    void RemoveColliding(Item& other);
    bool IsCollidingWith(const Item* other) const;
    // The items whose collidingWith lists this one.
    const std::vector<Item*>& CollidedBy() const { return m_collidedBy; }
    // The items whose neighbourWith lists this one.
    const std::vector<Item*>& NeighbouredBy() const { return m_neighbouredBy; }
    // The item's place among its maze's items (CreateItem's order), -1 for an item made elsewhere.
    int32_t mazeIndex = -1;
    void UncollideWith(Item& collidedItem);
    void NeighbourWith(Item& neighbourItem);
    void UnneighbourWith(Item& neighbourItem);
    void SeeLeft(Item& otherItem);
    void SeeRight(Item& otherItem);
    void SeeUp(Item& otherItem);
    void SeeDown(Item& otherItem);
    void ForceUncollideWith(const std::string& attributeToUncollideWith);
    void Carry(Item& itemToCarry);
    void Drop();
    Vector2f GetCurrentCarryOffset() const;
    void DoButtonActions(const std::string& buttonPosition);
    void ExplodeItem(bool mute);
    void DestroyItem();

private:
    // One bit an item of the maze (by mazeIndex): set while collidingWith lists it.
    std::vector<uint64_t> m_collidingBits;
    std::vector<Item*> m_collidedBy;
    std::vector<Item*> m_neighbouredBy;
    const GSValue* StateValue(std::string_view key) const;
    // The parts of entering a state: collision size and placement, facing, the idle sub-sprites, and the
    // label and drawing of the player's inputs.
    void ApplyStateShape();
    void ResetStateFacing();
    void CreateStateSprites();
    void StartStateInputs();
    // The carried item whose state changes this one's attributes, animations and offsets, or none.
    Item* InfluencingCarried() const;
    bool HasActionsOfType(std::string_view actionType) const;
    void SetFacing(bool right);
    // CanWalkToTile without the walking permission.
    bool MayEnterTile(Tile* destination, bool allowChangingMind, bool overrideHalfBlocking);
    void BeginMove(Tile& destination);
    void Footstep(const char* key);
    void SpawnSparkle();

    MazeObjectPtr m_root;
    bool m_isWall = false;
    // Walking is off only for a slide under way (its number; 0 for none): the slide on from the next
    // tile of a run of ice may still start. Walking turned off by anything else clears it.
    uint32_t m_slideLock = 0;
    uint32_t m_slidesStarted = 0;
};
} // namespace Corlith
