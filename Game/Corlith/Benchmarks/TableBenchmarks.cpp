// Message cells added to a table (each a copy of the cell prefab, placed by the table) against as
// many plain copies of the prefab put under the same content: what the table's layout costs on top,
// at 50, 200 and 800 cells (it must grow with the cells, no faster).

#include <benchmark/benchmark.h>

#include <vector>

#include "Game/Corlith/Content/ScreenParts.h"
#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;

struct TableBench
{
    TableBench()
    {
        // The cells' texts find a default font (with the underscore they look up), as in the game.
        auto* font = ZE::ScriptableObject::CreateInstance<GlyphKit::GlyphTextFont>();
        GlyphKit::Testing::FillGridFont(font, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ._");
        host.AddResource(GlyphKit::defaultFontAssetPath, font);
        // the list as the screens make it: its content pivoted at its top, where the cells stack from
        table = Corlith::Content::ScrollingTable("ScrollView", host.MakeCanvas(), Corlith::Content::kTop, 0, 0, 320, 480);
        content = table->contentPanel;
        prefab = ZE::Resources::Load<ZE::GameObject>(Script::NewString("MessageCell"));
    }
    void Clear(std::vector<ZE::GameObject*>& made)
    {
        for (ZE::GameObject* cell : made)
            ZE::Object::DestroyImmediate(cell);
        made.clear();
    }
    Corlith::Testing::SceneHost host;
    ZE::GameObject* content;
    Corlith::Table* table;
    ZE::GameObject* prefab;
};

void BM_TableAddCells(benchmark::State& state)
{
    const int cells = int(state.range(0));
    TableBench bench;
    std::vector<ZE::GameObject*> made;
    for (auto _ : state)
    {
        for (int i = 0; i < cells; ++i)
        {
            auto* cell = ZE::Object::Instantiate<ZE::GameObject>(bench.prefab);
            bench.table->AddCell(cell);
            made.push_back(cell);
        }
        state.PauseTiming();
        bench.table->EmptyTable();
        bench.Clear(made);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TableAddCells)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);

void BM_InstantiateCellPrefab(benchmark::State& state)
{
    const int cells = int(state.range(0));
    TableBench bench;
    std::vector<ZE::GameObject*> made;
    for (auto _ : state)
    {
        for (int i = 0; i < cells; ++i)
        {
            auto* cell = ZE::Object::Instantiate<ZE::GameObject>(bench.prefab);
            cell->get_transform()->SetParent(bench.content->get_transform(), false);
            made.push_back(cell);
        }
        state.PauseTiming();
        bench.Clear(made);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InstantiateCellPrefab)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMillisecond);
} // namespace
