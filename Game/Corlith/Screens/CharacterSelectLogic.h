#pragma once

// The character screen: series, heads and bodies, skins, purchases, the nickname and the share
// picture.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/Corlith/Services/Data.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
struct Texture2D;
namespace UI
{
struct Image;
struct Slider;
} // namespace UI
} // namespace ZanthEngine

namespace Corlith
{
struct RectTransformDynamics;
struct SidewaysTable;
struct Table;

struct CharacterSelectLogic : ZanthEngine::ScriptBehaviour
{
    RectTransformDynamics* characterPanel;
    RectTransformDynamics* skinPanel;
    RectTransformDynamics* topBar;
    RectTransformDynamics* firstTimeTopBar;
    RectTransformDynamics* firstTimeOkButton;
    RectTransformDynamics* shareButton;
    RectTransformDynamics* buyHeadButton;
    RectTransformDynamics* buyBodyButton;
    ZanthEngine::UI::Slider* skinSlider;
    RectTransformDynamics* headLeftButton;
    RectTransformDynamics* headRightButton;
    RectTransformDynamics* bodyLeftButton;
    RectTransformDynamics* bodyRightButton;
    ZanthEngine::GameObject* headLabel;
    ZanthEngine::GameObject* bodyLabel;
    ZanthEngine::GameObject* headSeriesButtonText;
    ZanthEngine::GameObject* bodySeriesButtonText;
    ZanthEngine::GameObject* buyHeadButtonText;
    ZanthEngine::GameObject* buyBodyButtonText;
    SidewaysTable* headTable1;
    SidewaysTable* headTable2;
    SidewaysTable* headTable3;
    SidewaysTable* bodyTable1;
    SidewaysTable* bodyTable2;
    SidewaysTable* bodyTable3;
    ZanthEngine::GameObject* headCellPrefab;
    ZanthEngine::GameObject* bodyCellPrefab;
    bool showingSkins;
    int32_t headIndex;
    int32_t bodyIndex;
    System::String* selectedHeadSeriesName;
    System::String* selectedBodySeriesName;
    bool loaded;
    // The characters of the selected series (one character screen stands at a time).
    static inline std::vector<DictPtr> heads;
    static inline std::vector<DictPtr> bodies;

    void Start();
    void Update();
    Script::Generator ShowUICoroutine();
    void ReloadTableContent();
    void LoadSpritesForSeries(const std::string& series);
    void LoadItemsIntoTable(const std::vector<DictPtr>& items, SidewaysTable* table, const char* postfix,
                            ZanthEngine::GameObject* prefab);
    void HideAllSkins();
    void HideShowCorrectSkins();
    Script::Generator HideCorrectSkinsCoroutine();
    Script::Generator ShowSkinsCoroutine();
    void ScrollHeadTables(int32_t index, bool animated);
    void ScrollBodyTables(int32_t index, bool animated);
    void HeadSeriesButton();
    void BodySeriesButton();
    void HeadSeriesSelection(int32_t index);
    void BodySeriesSelection(int32_t index);
    void HeadLeft();
    void HeadRight();
    void BodyLeft();
    void BodyRight();
    void HeadSelectionChange();
    void BodySelectionChange();
    void NewCharacterSelected();
    void BuyHead();
    void BuyBody();
    void GetCoinsCompletion(int32_t index);
    void SkinSliderChanged();
    void FirstTimeOkButton();
    void NicknameEntered(System::String* nickname);
    void ShareButton();

    ZANTH_MANAGED_CLASS(CharacterSelectLogic);

private:
    void SeriesDialog(const char* handler);
    void Buy(bool head);
    int32_t SliderSkin();
};

// The hero as the share picture shows it: per pixel the first colour with alpha above 0.1 of the
// front layer, the head and the body 18 rows lower, and the back layer; transparent otherwise. The
// picture has the head's size; rows the shift reads from below the pictures count as transparent.
ZanthEngine::Texture2D* ComposeSharePicture(ZanthEngine::Texture2D* front, ZanthEngine::Texture2D* head,
                                            ZanthEngine::Texture2D* body, ZanthEngine::Texture2D* back);
inline constexpr int kSharePictureShift = 18;

// The fixed texts the screens show.
inline constexpr const char* kSeriesMarker = " >";
// Before the level a locked series opens at, in its caption.
inline constexpr const char* kLockedSeriesLead = " (level ";
inline constexpr const char* kPriceSuffix = " coins";
inline constexpr int kNicknameLimit = 12;

void RegisterCharacterSelectClasses(Script::Image* image);
} // namespace Corlith
