// A GUILayout list of 100 rows (a label and a button each) through a layout and a repaint event, against
// the same rows at explicit rectangles with GUI.Label and GUI.Button (goal: within 2x). Both draw with
// the default skin's styles over a textured button on the headless context and wait for the GL.

#include <benchmark/benchmark.h>

#include "Platform/EGL/GLFunctions.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/IMGUI/Testing/IMGUITestEnvironment.h"
#include "Runtime/ObjectModel/Object.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/IMGUI/GUIApi.h"
#include "ScriptApi/IMGUI/GUIContentApi.h"
#include "ScriptApi/IMGUI/GUILayoutApi.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GameSkin.h"
#include "ScriptApi/IMGUI/ScriptIMGUIModule.h"

namespace
{
const bool kBenchmarkModulesListed = (IMGUITestExtraModules().push_back(&kScriptIMGUIModule), true);
const int kRows = 100;

Texture2D* RowsButtonPicture()
{
    Texture2D* texture = NewTexture2DObject();
    texture->InitTexture(8, 8, RGBA32, 0, 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            texture->SetPixel(0, x, y, (x < 2 || y < 2 || x > 5 || y > 5) ? ColorRGBAf(1, 0, 0, 1) : ColorRGBAf(0, 1, 0, 1));
    texture->Apply(false, false);
    return texture;
}

void RunRows(benchmark::State& state, bool layout)
{
    GfxDevice* device = StartGUIPixels();
    if (device == nullptr)
    {
        state.SkipWithError("no OpenGL ES context");
        return;
    }
    GUIWorld world;
    Texture2D* picture = RowsButtonPicture();
    ZanthEngine::GUISkin* skin = ZanthEngine::ScriptableObject::CreateInstance<ZanthEngine::GUISkin>();
    ZanthEngine::FillGameSkin(skin, [&](const char*) { return picture->GetInstanceID(); }, nullptr);
    System::String* label = Script::NewString("Row");
    System::String* caption = Script::NewString("Go");
    world.AddGUIBehaviour(
        "Rows",
        [&] {
            ZanthEngine::GUI::set_skin(skin);
            for (int i = 0; i < kRows; ++i)
            {
                if (layout)
                {
                    ZanthEngine::GUILayout::BeginHorizontal(nullptr);
                    ZanthEngine::GUILayout::Label(label, nullptr);
                    ZanthEngine::GUILayout::Button(caption, nullptr);
                    ZanthEngine::GUILayout::EndHorizontal();
                }
                else
                {
                    const float y = float(i) * 14;
                    ZanthEngine::GUI::Label(ZanthEngine::Rect(0, y, 8, 6), label, skin->m_label);
                    ZanthEngine::GUI::Button(ZanthEngine::Rect(12, y, 16, 8), caption);
                }
            }
        },
        layout);
    for (auto _ : state)
    {
        world.Repaint(); // the layout event first when the behaviour uses layout, then the repaint
        gGL.glFinish();
    }
    Object::DestroyObject(picture);
}

void BM_LayoutRowsOfLabelAndButton(benchmark::State& state) { RunRows(state, true); }
void BM_ExplicitRowsOfLabelAndButton(benchmark::State& state) { RunRows(state, false); }
BENCHMARK(BM_LayoutRowsOfLabelAndButton)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplicitRowsOfLabelAndButton)->Unit(benchmark::kMicrosecond);
} // namespace
