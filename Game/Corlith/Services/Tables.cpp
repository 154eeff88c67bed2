/*
 * Lays out cells in scrolling panels, downwards in rows or sideways as pages, and corrects how
 * lists follow a finger's drag. Both tables parent each added cell to the content panel, place it
 * from running counters or the cell count and enlarge the panel to fit. Emptying a table starts a
 * new list at once while the old cells hide and destroy themselves on their own. The sideways
 * table also holds a target position that its Update glides towards. ListFlick shares no state
 * with the tables and writes straight into the scroll view's drag state.
 */
#include "Game/Corlith/Services/Tables.h"

#include <algorithm>
#include <cmath>

#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/EventSystems/EventSystem.h"
#include "ScriptApi/EventSystems/ExecuteEvents.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UI/ScrollRect.h"
#include "ScriptApi/UIApi.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
ZE::RectTransform* RectOf(ZE::GameObject* object)
{
    return Script::As<ZE::RectTransform>(object->get_transform());
}

ObjectList* NewCellList()
{
    return Script::New<ObjectList>();
}

// Slides or fades the cell out; it destroys itself at the end.
void HideCell(ZE::GameObject* cell)
{
    // The list may still hold a cell that was destroyed elsewhere, so the object itself is tested
    // as well as the pointer.
    if (cell == nullptr || !ZE::Object::op_Implicit(cell))
        return;
    // The hiding is done by this component; a cell without one is left as it is.
    if (RectTransformDynamics* dynamics = cell->GetComponent<RectTransformDynamics>())
    {
        dynamics->destroyWhenHidden = true;
        dynamics->hidden = true;
    }
}

void HideAll(ObjectList* cells)
{
    // The null test covers the first emptying, before a list exists.
    for (int32_t i = 0; cells != nullptr && i < cells->get_Count(); ++i)
        HideCell(static_cast<ZE::GameObject*>(cells->get_Item(i)));
}

ZE::UI::ScrollRect* ScrollOf(ZE::Component* owner)
{
    return owner->get_gameObject()->GetComponent<ZE::UI::ScrollRect>();
}
} // namespace

// ---- Table ----
void Table::Ctor()
{
    columns = 1;
    cellPadding = 4;
    topPadding = 10;
    cellHeight = 90;
}

void Table::Awake()
{
    // AddCell measures the panel through this pointer, so Awake has to run before cells are added.
    contentRectTransform = contentPanel != nullptr ? RectOf(contentPanel) : nullptr;
    EmptyTable();
}

ZE::GameObject* Table::CellAt(int32_t index) const
{
    return static_cast<ZE::GameObject*>(cells->get_Item(index));
}

// The old cells may still be hiding while new ones arrive; they are no longer in the list, and the
// new ones are laid out from the top as if the panel were bare.
void Table::EmptyTable()
{
    HideAll(cells);
    cells = NewCellList();
    rowCounter = 0;
    // nextY is the lower edge of the last row and runs negative, downwards from the top.
    nextY = -topPadding;
    columnCounter = 0;
    ScrollToTopInstantly();
}

// Fills the row from left to right and opens a new one when it is full. With the constructor's
// paddings and cells 90 high, the first row takes nextY from -10 to -104, puts the cell's centre
// at -59 and makes the panel 136 high.
void Table::AddCell(ZE::GameObject* cell)
{
    cell->get_transform()->SetParent(contentPanel->get_transform(), false);
    ZE::RectTransform* rect = RectOf(cell);
    const float width = contentRectTransform->get_rect().get_width();
    const int32_t column = columnCounter++;
    // Spreads the column centres evenly about the middle. One column gives 0; two columns on a
    // width of 300 give -60 and 60, three give -90, 0 and 90.
    const float x = float(column + 1) * (1.2f * width / float(columns + 1)) - 0.6f * width;
    const float h = rect->get_rect().get_height();
    // Only the first cell of a row moves the edge down, so its height counts for the whole row.
    if (column == 0)
        nextY -= cellPadding + h;
    // rowCounter goes up when a row is full, so a row still being filled isn't counted.
    if (columnCounter >= columns)
    {
        columnCounter = 0;
        ++rowCounter;
    }
    rect->set_anchoredPosition(ZE::Vector2(x, nextY + 0.5f * h));
    const ZE::Vector2 size = contentRectTransform->get_sizeDelta();
    contentRectTransform->set_sizeDelta(ZE::Vector2(size.x, -nextY + 8 * cellPadding));
    cells->Add(cell);
}

// Takes back one whole row, the reverse of AddCell for a table of one column: with cells 90 high,
// nextY goes from -198 back to -104.
void Table::RemoveLastCell()
{
    if (cells == nullptr || cells->get_Count() == 0)
        return;
    ZE::GameObject* last = CellAt(cells->get_Count() - 1);
    nextY += cellPadding + RectOf(last)->get_rect().get_height();
    HideCell(last);
    cells->RemoveAt(cells->get_Count() - 1);
    --rowCounter;
}

void Table::ScrollToTopInstantly()
{
    // For a vertical scroll view 1 is the top and 0 the bottom.
    if (ZE::UI::ScrollRect* scroll = ScrollOf(this))
        scroll->set_verticalNormalizedPosition(1);
}

// ---- SidewaysTable ----
void SidewaysTable::Start()
{
    EmptyTable();
}

void SidewaysTable::EmptyTable()
{
    HideAll(cells);
    cells = NewCellList();
    ScrollToCellInstantly(0);
}

void SidewaysTable::AddCell(ZE::GameObject* cell)
{
    if (cells == nullptr)
        cells = NewCellList();
    cell->get_transform()->SetParent(contentPanel->get_transform(), false);
    // Each cell is a page as wide as the table itself. At a width of 320 the centres lie at 160,
    // 480 and so on, and two cells make the panel 640 wide.
    const float w = RectOf(get_gameObject())->get_sizeDelta().x;
    const int32_t before = cells->get_Count();
    cells->Add(cell);
    RectOf(cell)->set_anchoredPosition(ZE::Vector2(w / 2 + w * float(before), 0));
    ZE::RectTransform* content = RectOf(contentPanel);
    content->set_sizeDelta(ZE::Vector2(w * float(cells->get_Count()), content->get_sizeDelta().y));
    // Adding a cell changes what a normalized position means, so the table returns to the first
    // cell; a wish to open at another has to come after the last AddCell.
    ScrollToCellInstantly(0);
}

void SidewaysTable::Target(int32_t index)
{
    const int32_t count = cells != nullptr ? cells->get_Count() : 0;
    // The first cell is 0 and the last 1, so the third of five is 0.5. Fewer than two cells give
    // 0, which also avoids dividing by zero. The index isn't clamped.
    targetNormalizedX = count < 2 ? 0.0f : float(double(index) / double(count - 1));
}

void SidewaysTable::ScrollToCell(int32_t index)
{
    // Setting the target is enough; Update glides there over the next frames.
    Target(index);
}

void SidewaysTable::ScrollToCellInstantly(int32_t index)
{
    Target(index);
    StartCoroutine(ScrollToCellInstantlyCoroutine());
}

Script::Generator SidewaysTable::ScrollToCellInstantlyCoroutine()
{
    // Waits until the frame's changes to cells and panel are in place. The target is read only
    // after the wait, so the last one set in the frame counts.
    co_yield ZE::WaitForEndOfFrame::New();
    if (ZE::UI::ScrollRect* scroll = ScrollOf(this))
        scroll->set_horizontalNormalizedPosition(targetNormalizedX);
}

// Runs at every frame, not just after a request, so the view is drawn back to the target cell
// whatever else has moved it.
void SidewaysTable::Update()
{
    ZE::UI::ScrollRect* scroll = ScrollOf(this);
    if (scroll == nullptr)
        return;
    const float current = scroll->get_horizontalNormalizedPosition();
    const float d = targetNormalizedX - current;
    // Covers a share of the remaining distance each frame, a third of it at 60 frames per second.
    // The cap at 1 keeps a frame longer than 0.05 s from overshooting, and the last thousandth is
    // closed in one step.
    if (std::fabs(d) < 0.001f)
        scroll->set_horizontalNormalizedPosition(targetNormalizedX);
    else
        scroll->set_horizontalNormalizedPosition(current + d * std::min(20.0f * ZE::Time::get_deltaTime(), 1.0f));
}

// ---- registration ----
ZANTH_REGISTER(Table)
{
    c.Name("Corlith", "Table").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(contentPanel);
    ZANTH_PRIVATE_FIELD(contentRectTransform);
    ZANTH_FIELD(cells);
    ZANTH_FIELD(columns);
    ZANTH_PRIVATE_FIELD(columnCounter);
    ZANTH_FIELD(rowCounter);
    ZANTH_FIELD(cellPadding);
    ZANTH_FIELD(topPadding);
    ZANTH_FIELD(cellHeight);
    ZANTH_PRIVATE_FIELD(nextY);
    ZANTH_METHOD_AS(".ctor", &Table::Ctor);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(EmptyTable);
    ZANTH_METHOD(AddCell);
    ZANTH_METHOD(RemoveLastCell);
    ZANTH_METHOD(ScrollToTopInstantly);
}
ZANTH_REGISTER(SidewaysTable)
{
    c.Name("Corlith", "SidewaysTable").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(contentPanel);
    ZANTH_FIELD(cells);
    ZANTH_PRIVATE_FIELD(targetNormalizedX);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(EmptyTable);
    ZANTH_METHOD(AddCell);
    ZANTH_METHOD(ScrollToCell);
    ZANTH_METHOD(ScrollToCellInstantly);
}
ZANTH_REGISTER(FriendCell)
{
    c.Name("Corlith", "FriendCell").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(goButton);
    ZANTH_FIELD(titleText);
    ZANTH_FIELD(nameText);
    ZANTH_FIELD(numMazesText);
    ZANTH_FIELD(headImage);
    ZANTH_FIELD(bodyImage);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
// The sticker fields shared by the three maze cells, kept in one place so that their registered
// names stay alike. The last entry has no semicolon; the line that uses the macro adds it.
#define CORLITH_STICKERS()                                                                                              \
    ZANTH_FIELD(stickerImage);                                                                                          \
    ZANTH_FIELD(stickerWhite1);                                                                                         \
    ZANTH_FIELD(stickerWhite2);                                                                                         \
    ZANTH_FIELD(stickerWhite3);                                                                                         \
    ZANTH_FIELD(stickerWhite4)
ZANTH_REGISTER(OtherMazeCell)
{
    c.Name("Corlith", "OtherMazeCell").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(titleText);
    ZANTH_FIELD(numberText);
    ZANTH_FIELD(thumbRawImage);
    ZANTH_FIELD(solvedDynamics);
    ZANTH_FIELD(myMazeDynamics);
    ZANTH_FIELD(subtextText);
    ZANTH_FIELD(beTheFirstText);
    ZANTH_FIELD(numPlaysText);
    ZANTH_FIELD(ratingDynamics);
    ZANTH_FIELD(filledStarsDynamics);
    ZANTH_FIELD(playButton);
    CORLITH_STICKERS();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(PublishedMazeCell)
{
    c.Name("Corlith", "PublishedMazeCell").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(unpublishButton);
    ZANTH_FIELD(noPlaysText);
    ZANTH_FIELD(numPlaysText);
    ZANTH_FIELD(ratingDynamics);
    ZANTH_FIELD(replayButtonDynamics);
    ZANTH_FIELD(replayButton);
    ZANTH_FIELD(collectButtonText);
    ZANTH_FIELD(collectButtonDynamics);
    ZANTH_FIELD(collectButton);
    ZANTH_FIELD(filledStarsDynamics);
    ZANTH_FIELD(nudgeButtonDynamics);
    ZANTH_FIELD(nudgeButton);
    ZANTH_FIELD(titleText);
    ZANTH_FIELD(numberText);
    ZANTH_FIELD(thumbRawImage);
    CORLITH_STICKERS();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
ZANTH_REGISTER(UnpublishedMazeCell)
{
    c.Name("Corlith", "UnpublishedMazeCell").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(editButton);
    ZANTH_FIELD(deleteButton);
    ZANTH_FIELD(titleText);
    ZANTH_FIELD(numberText);
    ZANTH_FIELD(thumbRawImage);
    CORLITH_STICKERS();
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
}
#undef CORLITH_STICKERS

// Moves the drag's start back to where the finger first touched, so the content also covers the
// way to the drag threshold. Pressed at 100 and recognised at 110, the list follows by those 10
// too. This holds only if the scroll view's own handler has run first, as it would otherwise
// overwrite the value.
void ListFlick::OnBeginDrag(ZE::EventSystems::PointerEventData* eventData)
{
    auto* scroll = GetComponent<ZE::UI::ScrollRect>();
    if (scroll == nullptr || eventData == nullptr || eventData->button != ZE::EventSystems::kButtonLeft)
        return;
    // The scroll view has just taken the threshold's point as the drag's start.
    ZE::Vector2 pressed;
    // If the point can't be converted, the scroll view's own start stays in force.
    if (ZE::RectTransformUtility::ScreenPointToLocalPointInRectangle(scroll->get_viewRect(), eventData->pressPosition,
                                                                    eventData->get_pressEventCamera(), pressed))
        scroll->m_PointerStartLocalCursor = pressed;
}

// Gives the last movement before the lift its part in the speed with which the list runs on.
void ListFlick::OnEndDrag(ZE::EventSystems::PointerEventData* eventData)
{
    auto* scroll = GetComponent<ZE::UI::ScrollRect>();
    if (scroll == nullptr || scroll->m_Content == nullptr || eventData == nullptr ||
        eventData->button != ZE::EventSystems::kButtonLeft)
        return;
    // The lift's own move: followed as a drag would, and blended into the speed as the view blends
    // every dragged frame's.
    const ZE::Vector2 before = scroll->m_Content->get_anchoredPosition();
    scroll->OnDrag(eventData);
    const ZE::Vector2 moved = scroll->m_Content->get_anchoredPosition() - before;
    // Unscaled, so the speed comes out right even when the game's time is slowed or stopped.
    const float dt = ZE::Time::get_unscaledDeltaTime();
    // A lift without movement leaves the speed as it was, and a frame time of zero must not be
    // divided by.
    if (scroll->m_Inertia && dt > 0 && (moved.x != 0 || moved.y != 0))
    {
        // The longer the frame, the more the new speed counts. A move of 10 in 0.02 s is a speed
        // of 500, with a weight of 0.2, so a list at rest gets 100; from 0.1 s on the new speed
        // replaces the old.
        const float t = std::clamp(dt * 10, 0.0f, 1.0f);
        scroll->m_Velocity = scroll->m_Velocity + (moved / dt - scroll->m_Velocity) * t;
    }
}

ZANTH_REGISTER(ListFlick)
{
    c.Name("Corlith", "ListFlick").Parent<ZE::ScriptBehaviour>();
    // The event system finds its handlers by these interfaces, so both are declared along with the
    // two virtual methods that serve them.
    c.Implements<ZE::EventSystems::IBeginDragHandler>().Implements<ZE::EventSystems::IEndDragHandler>();
    ZANTH_VIRTUAL(OnBeginDrag);
    ZANTH_VIRTUAL(OnEndDrag);
}

// A new cell or table class needs a line here besides its registration block.
void RegisterTableClasses(Script::Image* image)
{
    Script::RegisterClass<Table>(image);
    Script::RegisterClass<ListFlick>(image);
    Script::RegisterClass<SidewaysTable>(image);
    Script::RegisterClass<FriendCell>(image);
    Script::RegisterClass<OtherMazeCell>(image);
    Script::RegisterClass<PublishedMazeCell>(image);
    Script::RegisterClass<UnpublishedMazeCell>(image);
}
} // namespace Corlith
