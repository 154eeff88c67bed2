#pragma once

// The prize collection: the catalogue's prizes three to a row, the won ones named and shared on a tap.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace Corlith
{
struct Table;

struct ViewPrizesLogic : ZanthEngine::ScriptBehaviour
{
    Table* table;
    ZanthEngine::GameObject* itemCellPrefab;
    int32_t selectedPrizeIndex;
    // The display and picture names of the catalogue's prizes, in cell order.
    static inline std::vector<std::string> prizeNames;
    static inline std::vector<std::string> imageNames;

    void Awake() {}
    void Start();
    void Update() {}
    Script::Generator ShowUICoroutine();
    void IndexedButton(System::String* type, int32_t index);
    ZANTH_MANAGED_CLASS(ViewPrizesLogic);
};

void RegisterViewPrizesClasses(Script::Image* image);
} // namespace Corlith
