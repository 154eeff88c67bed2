// 200 message cells added to a table (each a copy of the cell prefab, placed by the table) against
// 200 plain copies of the prefab put under the same content: what the table's layout costs on top.

#include <benchmark/benchmark.h>

#include <vector>

#include "Game/Corlith/Services/Tables.h"
#include "Game/Corlith/Services/UIParts.h"
#include "Game/Corlith/Testing/SceneHost.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;
constexpr int kTableCells = 200;

struct TableBench
{
    TableBench()
    {
        ZE::GameObject* view = Corlith::NewUIObject("ScrollView", host.MakeCanvas());
        content = Corlith::NewUIObject("Content", view);
        Script::As<ZE::RectTransform>(content->get_transform())->set_sizeDelta(ZE::Vector2(320, 0));
        table = view->AddComponent<Corlith::Table>();
        table->contentPanel = content;
        table->Awake();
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

void BM_TableAdd200Cells(benchmark::State& state)
{
    TableBench bench;
    std::vector<ZE::GameObject*> made;
    for (auto _ : state)
    {
        for (int i = 0; i < kTableCells; ++i)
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
BENCHMARK(BM_TableAdd200Cells)->Unit(benchmark::kMillisecond);

void BM_InstantiateCellPrefab200Times(benchmark::State& state)
{
    TableBench bench;
    std::vector<ZE::GameObject*> made;
    for (auto _ : state)
    {
        for (int i = 0; i < kTableCells; ++i)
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
BENCHMARK(BM_InstantiateCellPrefab200Times)->Unit(benchmark::kMillisecond);
} // namespace
