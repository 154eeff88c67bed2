#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Game/Corlith/Maze/MazeWorld.h"
#include "Game/Wire/MazeLimits.h"

// The maze grid: tiles row by row from the bottom (tile (x, y) centred at world (x, y), y up), the
// registry of items, the list of items updated each frame, the maze clock and the encounter tests.

namespace Corlith
{
class Item;
class Maze;

struct Coord
{
    int32_t x = 0;
    int32_t y = 0;
    Coord() = default;
    Coord(int32_t x_, int32_t y_) : x(x_), y(y_) {}
};

// One grid cell: the items on it, the author's hint, its floor animation, border and wall-edge pieces.
class Tile
{
public:
    Maze* maze = nullptr;
    Coord coord;
    std::vector<Item*> items;
    std::optional<std::string> hint;

    // Sets the tile up once `maze` and `coord` are set: floor, place, border and wall-edge pieces;
    // appends it to the maze's tiles.
    void Init();
    // Orthogonal neighbours only.
    bool IsNextTo(const Tile& otherTile) const;
    Vector3f WorldPosition() const { return m_position; }

    // Border pieces along the grid's outside (made once).
    void MakeEdges();
    // The eight wall-edge pieces (made once, then shown or hidden).
    void MakeWallEdges();
    MazeObjectPtr MakeEdge(const GSValue& edges, float flipRotate, float zRotate, float xGridOffset,
                           float yGridOffset, float xNudge, float yNudge, float zOffset);
    // Outside the grid counts as a wall; so does any item whose data has `isWall`.
    static bool ShouldHaveWallEdgeNextTo(const Tile* tile);
    void UpdateWallEdges();
    // Updates this tile and its eight neighbours.
    void TriggerUpdateWallEdges();

    // The pieces, in the order of the maze's drawing tables; null until made.
    enum Edge { kLeft, kRight, kTop, kBottom, kTopLeft, kBottomLeft, kTopRight, kBottomRight, kEdgeCount };
    MazeObject* EdgePiece(Edge edge) const { return m_edges[edge].get(); }
    MazeObject* WallEdgePiece(Edge edge) const { return m_wallEdges[edge].get(); }
    MazeObject* Floor() const { return m_floor.get(); }

private:
    Vector3f m_position = Vector3f::zero;
    MazeObjectPtr m_floor;
    MazeObjectPtr m_edges[kEdgeCount];
    MazeObjectPtr m_wallEdges[kEdgeCount];
};

class Maze
{
public:
    // Mazes larger than this are refused: each tile makes up to 17 drawn objects.
    static constexpr int32_t kMaxGridSide = MazeLimits::kMaxGridSide;

    Maze();
    ~Maze();
    Maze(const Maze&) = delete;
    Maze& operator=(const Maze&) = delete;

    std::string title;
    std::string theme;
    std::optional<std::string> prize;
    std::string mazeId;
    std::string userId;
    int32_t gridWidth = 0;
    int32_t gridHeight = 0;
    float tileWidth = 1.0f;
    float tileHeight = 1.0f;
    std::vector<Tile*> tiles;
    std::vector<Item*> items;
    // Changed only through NeedsUpdate and DoesNotNeedUpdate (the items keep a mark of it).
    std::vector<Item*> itemsToUpdate;
    std::vector<DictPtr> specialActionHistory;
    int32_t nextItemId = 0;
    float mazeLifeTime = 0.0f;
    // Counts the frames the maze has begun (Update calls).
    uint64_t frameCount = 0;
    int32_t cost = 0;

    // A new tile owned by the maze (not yet initialised).
    Tile& CreateTile();
    // A new item owned by the maze (its creator sets its fields and calls Init). Destroyed items stay
    // allocated until the maze goes, so links to them read as absent rather than dangling.
    Item& CreateItem();

    Tile* TileAt(Coord coord) const { return TileAt(coord.x, coord.y); }
    Tile* TileAt(int32_t x, int32_t y) const;
    // The tile under a world position (0.5 added, truncated toward zero); clamped with noNull.
    Tile* TileAt(const Vector3f& worldCoord, bool noNull) const;
    Tile* NearestEmptyTile(const Vector2f& worldCoord) const;
    float PosToZ(const Vector2f& pos) const;
    int32_t NextItemId() { return nextItemId++; }
    Item* ItemWithId(int32_t itemId) const;
    void AddItem(Item& item);
    void RemoveItem(Item& item);
    void NeedsUpdate(Item& item);
    void DoesNotNeedUpdate(Item& item);

    // The encounter tests look only at the items near each item, found through the tiles; off, they
    // look at every item (the plain form, for comparing the two).
    bool pairIndex = true;
    // An item's halfway point, reach or partners may have changed: a collision pass under way
    // looks again at the items near its mover.
    void ItemMoved() { ++m_layoutChanges; }

    // First frame: the clock and the special action history start.
    void Start();
    // One frame of dt seconds: the clock, collisions, the items' steps, then due delayed calls and
    // the items' own frame callbacks.
    void Update(float dt);
    // The frame time of the frame being run.
    float DeltaTime() const { return m_deltaTime; }
    // The solve or replay screen is paused in the frame being run.
    bool Paused() const { return m_paused; }

    void TestForCollision(Item& itemA, Item& itemB);
    void TestForNeighbour(Item& itemA, Item& itemB);
    void TestForUnneighbour(Item& itemA, Item& itemB);
    void TestForSeeing(Item& itemA, Item& itemB);
    void ItemReachedTile(Item& item);
    void ItemStartedToLeaveTile(Item& item);

    // Runs the call once `seconds` of game time have passed (the engine's wait, resumed after the
    // frame's updates); a destroyed item's calls are dropped.
    void After(float seconds, Item& item, std::function<void()> call);
    // Objects that remove themselves (sparkles) are kept here until they do.
    void KeepUntilDone(MazeObjectPtr object, std::shared_ptr<bool> done);
    std::size_t TransientCount() const { return m_transient.size(); }
    MazeObject* Transient(std::size_t i) const { return m_transient[i].first.get(); }

private:
    struct Delayed
    {
        double due;
        Item* item;
        std::function<void()> call;
    };

    // Where each item of the frame's collision copy stood when the copy was indexed by tile.
    struct CollisionSpot
    {
        float x, y, extent;
    };

    // Indexes the collision copy by tile of its halfway points; the candidates a mover can meet
    // are then those of the tiles within reach, plus its contact partners.
    void TestMoversAgainstEveryItem();
    void TestMoversForCollision();
    void IndexCollisionCopy();
    int32_t CellColumn(float x) const;
    int32_t CellRow(float y) const;
    bool CollisionIndexStale() const;
    // Positions in the copy after `after` that the mover may meet, ascending; all of them when
    // the index cannot narrow them down.
    void CollisionCandidates(const Item& a, int32_t after, std::vector<int32_t>& out);
    // Runs the pair test; true when it called out to the items (their actions may move anything).
    bool TestPairForCollision(Item& itemA, Item& itemB);
    // The listed items, listed before `limit` and after `after`, on the tiles in T's row and column
    // within sight of T's tile, in the items' order.
    void ItemsInSightOfTile(const Item& t, uint64_t after, uint64_t limit, std::vector<Item*>& out) const;
    // T's neighbour partners either way, listed before `limit` and after `after`, in the items' order.
    static void NeighbourPartners(const Item& t, uint64_t after, uint64_t limit, std::vector<Item*>& out);

    std::vector<Item*> m_collisionCopy;
    std::vector<CollisionSpot> m_collisionSpots;
    std::vector<int32_t> m_cellStarts;
    std::vector<int32_t> m_cellEntries;
    // Positions whose halfway point is not a number: they are candidates of every mover.
    std::vector<int32_t> m_unplaced;
    std::vector<uint32_t> m_candidateMarks;
    uint32_t m_candidateMark = 0;
    float m_maxExtent = 0.0f;
    bool m_indexUsable = false;
    // Counts the pair tests' calls to the items.
    uint64_t m_callOuts = 0;
    uint64_t m_layoutChanges = 0;
    uint64_t m_nextListedStamp = 1;
    // An item was listed twice: the tile-arrival and leaving tests look at every item.
    bool m_itemsListedTwice = false;

    std::vector<std::unique_ptr<Tile>> m_ownedTiles;
    std::vector<std::unique_ptr<Item>> m_ownedItems;
    std::vector<Delayed> m_delayed;
    std::vector<std::pair<MazeObjectPtr, std::shared_ptr<bool>>> m_transient;
    double m_clock = 0.0;
    float m_deltaTime = 0.0f;
    bool m_paused = false;
    uint32_t m_collisionPass = 0;
};
} // namespace Corlith
