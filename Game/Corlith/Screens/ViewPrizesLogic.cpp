/*
 * Fills the prize screen from the catalogue and shares a won prize's picture when its cell is
 * tapped. Start loads the cell prefab and then starts ShowUICoroutine, which needs it to build one
 * cell per catalogue entry. While it builds, it records a display name and a picture name at the
 * same position in two static lists. IndexedButton later receives a cell's position and reads both
 * lists with it, so the lists and the cells must keep the same order.
 */
#include "Game/Corlith/Screens/ViewPrizesLogic.h"

#include "Game/Corlith/Screens/ScreenSupport.h"
#include <algorithm>
#include <cmath>

#include "Game/Backend/BackendRequests.h"
#include "Game/Corlith/Screens/ViewPrizesParts.h"
#include "Game/Corlith/Services/PlayerRecord.h"
#include "Game/Corlith/Services/PlayerProgress.h"
#include "Game/Corlith/Screens/InitLogic.h"
#include "Game/Corlith/Services/TopBar.h"
#include "Game/Corlith/Services/ActivityView.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "Game/Corlith/Services/GameEvents.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Game/Corlith/Services/RectTransformDynamics.h"
#include "Game/Corlith/Services/SceneManager.h"
#include "Game/Corlith/Services/SpriteStore.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIExplosion.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Services/NotificationCentral.h"
#include "Game/Corlith/Services/Useful.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Logging/LogAssert.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/Image.h"
#include "ScriptApi/UI/Slider.h"
#include "ScriptApi/YieldInstructions.h"

namespace Corlith
{
namespace ZE = ZanthEngine;
using namespace ScreenSupport;

namespace
{
constexpr const char* kShareSubject = "Corlith";
constexpr const char* kPrizeShareLead = "I won the ";
constexpr const char* kPrizeShareClosing = " in Corlith!";
} // namespace

void ViewPrizesLogic::Start()
{
    itemCellPrefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString(ViewPrizesParts::kItemCellPrefab));
    SpriteStore::LoadAtlas("uiAtlas");
    SceneManager::Undim();
    StartCoroutine(ShowUICoroutine());
}

Script::Generator ViewPrizesLogic::ShowUICoroutine()
{
    co_yield ZE::WaitForSeconds::New(0.6f);
    ShowTopBarAndInbox();
    co_yield ZE::WaitForSeconds::New(0.6f);
    // The lists are static and outlive the screen object, so names from an earlier visit are still
    // there. Without the clearing, new names would land behind the old ones and index 0 would pick
    // an old prize.
    prizeNames.clear();
    imageNames.clear();
    const DictPtr prizes = Data::GetPrizesData();
    // Leaving here keeps both lists empty, so IndexedButton turns down every index.
    if (!prizes || itemCellPrefab == nullptr || table == nullptr)
        co_return;
    int32_t i = 0;
    for (const auto& [key, value] : *prizes)
    {
        const GSDict* prize = value.IsDict() ? value.AsDict().dict.get() : nullptr;
        const GSValue* display = prize ? prize->Find("displayName") : nullptr;
        const std::string displayName = display && display->IsString() ? display->AsString() : std::string();
        prizeNames.push_back(displayName);
        auto* cell = ZE::Object::Instantiate<ZE::GameObject>(itemCellPrefab);
        // The picture is the first frame of the default state's idle animation.
        std::string image;
        // The picture sits at states, default, animations, idle, first element. Each step yields
        // null when its key is absent or holds the wrong type, and the next step tests for that,
        // so an incomplete entry ends with an empty image name instead of a null access. An idle
        // list of "cup1", "cup2" gives "cup1".
        const GSDict* states = prize && prize->Find("states") && prize->Find("states")->IsDict()
                                   ? prize->Find("states")->AsDict().dict.get()
                                   : nullptr;
        const GSValue* state = states ? states->Find("default") : nullptr;
        const GSDict* animations = state && state->IsDict() && state->AsDict().dict->Find("animations") &&
                                           state->AsDict().dict->Find("animations")->IsDict()
                                       ? state->AsDict().dict->Find("animations")->AsDict().dict.get()
                                       : nullptr;
        const GSValue* idle = animations ? animations->Find("idle") : nullptr;
        if (idle && idle->IsList() && !idle->AsList().list->empty() && idle->AsList().list->front().IsString())
            image = idle->AsList().list->front().AsString();
        else
            ZANTH_LOG_WARNING("The prize %s has no picture.", key.c_str());
        // Added even when empty: skipping a prize without a picture would shift the index of every
        // later one.
        imageNames.push_back(image);
        ZE::GameObject* thumb = ChildNamed(cell, SceneParts::kCellThumb);
        ZE::UI::Image* thumbImage = thumb ? thumb->GetComponent<ZE::UI::Image>() : nullptr;
        if (thumbImage != nullptr)
            thumbImage->set_sprite(SpriteStore::GetSprite(image.c_str()));
        ZE::GameObject* button = ChildNamed(cell, SceneParts::kCellButton);
        Corlith::IndexedButton* indexed = button ? button->GetComponent<Corlith::IndexedButton>() : nullptr;
        // Won prizes are matched by catalogue key, not by display name.
        if (Holds(PlayerRecord::unlockedPrizes, key))
        {
            SetChildLabel(cell, SceneParts::kCellTitle, displayName);
            if (indexed != nullptr)
            {
                // The cell carries its own position, which the tap hands back to IndexedButton.
                // The handler names that method in a string, so a rename has to reach this string
                // too.
                indexed->index = i;
                indexed->handler = MakeHandler<ButtonHandler>(this, "IndexedButton", 2);
            }
        }
        else
        {
            // A prize not yet won is tinted black at half opacity, gets an empty title and is
            // given no tap handler here.
            if (thumbImage != nullptr)
                thumbImage->set_color(ZE::Color(0, 0, 0, 0.5f));
            SetChildLabel(cell, SceneParts::kCellTitle, std::string());
        }
        table->AddCell(cell);
        ++i;
    }
}

void ViewPrizesLogic::IndexedButton(System::String*, int32_t index)
{
    RecordUsage("SharePrize");
    // The sign is tested first because a negative index cast to size_t becomes huge. With three
    // prizes, 0 to 2 pass. Checking imageNames covers prizeNames as well, since both grow
    // together.
    if (index < 0 || std::size_t(index) >= imageNames.size())
        return;
    selectedPrizeIndex = index;
    ZE::Texture2D* texture = TextureAt("Sprites/" + imageNames[std::size_t(index)]);
    if (texture == nullptr)
    {
        ZANTH_LOG_WARNING("The prize picture %s could not be loaded for sharing.", imageNames[std::size_t(index)].c_str());
        return;
    }
    const std::vector<uint8_t> png = BytesOf(texture->EncodeToPNG());
    // The lead ends with a space and the closing starts with one, so the name goes in bare. The
    // null last argument excludes no activity.
    ActivityView::Share(kPrizeShareLead + prizeNames[std::size_t(index)] + kPrizeShareClosing, kShareSubject, png,
                        int32_t(png.size()), nullptr);
}

ZANTH_REGISTER(ViewPrizesLogic)
{
    c.Name("Corlith", "ViewPrizesLogic").Parent<ZE::ScriptBehaviour>();
    ZANTH_FIELD(table);
    ZANTH_FIELD(itemCellPrefab);
    ZANTH_FIELD(selectedPrizeIndex);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(Start);
    ZANTH_METHOD(Update);
    ZANTH_METHOD(IndexedButton);
}

void RegisterViewPrizesClasses(Script::Image* image) { Script::RegisterClass<ViewPrizesLogic>(image); }
} // namespace Corlith
