/*
 * Runs a maze's frame and decides which items meet. Each frame ticks the action resolver, tests
 * moving items for contact, steps the items on the update list, then runs the items' own callbacks
 * and due delayed calls. Neighbour and sight tests run instead when an item reaches or starts to
 * leave a tile. Any of these may call into items whose actions move, list or destroy others, so
 * loops walk copies or regather their candidates, and liveness is checked again after calls. The
 * indexed searches must visit pairs in the order a full scan of the item list would.
 */
#include "Game/Corlith/Maze/Maze.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Game/Corlith/Maze/Item.h"
#include "Game/Corlith/Services/Useful.h"

namespace Corlith
{
namespace
{
// The per-frame loops' forms of the engine null test and of a partner-list lookup.
inline bool Present(const Item* item) { return item != nullptr && !item->destroyed; }

// Far apart and in no contact: the full collision test would change nothing.
inline bool FarApart(const Item& a, const Item& b)
{
    // Uses the same reach as TestForCollision, so skipping a pair here never hides a contact.
    // Sizes 0.3 and 0.3 with half moves 0.05 and 0.05 give 0.7: a gap of 0.7 on one axis is enough
    // to skip. A pair already in contact is never skipped, because its parting must still be
    // noticed. A NaN gap fails the comparison and goes to the full test.
    const float reach = a.collisionSize + b.collisionSize + a.halfLastMoveDistance + b.halfLastMoveDistance;
    return (std::fabs(a.halfwayLastTwoMoves.x - b.halfwayLastTwoMoves.x) >= reach ||
            std::fabs(a.halfwayLastTwoMoves.y - b.halfwayLastTwoMoves.y) >= reach) &&
           !a.IsCollidingWith(&b) && !b.IsCollidingWith(&a);
}

inline bool Lists(const std::vector<Item*>& list, const Item* item)
{
    return !list.empty() && std::find(list.begin(), list.end(), item) != list.end();
}
} // namespace

Maze::Maze() = default;
// The body runs before the members are destroyed, so the items still exist while the resolver lets
// go of this maze.
Maze::~Maze() { GetIActionResolver().MazeGone(*this); }

Tile& Maze::CreateTile()
{
    // Held by pointer so that the returned reference stays valid when the vector grows.
    m_ownedTiles.push_back(std::make_unique<Tile>());
    return *m_ownedTiles.back();
}

Item& Maze::CreateItem()
{
    m_ownedItems.push_back(std::make_unique<Item>());
    // The item's slot in m_ownedItems; RemoveItem only unlists an item, so the slot stays its own.
    m_ownedItems.back()->mazeIndex = int32_t(m_ownedItems.size() - 1);
    return *m_ownedItems.back();
}

Tile* Maze::TileAt(int32_t x, int32_t y) const
{
    if (x < 0 || x >= gridWidth || y < 0 || y >= gridHeight)
        return nullptr;
    // Row by row: in a grid 5 wide, tile (2, 3) is index 17. The size check covers a tile list
    // that is still shorter than the grid.
    const std::size_t index = std::size_t(x) + std::size_t(y) * std::size_t(gridWidth);
    return index < tiles.size() ? tiles[index] : nullptr;
}

Tile* Maze::TileAt(const Vector3f& worldCoord, bool noNull) const
{
    // With tileWidth 1, x = 2.6 becomes 3.1 and gives column 3, while x = -1.2 becomes -0.7 and
    // gives column 0.
    int32_t x = int32_t(std::trunc((worldCoord.x + tileWidth / 2) / tileWidth));
    int32_t y = int32_t(std::trunc((worldCoord.y + tileHeight / 2) / tileHeight));
    if (noNull)
    {
        // The inner max keeps the upper bound from falling below 0, which std::clamp requires. On
        // an empty grid the lookup still returns null, even with noNull.
        x = std::clamp(x, 0, std::max(gridWidth - 1, 0));
        y = std::clamp(y, 0, std::max(gridHeight - 1, 0));
    }
    return TileAt(x, y);
}

Tile* Maze::NearestEmptyTile(const Vector2f& worldCoord) const
{
    Tile* best = nullptr;
    float bestDistance = std::numeric_limits<float>::infinity();
    for (Tile* tile : tiles)
    {
        if (!tile->items.empty())
            continue;
        const Vector3f at = tile->WorldPosition();
        const float dx = worldCoord.x - (at.x + tileWidth / 2), dy = worldCoord.y - (at.y + tileHeight / 2);
        const float distance = std::sqrt(dx * dx + dy * dy);
        // Strictly less, so the first of equally near tiles in list order wins; null is returned
        // when no tile is empty.
        if (distance < bestDistance)
        {
            bestDistance = distance;
            best = tile;
        }
    }
    return best;
}

float Maze::PosToZ(const Vector2f& pos) const
{
    // One column adds 1 and one row adds gridWidth, so each row has its own range of depths. In a
    // 10 by 8 grid of unit tiles, (3, 2) gives 3 + 20 - 80 - 500 = -557.
    return pos.x / tileWidth + (pos.y / tileHeight) * float(gridWidth) - float(gridWidth * gridHeight) - 500.0f;
}

Item* Maze::ItemWithId(int32_t itemId) const
{
    for (Item* item : items)
        if (item->itemId == itemId)
            return item;
    return nullptr;
}

void Maze::AddItem(Item& item)
{
    if (item.data)
        if (const GSValue* itemCost = item.data->Find("cost"))
            cost += Useful::ObjectToInt(*itemCost);
    // Never cleared again here. A second listing overwrites the item's stamp, so stamps no longer
    // describe the list's order and the stamp-based searches must give way to full scans.
    if (item.listedInMaze)
        m_itemsListedTwice = true;
    item.listedInMaze = true;
    // Stamps only grow and start at 1, so ascending stamps follow the order of `items` and 0 can
    // stand for "before everything".
    item.listedStamp = m_nextListedStamp++;
    items.push_back(&item);
}

void Maze::RemoveItem(Item& item)
{
    IMazeHost& host = GetIMazeHost();
    // AddItem always charges the cost, but it is given back only outside testing and publishing,
    // so items lost in such a run leave the total unchanged.
    if (item.data && !host.Testing() && !host.Publishing())
        if (const GSValue* itemCost = item.data->Find("cost"))
            cost -= Useful::ObjectToInt(*itemCost);
    // Erases every occurrence, so clearing the listed mark is right even for an item listed twice.
    std::erase(items, &item);
    item.listedInMaze = false;
    DoesNotNeedUpdate(item);
}

void Maze::NeedsUpdate(Item& item)
{
    // The flag mirrors membership of itemsToUpdate, which avoids a search and keeps an item from
    // being queued twice. Changing the list directly would break that match.
    if (!item.onUpdateList)
    {
        item.onUpdateList = true;
        itemsToUpdate.push_back(&item);
    }
}

void Maze::DoesNotNeedUpdate(Item& item)
{
    if (item.onUpdateList)
    {
        item.onUpdateList = false;
        std::erase(itemsToUpdate, &item);
    }
}

void Maze::Start()
{
    mazeLifeTime = 0.0f;
    specialActionHistory.clear();
}

void Maze::Update(float dt)
{
    ++frameCount;
    m_deltaTime = dt;
    // Waits begun during this frame count from the next one.
    GetIActionResolver().Frame(*this, dt);
    IMazeHost& host = GetIMazeHost();
    // A pause stops mazeLifeTime, the collision tests and the item steps; the callbacks and
    // delayed calls further down still run.
    const bool paused = (host.SolveScreenAlive() && host.SolvePaused()) || (host.ReplayScreenAlive() && host.ReplayPaused());
    m_paused = paused;
    if (!paused)
    {
        mazeLifeTime += dt;
        // During a replay no contacts are tested here.
        if (!host.ReplayScreenAlive())
        {
            if (pairIndex)
                TestMoversForCollision();
            else
                TestMoversAgainstEveryItem();
        }
        // Stepping an item may change itemsToUpdate, so a copy is walked; items queued meanwhile
        // wait for the next frame.
        const std::vector<Item*> stepping = itemsToUpdate;
        for (Item* a : stepping)
        {
            if (!Alive(a))
                continue;
            a->CustomUpdate();
            // A carried item steps right after its carrier, so it works from the carrier's new
            // state. The step may have destroyed either one, so both are checked again.
            if (Alive(a) && Alive(a->carrying))
                a->carrying->CustomUpdate();
        }
    }

    // The items' own frame callbacks, then the waits that have come due (coroutines resume after Update).
    const std::vector<Item*> all = items;
    for (Item* item : all)
        if (Alive(item))
            item->Update();
    // Advances even while paused, unlike mazeLifeTime.
    m_clock += dt;
    // The index moves on only when nothing was erased, since an erase brings the next entry into
    // the same slot.
    for (std::size_t i = 0; i < m_delayed.size();)
    {
        if (!Alive(m_delayed[i].item))
        {
            m_delayed.erase(m_delayed.begin() + std::ptrdiff_t(i));
            continue;
        }
        // The small tolerance absorbs rounding in the summed frame times, which could otherwise
        // hold a call back one more frame.
        if (m_delayed[i].due <= m_clock + 1e-9)
        {
            // Moved out and erased before it runs, because the call may itself use After and
            // reallocate m_delayed. Such a new entry lands at the end, so one with a zero wait
            // still runs in this loop.
            auto call = std::move(m_delayed[i].call);
            m_delayed.erase(m_delayed.begin() + std::ptrdiff_t(i));
            call();
            continue;
        }
        ++i;
    }
    // Reads each entry's flag directly, so KeepUntilDone must be given a non-null one.
    std::erase_if(m_transient, [](const auto& entry) { return *entry.second; });
}

void Maze::TestMoversAgainstEveryItem()
{
    // Each mover against every item not yet taken as a mover: the movers already taken are stamped
    // with this pass instead of being erased from a copy.
    const std::vector<Item*> moving = itemsToUpdate;
    const std::vector<Item*> others = items;
    const uint32_t pass = ++m_collisionPass;
    for (Item* a : moving)
    {
        // Stamped before the inner loop, so a mover skips itself and two movers are tested once:
        // with A then B moving, A tests B, and B later passes over A.
        a->collisionPass = pass;
        for (Item* b : others)
        {
            if (!Present(a))
                break;
            if (b->collisionPass == pass || !Present(b))
                continue;
            if (FarApart(*a, *b))
                continue;
            TestForCollision(*a, *b);
        }
    }
}

void Maze::TestMoversForCollision()
{
    // The same pairs in the same order as against every item, but each mover looks only at the
    // items of the tiles within its reach and at its partners. Whatever a pair's actions do may move
    // any item, so after a call out that moved one the index is checked and the candidates gathered
    // again.
    const std::vector<Item*> moving = itemsToUpdate;
    // Candidates are positions in this copy, so it must keep its order for the whole pass, even if
    // `items` changes.
    m_collisionCopy = items;
    IndexCollisionCopy();
    const uint32_t pass = ++m_collisionPass;
    std::vector<int32_t> candidates;
    for (Item* a : moving)
    {
        a->collisionPass = pass;
        // The last position examined. Each new gathering starts beyond it, so no pair is repeated
        // and the order of a full scan is kept.
        int32_t after = -1;
        bool gather = true;
        while (gather && Present(a))
        {
            gather = false;
            CollisionCandidates(*a, after, candidates);
            for (const int32_t i : candidates)
            {
                if (!Present(a))
                    break;
                after = i;
                Item* b = m_collisionCopy[std::size_t(i)];
                if (b->collisionPass == pass || !Present(b) || FarApart(*a, *b))
                    continue;
                // Taken before the test so that a change made by the pair's actions shows. A call
                // that changed no layout leaves the remaining candidates valid.
                const uint64_t layout = m_layoutChanges;
                if (TestPairForCollision(*a, *b) && m_layoutChanges != layout)
                {
                    // Positions and extents may be unchanged when only the partners differ; then
                    // gathering again is enough and the index is kept.
                    if (CollisionIndexStale())
                        IndexCollisionCopy();
                    gather = true;
                    break;
                }
            }
        }
    }
    m_collisionCopy.clear();
}

void Maze::IndexCollisionCopy()
{
    const std::size_t count = m_collisionCopy.size();
    m_collisionSpots.resize(count);
    m_unplaced.clear();
    m_maxExtent = 0.0f;
    const bool finiteTiles = std::isfinite(tileWidth) && std::isfinite(tileHeight) && tileWidth > 0 && tileHeight > 0;
    // When false, the spots are still recorded for the staleness check, but no cells are filled
    // and every later item becomes a candidate.
    m_indexUsable = finiteTiles && gridWidth > 0 && gridHeight > 0 && count <= std::size_t(INT32_MAX);
    const std::size_t cells = m_indexUsable ? std::size_t(gridWidth) * std::size_t(gridHeight) : 0;
    m_cellStarts.assign(cells + 1, 0);
    std::vector<int32_t> cellOf(count, -1);
    for (std::size_t i = 0; i < count; ++i)
    {
        Item& item = *m_collisionCopy[i];
        // Lets CollisionCandidates go from a partner's pointer to its position in the copy.
        item.collisionOrder = int32_t(i);
        const CollisionSpot spot{item.halfwayLastTwoMoves.x, item.halfwayLastTwoMoves.y,
                                 item.collisionSize + item.halfLastMoveDistance};
        m_collisionSpots[i] = spot;
        // Negated so that a NaN extent also enters. It becomes infinity, which makes every mover's
        // reach infinite and so turns off the narrowing.
        if (!(spot.extent <= m_maxExtent))
            m_maxExtent = std::isnan(spot.extent) ? std::numeric_limits<float>::infinity() : spot.extent;
        if (!m_indexUsable)
            continue;
        if (std::isnan(spot.x) || std::isnan(spot.y))
        {
            m_unplaced.push_back(int32_t(i));
            continue;
        }
        cellOf[i] = CellColumn(spot.x) + CellRow(spot.y) * gridWidth;
        // Counted one slot ahead so that the running sum below turns counts into starts: cells
        // holding 2, 0 and 3 items give 0, 2, 2, 5, and cell c owns the entries from start c up to
        // start c + 1.
        ++m_cellStarts[std::size_t(cellOf[i]) + 1];
    }
    if (!m_indexUsable)
        return;
    for (std::size_t c = 0; c < cells; ++c)
        m_cellStarts[c + 1] += m_cellStarts[c];
    m_cellEntries.resize(std::size_t(m_cellStarts[cells]));
    // A separate write cursor per cell, so the starts themselves stay intact for lookups.
    std::vector<int32_t> fill(m_cellStarts.begin(), m_cellStarts.end() - 1);
    // In copy order within each cell, so a cell's entries ascend.
    for (std::size_t i = 0; i < count; ++i)
        if (cellOf[i] >= 0)
            m_cellEntries[std::size_t(fill[std::size_t(cellOf[i])]++)] = int32_t(i);
}

int32_t Maze::CellColumn(float x) const
{
    // Rounds to the nearest column, so 2.4 gives 2 with unit tiles. Positions outside the grid
    // fall into the border column. Larger x never gives a smaller column, so looking up both ends
    // of a reach spans every item between them. Clamping comes before the cast so the value fits;
    // x must not be NaN, and the grid must have a column.
    const double column = std::floor(double(x) / double(tileWidth) + 0.5);
    return int32_t(std::clamp(column, 0.0, double(gridWidth - 1)));
}

int32_t Maze::CellRow(float y) const
{
    const double row = std::floor(double(y) / double(tileHeight) + 0.5);
    return int32_t(std::clamp(row, 0.0, double(gridHeight - 1)));
}

bool Maze::CollisionIndexStale() const
{
    for (std::size_t i = 0; i < m_collisionCopy.size(); ++i)
    {
        const Item& item = *m_collisionCopy[i];
        const CollisionSpot& spot = m_collisionSpots[i];
        const float extent = item.collisionSize + item.halfLastMoveDistance;
        // Compares bits rather than values, so an unchanged NaN counts as unchanged and does not
        // force a rebuild every time. Zero against negative zero counts as a change and merely
        // costs a rebuild.
        if (std::memcmp(&spot.x, &item.halfwayLastTwoMoves.x, sizeof(float)) != 0 ||
            std::memcmp(&spot.y, &item.halfwayLastTwoMoves.y, sizeof(float)) != 0 ||
            std::memcmp(&spot.extent, &extent, sizeof(float)) != 0)
            return true;
    }
    return false;
}

void Maze::CollisionCandidates(const Item& a, int32_t after, std::vector<int32_t>& out)
{
    out.clear();
    const int32_t count = int32_t(m_collisionCopy.size());
    // Also the choice when the index finds more than an eighth of what is left: with 40 items and
    // after = -1, six candidates give 48 against 41, so all are taken.
    auto everything = [&] {
        out.clear();
        for (int32_t i = after + 1; i < count; ++i)
            out.push_back(i);
    };
    // The widest reach this mover has with any item, a little wider so rounding cannot drop a pair.
    float reach = a.collisionSize + a.halfLastMoveDistance + m_maxExtent;
    reach += std::fabs(reach) * 1e-4f + 1e-4f;
    const float ax = a.halfwayLastTwoMoves.x, ay = a.halfwayLastTwoMoves.y;
    if (!m_indexUsable || !std::isfinite(reach) || !std::isfinite(ax) || !std::isfinite(ay))
        return everything();
    // Raising the mark unmarks everything at once. When it wraps to 0 the old marks are wiped,
    // because 0 is what fresh entries hold and must never be the current mark.
    if (++m_candidateMark == 0)
    {
        m_candidateMarks.assign(m_candidateMarks.size(), 0);
        m_candidateMark = 1;
    }
    m_candidateMarks.resize(std::size_t(count), 0);
    auto take = [&](int32_t i) {
        // Drops positions already passed and those reached twice, such as a contact partner that
        // also stands in a nearby cell.
        if (i > after && m_candidateMarks[std::size_t(i)] != m_candidateMark)
        {
            m_candidateMarks[std::size_t(i)] = m_candidateMark;
            out.push_back(i);
        }
    };
    auto takeItem = [&](const Item* other) {
        // The stored order may come from an earlier index, so it counts only if the copy really
        // holds this item at that position.
        if (other != nullptr && other->collisionOrder >= 0 && other->collisionOrder < count &&
            m_collisionCopy[std::size_t(other->collisionOrder)] == other)
            take(other->collisionOrder);
    };
    if (reach >= 0)
    {
        const int32_t x0 = CellColumn(ax - reach), x1 = CellColumn(ax + reach);
        const int32_t y0 = CellRow(ay - reach), y1 = CellRow(ay + reach);
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x)
            {
                const std::size_t cell = std::size_t(x) + std::size_t(y) * std::size_t(gridWidth);
                for (int32_t e = m_cellStarts[cell]; e < m_cellStarts[cell + 1]; ++e)
                    take(m_cellEntries[std::size_t(e)]);
            }
    }
    for (const int32_t i : m_unplaced)
        take(i);
    // Partners count at any distance, since one that has moved out of reach must still be tested
    // to end the contact. Both directions are needed because either side alone may hold the
    // record.
    for (const Item* other : a.collidingWith)
        takeItem(other);
    for (const Item* other : a.CollidedBy())
        takeItem(other);
    // A crowd on the tiles around: looking at every later item costs no more than sorting them.
    if (out.size() * 8 > std::size_t(count - after))
        return everything();
    // Cells were visited by row and column; sorting restores the copy's order, which the caller
    // relies on for `after`.
    std::sort(out.begin(), out.end());
}

bool Maze::TestPairForCollision(Item& a, Item& b)
{
    const uint64_t before = m_callOuts;
    TestForCollision(a, b);
    return m_callOuts != before;
}

void Maze::After(float seconds, Item& item, std::function<void()> call)
{
    // Stored as an absolute time on m_clock, in double so that long sums of short frames lose
    // little.
    m_delayed.push_back({m_clock + double(seconds), &item, std::move(call)});
}

void Maze::KeepUntilDone(MazeObjectPtr object, std::shared_ptr<bool> done)
{
    m_transient.emplace_back(std::move(object), std::move(done));
}

void Maze::TestForCollision(Item& a, Item& b)
{
    if (&a == &b)
        return;
    const float reach = a.collisionSize + b.collisionSize + a.halfLastMoveDistance + b.halfLastMoveDistance;
    const float dx = std::fabs(a.halfwayLastTwoMoves.x - b.halfwayLastTwoMoves.x);
    const float dy = std::fabs(a.halfwayLastTwoMoves.y - b.halfwayLastTwoMoves.y);
    if (!a.IsCollidingWith(&b) && !b.IsCollidingWith(&a))
    {
        if (a.tile == nullptr || b.tile == nullptr || a.cannotCollideWith == &b || b.cannotCollideWith == &a)
            return;
        // A box test: both axes must be within reach, and both items must be lower than 0.5.
        // Height matters only for starting a contact, not for keeping one.
        if (dx < reach && dy < reach && a.position.height < 0.5f && b.position.height < 0.5f)
        {
            ++m_callOuts;
            a.CollideWith(b);
            // The first item's action may have destroyed either one, so the second call is made
            // only if both remain.
            if (Present(&b) && Present(&a))
                b.CollideWith(a);
        }
    }
    else if (dx > reach || dy > reach || a.tile == nullptr || b.tile == nullptr)
    {
        // One axis beyond reach, or a lost tile, ends the contact. At exactly the reach a contact
        // neither starts nor ends.
        ++m_callOuts;
        a.UncollideWith(b);
        b.UncollideWith(a);
    }
}

void Maze::TestForNeighbour(Item& a, Item& b)
{
    // Only B's progress between tiles is checked: one still on its way is not met, while A is the
    // item that has just arrived.
    if (a.tile == nullptr || b.tile == nullptr || &a == &b || b.ratioToNewTile > 0)
        return;
    if (a.tile->IsNextTo(*b.tile))
    {
        ++m_callOuts;
        a.NeighbourWith(b);
        if (Alive(&a) && Alive(&b))
            b.NeighbourWith(a);
    }
}

void Maze::TestForUnneighbour(Item& a, Item& b)
{
    // A record on one side is enough, and then both sides are told when the tiles are no longer
    // adjacent.
    if (!Lists(a.neighbourWith, &b) && !Lists(b.neighbourWith, &a))
        return;
    if (a.tile == nullptr || b.tile == nullptr || !a.tile->IsNextTo(*b.tile))
    {
        ++m_callOuts;
        a.UnneighbourWith(b);
        b.UnneighbourWith(a);
    }
}

void Maze::TestForSeeing(Item& a, Item& b)
{
    if (a.tile == nullptr || b.tile == nullptr || &a == &b)
        return;
    // Read once, so the later directions still use the tiles from the start even if an action
    // moves one of the items.
    const int32_t ax = a.tile->coord.x, ay = a.tile->coord.y, bx = b.tile->coord.x, by = b.tile->coord.y;
    // Whether anything on the tiles strictly between blocks the view of A and of B.
    auto scan = [&](bool horizontal, int32_t from, int32_t to, int32_t fixed, bool& blocksA, bool& blocksB) {
        // With A at column 5 and B at column 2, columns 3 and 4 are scanned; adjacent or shared
        // tiles leave nothing to scan. Each viewer has its own answer because an item may block
        // one and not the other.
        blocksA = blocksB = false;
        for (int32_t i = from + 1; i < to; ++i)
        {
            Tile* between = horizontal ? TileAt(i, fixed) : TileAt(fixed, i);
            if (between == nullptr)
                continue;
            const std::vector<Item*> standing = between->items;
            for (Item* o : standing)
            {
                if (o->LooksBlockingTo(a))
                    blocksA = true;
                if (o->LooksBlockingTo(b))
                    blocksB = true;
            }
        }
    };
    bool blockA = false, blockB = false;
    // The zero difference is included in all four directions, so items sharing a tile are tested
    // as seeing each other every way. The limit of 4 must match the span in ItemsInSightOfTile, or
    // the indexed search would miss pairs.
    if (ay == by && ax - bx >= 0 && ax - bx <= 4)
    {
        scan(true, bx, ax, ay, blockA, blockB);
        if (a.seeingEnabled && !blockA)
        {
            ++m_callOuts;
            a.SeeLeft(b);
        }
        if (b.seeingEnabled && !blockB && Alive(&b) && Alive(&a))
        {
            ++m_callOuts;
            b.SeeRight(a);
        }
    }
    // The actions just run may have destroyed either item, so this is checked before each further
    // direction.
    if (!Alive(&a) || !Alive(&b))
        return;
    if (ay == by && bx - ax >= 0 && bx - ax <= 4)
    {
        scan(true, ax, bx, ay, blockA, blockB);
        if (a.seeingEnabled && !blockA)
        {
            ++m_callOuts;
            a.SeeRight(b);
        }
        if (b.seeingEnabled && !blockB && Alive(&b) && Alive(&a))
        {
            ++m_callOuts;
            b.SeeLeft(a);
        }
    }
    if (!Alive(&a) || !Alive(&b))
        return;
    // y points up, so a larger row for A means that A looks down at B.
    if (ax == bx && ay - by >= 0 && ay - by <= 4)
    {
        scan(false, by, ay, ax, blockA, blockB);
        if (a.seeingEnabled && !blockA)
        {
            ++m_callOuts;
            a.SeeDown(b);
        }
        if (b.seeingEnabled && !blockB && Alive(&b) && Alive(&a))
        {
            ++m_callOuts;
            b.SeeUp(a);
        }
    }
    if (!Alive(&a) || !Alive(&b))
        return;
    if (ax == bx && by - ay >= 0 && by - ay <= 4)
    {
        scan(false, ay, by, ax, blockA, blockB);
        if (a.seeingEnabled && !blockA)
        {
            ++m_callOuts;
            a.SeeUp(b);
        }
        if (b.seeingEnabled && !blockB && Alive(&b) && Alive(&a))
        {
            ++m_callOuts;
            b.SeeDown(a);
        }
    }
}

void Maze::ItemReachedTile(Item& t)
{
    IMazeHost& host = GetIMazeHost();
    if (!host.SolveScreenAlive())
        return;
    auto meet = [&](Item& o) {
        if (t.neighbourEnabled || o.neighbourEnabled)
            TestForNeighbour(t, o);
        if (Alive(&t) && Alive(&o) && (t.seeingEnabled || o.seeingEnabled))
            TestForSeeing(t, o);
    };
    // The narrowed search needs trustworthy stamps and a tile that the grid lookup finds;
    // otherwise every listed item is tried.
    if (!pairIndex || m_itemsListedTwice || (t.tile != nullptr && TileAt(t.tile->coord) != t.tile))
    {
        const std::vector<Item*> all = items;
        for (Item* o : all)
        {
            if (!Alive(&t))
                return;
            if (Alive(o))
                meet(*o);
        }
    }
    else
    {
        // Only the items on the tiles in T's row and column within sight can meet it; what their
        // actions do may move anything, so after a call out the candidates are gathered again.
        const uint64_t limit = m_nextListedStamp;
        uint64_t after = 0;
        std::vector<Item*> candidates;
        for (bool gather = true; gather;)
        {
            gather = false;
            if (!Alive(&t))
                return;
            if (t.tile == nullptr)
                break;
            ItemsInSightOfTile(t, after, limit, candidates);
            for (Item* o : candidates)
            {
                if (!Alive(&t))
                    return;
                // Moved on before anything can skip or stop, so a new gathering never returns to
                // this item.
                after = o->listedStamp;
                if (!Alive(o))
                    continue;
                const uint64_t calls = m_callOuts;
                meet(*o);
                if (m_callOuts != calls)
                {
                    gather = true;
                    break;
                }
            }
        }
    }
    if (Alive(&t) && t.type == "hero" && t.tile != nullptr && host.SolveScreenAlive())
    {
        if (!t.tile->hint)
            host.HideSage();
        else
        {
            // Looks for a "start" item among those on the hero's tile, which alone decides the
            // second value passed on.
            const bool onStart = std::any_of(t.tile->items.begin(), t.tile->items.end(),
                                             [](const Item* item) { return item->type == "start"; });
            host.ShowSage(*t.tile->hint, onStart ? 2.5f : 0.0f);
            // A hint is used up when shown, so the hero's next arrival on this tile hides the sage
            // instead.
            t.tile->hint.reset();
        }
    }
}

void Maze::ItemStartedToLeaveTile(Item& t)
{
    if (GetIMazeHost().ReplayScreenAlive())
        return;
    if (!pairIndex || m_itemsListedTwice)
    {
        const std::vector<Item*> all = items;
        for (Item* o : all)
            if (Alive(&t) && Alive(o))
                TestForUnneighbour(t, *o);
        return;
    }
    // Only T's partners either way can end a neighbourship with it.
    const uint64_t limit = m_nextListedStamp;
    // Works as in ItemReachedTile: resume after the last stamp tried, and gather again once an
    // action has run.
    uint64_t after = 0;
    std::vector<Item*> candidates;
    for (bool gather = true; gather && Alive(&t);)
    {
        gather = false;
        NeighbourPartners(t, after, limit, candidates);
        for (Item* o : candidates)
        {
            if (!Alive(&t))
                return;
            after = o->listedStamp;
            if (!Alive(o))
                continue;
            const uint64_t calls = m_callOuts;
            TestForUnneighbour(t, *o);
            if (m_callOuts != calls)
            {
                gather = true;
                break;
            }
        }
    }
}

namespace
{
void SortByListing(std::vector<Item*>& out)
{
    // Stamps differ between listed items, so equal neighbours after sorting are the same item
    // found twice, and unique removes them.
    std::sort(out.begin(), out.end(), [](const Item* a, const Item* b) { return a->listedStamp < b->listedStamp; });
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

inline bool ListedBetween(const Item* item, uint64_t after, uint64_t limit)
{
    // Both ends are exclusive: `after` was already handled and `limit` is the first stamp given
    // out after the search began.
    return item != nullptr && item->listedInMaze && item->listedStamp > after && item->listedStamp < limit;
}
} // namespace

void Maze::ItemsInSightOfTile(const Item& t, uint64_t after, uint64_t limit, std::vector<Item*>& out) const
{
    out.clear();
    const int32_t tx = t.tile->coord.x, ty = t.tile->coord.y;
    auto takeTile = [&](int32_t x, int32_t y) {
        if (Tile* tile = TileAt(x, y))
            for (Item* o : tile->items)
                if (o->tile == tile && ListedBetween(o, after, limit))
                    out.push_back(o);
    };
    // Sight reaches four tiles; neighbours are one tile away.
    for (int32_t d = -4; d <= 4; ++d)
    {
        // A cross of at most 17 tiles: nine in the row and eight more in the column, with the
        // centre taken once. Tiles outside the grid come back null and are skipped.
        takeTile(tx + d, ty);
        if (d != 0)
            takeTile(tx, ty + d);
    }
    SortByListing(out);
}

void Maze::NeighbourPartners(const Item& t, uint64_t after, uint64_t limit, std::vector<Item*>& out)
{
    out.clear();
    for (Item* o : t.neighbourWith)
        if (ListedBetween(o, after, limit))
            out.push_back(o);
    // Mutual partners appear in both lists; the sort below removes the repeat.
    for (Item* o : t.NeighbouredBy())
        if (ListedBetween(o, after, limit))
            out.push_back(o);
    SortByListing(out);
}
} // namespace Corlith
