/*
 * Builds the visible pieces of one maze tile: a random floor, border pieces for tiles on the rim
 * of the grid, and eight wall edge pieces that are switched on and off later. Init needs coord and
 * maze set beforehand; it fixes m_position first, because MakeEdge places each piece relative to
 * it, and finally enters the tile in the maze's list. The art comes from the theme's path data,
 * where each key holds a list of variants and a missing key just leaves its pieces out. When the
 * items on a tile change, TriggerUpdateWallEdges refreshes that tile and its neighbours without
 * making new objects.
 */
#include <cstdlib>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Maze/Maze.h"
#include "Foundation/Logging/LogAssert.h"

namespace Corlith
{
namespace
{
// A variant list of the theme's path data, or null (logged) when it is missing or empty.
const GSList* PathList(const DictPtr& pathData, const char* key)
{
    // The result points into the dictionary, so a caller has to hold its DictPtr for as long as it
    // uses the list.
    const GSValue* value = pathData ? pathData->Find(key) : nullptr;
    if (value == nullptr || !value->IsList() || value->AsList().list->empty())
    {
        ZANTH_LOG_ERROR_ONCE("The theme's path data has no '%s' variants.", key);
        return nullptr;
    }
    return value->AsList().list.get();
}

std::vector<std::string> FrameNames(const GSValue& variant)
{
    // Entries that are not strings are skipped, and a variant that is not a list gives no frames.
    std::vector<std::string> names;
    if (variant.IsList())
        for (const GSValue& frame : *variant.AsList().list)
            if (frame.IsString())
                names.push_back(frame.AsString());
    return names;
}

Quaternionf EulerDegrees(float x, float y, float z)
{
    // The pieces take a handful of turns, each made for every tile: keep the last few.
    struct Turn
    {
        float x, y, z;
        Quaternionf q;
    };
    // A ring of eight: when it is full, the oldest turn is overwritten. The border and wall pieces
    // made here use five different turns, so they all stay cached. The shared static storage has
    // no lock, which ties this function to one thread.
    static Turn recent[8];
    static int count = 0, next = 0;
    // Exact comparison of floats works because the angles come in as the same constants each time.
    for (int i = 0; i < count; ++i)
        if (recent[i].x == x && recent[i].y == y && recent[i].z == z)
            return recent[i].q;
    const float toRadians = 3.14159265358979f / 180.0f;
    const Quaternionf q = EulerToQuaternion(Vector3f(x * toRadians, y * toRadians, z * toRadians));
    recent[next] = {x, y, z, q};
    next = (next + 1) % 8;
    count = count < 8 ? count + 1 : 8;
    return q;
}
} // namespace

void Tile::Init()
{
    IMazeView& view = GetIMazeView();
    IMazeHost& host = GetIMazeHost();
    m_floor = view.NewObject(nullptr);
    const DictPtr pathData = host.GetPathData();
    if (const GSList* floors = PathList(pathData, "floor"))
    {
        // The random index relies on the upper bound being exclusive; the list is not empty, as
        // PathList has checked.
        const GSValue& variant = (*floors)[std::size_t(host.RandomRange(0, int32_t(floors->size())))];
        m_floor->SetAnimation(FrameNames(variant), true);
    }
    // Tiles are centred on their coordinates times the tile size, and the depth follows from that
    // position.
    const float wx = float(coord.x) * maze->tileWidth, wy = float(coord.y) * maze->tileHeight;
    m_position = Vector3f(wx, wy, maze->PosToZ(Vector2f(wx, wy)));
    m_floor->SetPosition(m_position);
    MakeEdges();
    MakeWallEdges();
    maze->tiles.push_back(this);
}

bool Tile::IsNextTo(const Tile& other) const
{
    // Only the four straight neighbours count; a diagonal tile or the tile itself does not.
    return (coord.y == other.coord.y && std::abs(coord.x - other.coord.x) == 1) ||
           (coord.x == other.coord.x && std::abs(coord.y - other.coord.y) == 1);
}

MazeObjectPtr Tile::MakeEdge(const GSValue& edges, float flipRotate, float zRotate, float xGridOffset, float yGridOffset,
                             float xNudge, float yNudge, float zOffset)
{
    // Expects a non-empty list, which MakeEdges and MakeWallEdges ensure by asking PathList first.
    const GSList& variants = *edges.AsList().list;
    const GSValue& variant = variants[std::size_t(GetIMazeHost().RandomRange(0, int32_t(variants.size())))];
    MazeObjectPtr piece = GetIMazeView().NewObject(nullptr);
    // Border pieces are still pictures, so only the variant's first frame is used.
    const GSValue* first = variant.IsList() && !variant.AsList().list->empty() ? &variant.AsList().list->front() : nullptr;
    piece->SetSprite(first != nullptr && first->IsString() ? first->AsString() : std::string());
    const Quaternionf turn = EulerDegrees(0, flipRotate, zRotate);
    piece->SetRotation(turn);
    // The grid offsets move along the piece's own (turned) axes.
    const Vector3f along = RotateVectorByQuat(turn, Vector3f(xGridOffset, yGridOffset, 0));
    // The nudge is added unturned, in maze axes, while the grid offset has been turned with the
    // piece.
    piece->SetPosition(m_position + Vector3f(xNudge, yNudge, zOffset) + along);
    return piece;
}

void Tile::MakeEdges()
{
    const DictPtr pathData = GetIMazeHost().GetPathData();
    const GSList* edge = PathList(pathData, "edge");
    const GSList* bottomEdge = PathList(pathData, "bottomEdge");
    const GSList* topCorner = PathList(pathData, "topCorner");
    const GSList* bottomCorner = PathList(pathData, "bottomCorner");
    const int32_t w = maze->gridWidth, h = maze->gridHeight, x = coord.x, y = coord.y;
    // Missing art skips the piece. An existing piece is released before its replacement is made,
    // so the two never exist side by side.
    auto make = [&](bool when, Edge field, const GSList* list, const char* key, float flip, float z, float nx, float ny) {
        if (!when || list == nullptr)
            return;
        m_edges[field].reset();
        m_edges[field] = MakeEdge(*pathData->Find(key), flip, z, 0, 0, nx, ny, 5);
    };
    // The nudges of 0.01 move each border piece towards the inside of the maze. A tile in a grid
    // corner gets two edges and a corner piece; in a maze of one tile that tile gets all eight.
    make(y == 0, kBottom, bottomEdge, "bottomEdge", 0, 0, 0, 0.01f);
    make(y == h - 1, kTop, edge, "edge", 0, 0, 0, -0.01f);
    make(x == 0, kLeft, edge, "edge", 0, 90, 0.01f, 0);
    make(x == w - 1, kRight, edge, "edge", 0, -90, -0.01f, 0);
    // Corner art is drawn for the left side; a half turn about the y axis mirrors it for the
    // right.
    make(y == h - 1 && x == w - 1, kTopRight, topCorner, "topCorner", 180, 0, -0.01f, -0.01f);
    make(y == 0 && x == w - 1, kBottomRight, bottomCorner, "bottomCorner", 180, 0, -0.01f, 0.01f);
    make(y == h - 1 && x == 0, kTopLeft, topCorner, "topCorner", 0, 0, 0.01f, -0.01f);
    make(y == 0 && x == 0, kBottomLeft, bottomCorner, "bottomCorner", 0, 0, 0.01f, 0.01f);
}

void Tile::MakeWallEdges()
{
    for (MazeObjectPtr& piece : m_wallEdges)
        piece.reset();
    const DictPtr pathData = GetIMazeHost().GetPathData();
    const GSList* wallEdge = PathList(pathData, "wallEdge");
    const GSList* wallCorner = PathList(pathData, "wallCorner");
    auto make = [&](Edge field, const GSList* list, const char* key, float z) {
        if (list != nullptr)
            m_wallEdges[field] = MakeEdge(*pathData->Find(key), 0, z, 0, 0, 0, 0, -1);
    };
    // Unturned wall edge art belongs to the side of larger y. Here that piece is kBottom, and kTop
    // is the one turned by 180 towards smaller y; UpdateWallEdges uses the same assignment, so the
    // two must change together.
    make(kBottom, wallEdge, "wallEdge", 0);
    make(kTop, wallEdge, "wallEdge", 180);
    make(kLeft, wallEdge, "wallEdge", 90);
    make(kRight, wallEdge, "wallEdge", -90);
    make(kTopLeft, wallCorner, "wallCorner", 0);
    make(kBottomLeft, wallCorner, "wallCorner", 90);
    make(kTopRight, wallCorner, "wallCorner", -90);
    make(kBottomRight, wallCorner, "wallCorner", 180);
}

bool Tile::ShouldHaveWallEdgeNextTo(const Tile* tile)
{
    // No tile there counts as a wall, so the rim of the maze is edged like a wall.
    if (tile == nullptr)
        return true;
    for (const Item* item : tile->items)
        if (item->IsWall())
            return true;
    return false;
}

void Tile::UpdateWallEdges()
{
    const int32_t x = coord.x, y = coord.y;
    const bool top = y == maze->gridHeight - 1, bottom = y == 0, left = x == 0, right = x == maze->gridWidth - 1;
    // A piece whose art was missing is null and is passed over.
    auto show = [&](Edge field, bool shown) {
        if (m_wallEdges[field])
            m_wallEdges[field]->SetEnabled(shown);
    };
    // kBottom looks at the neighbour with y + 1 and kTop at the one with y - 1, matching the turns
    // given in MakeWallEdges.
    show(kBottom, ShouldHaveWallEdgeNextTo(maze->TileAt(x, y + 1)) || top);
    show(kTop, ShouldHaveWallEdgeNextTo(maze->TileAt(x, y - 1)) || bottom);
    show(kLeft, ShouldHaveWallEdgeNextTo(maze->TileAt(x - 1, y)) || left);
    show(kRight, ShouldHaveWallEdgeNextTo(maze->TileAt(x + 1, y)) || right);
    show(kTopLeft, ShouldHaveWallEdgeNextTo(maze->TileAt(x - 1, y + 1)));
    show(kBottomLeft, ShouldHaveWallEdgeNextTo(maze->TileAt(x - 1, y - 1)));
    show(kTopRight, ShouldHaveWallEdgeNextTo(maze->TileAt(x + 1, y + 1)));
    show(kBottomRight, ShouldHaveWallEdgeNextTo(maze->TileAt(x + 1, y - 1)));
}

void Tile::TriggerUpdateWallEdges()
{
    // A tile's pieces depend on the items of the eight tiles around it, so a change here can alter
    // the look of those eight but of nothing further away.
    UpdateWallEdges();
    static const int32_t kAround[8][2] = {{-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}};
    for (const auto& step : kAround)
        if (Tile* neighbour = maze->TileAt(coord.x + step[0], coord.y + step[1]))
            neighbour->UpdateWallEdges();
}
} // namespace Corlith
