#pragma once

// The screens' lists: Table, a vertical list of one or more columns that grows downward as cells are
// added, and SidewaysTable, a horizontal strip of one cell a page with an eased scroll. Cells animate
// themselves in and out with their own panel dynamics; emptying a table hides every cell, which then
// destroys itself. The cell behaviours only hold the parts the screens fill.

#include <cstdint>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
struct RectTransform;
namespace EventSystems
{
struct PointerEventData;
}
namespace UI
{
struct Image;
struct RawImage;
} // namespace UI
} // namespace ZanthEngine
namespace GlyphKit
{
struct GlyphTextUI;
}

namespace Corlith
{
struct IndexedButton;
struct RectTransformDynamics;
using ObjectList = System::Collections::Generic::List<System::Object*>;

struct Table : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::GameObject* contentPanel;
    ZanthEngine::RectTransform* contentRectTransform;
    ObjectList* cells; // game objects, in order of addition
    int32_t columns;
    int32_t columnCounter;
    int32_t rowCounter;
    float cellPadding;
    float topPadding;
    float cellHeight;
    float nextY;

    void Ctor();
    void Awake();
    void EmptyTable();
    void AddCell(ZanthEngine::GameObject* cell);
    void RemoveLastCell();
    void ScrollToTopInstantly();
    int32_t CellCount() const { return cells != nullptr ? cells->get_Count() : 0; }
    ZanthEngine::GameObject* CellAt(int32_t index) const;
    ZANTH_MANAGED_CLASS(Table);
};

// On a vertical list's view, beside its scroll view: a quick flick scrolls the list as a slow drag
// does. The drag counts from where the finger went down (not from where it passed the drag
// threshold), and the move the finger makes in the frame it lifts is not lost: its speed carries on.
struct ListFlick : ZanthEngine::ScriptBehaviour
{
    void OnBeginDrag(ZanthEngine::EventSystems::PointerEventData* eventData);
    void OnEndDrag(ZanthEngine::EventSystems::PointerEventData* eventData);
    ZANTH_MANAGED_CLASS(ListFlick);
};

struct SidewaysTable : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::GameObject* contentPanel;
    ObjectList* cells;
    float targetNormalizedX;

    void Start();
    void Update();
    void EmptyTable();
    void AddCell(ZanthEngine::GameObject* cell);
    void ScrollToCell(int32_t index);
    void ScrollToCellInstantly(int32_t index);
    Script::Generator ScrollToCellInstantlyCoroutine();
    ZANTH_MANAGED_CLASS(SidewaysTable);

private:
    void Target(int32_t index);
};

// ---- the cells: holders of the parts the screens fill ----
struct FriendCell : ZanthEngine::ScriptBehaviour
{
    IndexedButton* goButton;
    GlyphKit::GlyphTextUI* titleText;
    GlyphKit::GlyphTextUI* nameText;
    GlyphKit::GlyphTextUI* numMazesText;
    ZanthEngine::UI::Image* headImage;
    ZanthEngine::UI::Image* bodyImage;
    void Start() {}
    void Update() {}
    ZANTH_MANAGED_CLASS(FriendCell);
};

struct OtherMazeCell : ZanthEngine::ScriptBehaviour
{
    GlyphKit::GlyphTextUI* titleText;
    GlyphKit::GlyphTextUI* numberText;
    ZanthEngine::UI::RawImage* thumbRawImage;
    RectTransformDynamics* solvedDynamics;
    RectTransformDynamics* myMazeDynamics;
    GlyphKit::GlyphTextUI* subtextText;
    GlyphKit::GlyphTextUI* beTheFirstText;
    GlyphKit::GlyphTextUI* numPlaysText;
    RectTransformDynamics* ratingDynamics;
    ObjectList* filledStarsDynamics;
    IndexedButton* playButton;
    ZanthEngine::UI::Image* stickerImage;
    ZanthEngine::UI::Image* stickerWhite1;
    ZanthEngine::UI::Image* stickerWhite2;
    ZanthEngine::UI::Image* stickerWhite3;
    ZanthEngine::UI::Image* stickerWhite4;
    void Start() {}
    void Update() {}
    ZANTH_MANAGED_CLASS(OtherMazeCell);
};

struct PublishedMazeCell : ZanthEngine::ScriptBehaviour
{
    IndexedButton* unpublishButton;
    GlyphKit::GlyphTextUI* noPlaysText;
    GlyphKit::GlyphTextUI* numPlaysText;
    RectTransformDynamics* ratingDynamics;
    RectTransformDynamics* replayButtonDynamics;
    IndexedButton* replayButton;
    GlyphKit::GlyphTextUI* collectButtonText;
    RectTransformDynamics* collectButtonDynamics;
    IndexedButton* collectButton;
    ObjectList* filledStarsDynamics;
    RectTransformDynamics* nudgeButtonDynamics;
    IndexedButton* nudgeButton;
    GlyphKit::GlyphTextUI* titleText;
    GlyphKit::GlyphTextUI* numberText;
    ZanthEngine::UI::RawImage* thumbRawImage;
    ZanthEngine::UI::Image* stickerImage;
    ZanthEngine::UI::Image* stickerWhite1;
    ZanthEngine::UI::Image* stickerWhite2;
    ZanthEngine::UI::Image* stickerWhite3;
    ZanthEngine::UI::Image* stickerWhite4;
    void Start() {}
    void Update() {}
    ZANTH_MANAGED_CLASS(PublishedMazeCell);
};

struct UnpublishedMazeCell : ZanthEngine::ScriptBehaviour
{
    IndexedButton* editButton;
    IndexedButton* deleteButton;
    GlyphKit::GlyphTextUI* titleText;
    GlyphKit::GlyphTextUI* numberText;
    ZanthEngine::UI::RawImage* thumbRawImage;
    ZanthEngine::UI::Image* stickerImage;
    ZanthEngine::UI::Image* stickerWhite1;
    ZanthEngine::UI::Image* stickerWhite2;
    ZanthEngine::UI::Image* stickerWhite3;
    ZanthEngine::UI::Image* stickerWhite4;
    void Start() {}
    void Update() {}
    ZANTH_MANAGED_CLASS(UnpublishedMazeCell);
};

void RegisterTableClasses(Script::Image* image);
} // namespace Corlith
