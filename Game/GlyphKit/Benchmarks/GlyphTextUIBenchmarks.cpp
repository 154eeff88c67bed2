// 500 unchanged canvas texts in a frame's will-render event, against the same event with 500 empty
// handlers: an unchanged text should cost little more than being called.

#include <benchmark/benchmark.h>

#include <vector>

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextUI.h"
#include "Game/GlyphKit/Testing/GlyphKitTestEngine.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "ScriptApi/UIApi.h"

namespace
{
namespace ZE = ZanthEngine;

// A will-render handler that does nothing.
struct GlyphKitBenchHandler : System::Object
{
    // Has an empty body, so a frame with these handlers costs only the event's own dispatch.
    void OnWillRender() {}
    ZANTH_MANAGED_CLASS(GlyphKitBenchHandler);
};
// The method has to be registered by name, because Build looks it up as "OnWillRender" to make the
// delegates.
ZANTH_REGISTER(GlyphKitBenchHandler)
{
    c.Name("GlyphKitBenchmarks", "GlyphKitBenchHandler");
    ZANTH_METHOD(OnWillRender);
}

// Static storage: the collector sees them.
GlyphKit::GlyphTextFont* g_glyphKitBenchUIFont = nullptr;
// One static array roots all the delegates, and it lets Subscribe remove the very objects it
// added.
System::Array* g_glyphKitBenchHandlers = nullptr; // Delegate[]

// The scene both benchmarks share: 500 texts under one canvas and 500 empty handlers, built once
// and then switched between. A benchmark may run only when ready is true.
struct GlyphKitBenchTexts
{
    static constexpr int kCount = 500;
    std::vector<GlyphKit::GlyphTextUI*> texts;
    bool ready = false;

    // Whichever benchmark comes first pays for the build here, before its timed loop starts. Once
    // ready is true, later calls return the same scene untouched.
    static GlyphKitBenchTexts& Get()
    {
        static GlyphKitBenchTexts s_scene;
        if (!s_scene.ready)
            s_scene.Build();
        return s_scene;
    }
    // The order matters: the engine first, then the script manager and the handler class, then the
    // objects that need them. When the engine does not start, ready stays false and the benchmarks
    // skip.
    void Build()
    {
        if (!GlyphKit::Testing::StartGlyphKitEngineOnce())
            return;
        LogCapture quiet; // the grid font has no underscore: each text says so once
        // The kit's classes become components through a script manager that lists its image.
        auto* manager = static_cast<ScriptClassManager*>(
            Object::Produce(ClassID(ScriptClassManager), 0, kMemBaseObject, kCreateObjectDefault));
        // Both image names are in the list before AwakeFromLoad runs on the manager.
        manager->GetAssemblyNames().push_back(EngineString("ZanthEngine.dll"));
        manager->GetAssemblyNames().push_back(EngineString(GlyphKit::kImageName));
        manager->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
        Script::Image* image = Script::CreateImage("GlyphKitBenchmarks.dll");
        Script::RegisterClass<GlyphKitBenchHandler>(image);
        g_glyphKitBenchUIFont = GlyphKit::Testing::MakeGridFont();
        ZE::GameObject* root = ZE::GameObject::New("canvas");
        root->AddComponent<ZE::RectTransform>();
        root->AddComponent<ZE::Canvas>();
        for (int i = 0; i < kCount; ++i)
        {
            ZE::GameObject* element = ZE::GameObject::New("text");
            // The element stays inactive until its parent, size, font and string are set, so the
            // text does not become active half configured.
            element->SetActive(false);
            auto* rect = element->AddComponent<ZE::RectTransform>();
            rect->SetParent(root->get_transform(), false);
            rect->set_sizeDelta(ZE::Vector2(120, 20));
            element->AddComponent<ZE::CanvasRenderer>();
            GlyphKit::GlyphTextUI* text = element->AddComponent<GlyphKit::GlyphTextUI>();
            text->m_fontAsset = g_glyphKitBenchUIFont;
            // Ten visible characters and a space. At four vertices a glyph this gives the 40
            // vertices that Build checks for on the first text before it sets ready.
            text->m_text = Script::NewString("Score 12345");
            element->SetActive(true);
            texts.push_back(text);
        }
        // Found by name and by its count of parameters, here none. The class must already be
        // registered in the image.
        const Script::Method* method = Script::FindMethod(Script::ClassOf<GlyphKitBenchHandler>(), "OnWillRender", 0);
        g_glyphKitBenchHandlers = Script::NewArray(Script::ClassOf<System::Delegate>(), kCount);
        // Each delegate gets a handler object of its own, so the event calls 500 separate targets,
        // as it does with 500 texts.
        for (int i = 0; i < kCount; ++i)
            g_glyphKitBenchHandlers->Elements<System::Delegate*>()[i] = Script::CreateDelegate(
                Script::ClassOf<ZE::Canvas::WillRenderCanvases>(), Script::New<GlyphKitBenchHandler>(), method);
        // One frame settles every text: from then on nothing changes.
        ZE::Canvas::SendWillRenderCanvases();
        // Measured only when the texts really were laid out and handed over.
        ready = texts.front()->Core() != nullptr && texts.front()->Core()->m_handedVertexCount == 40; // ten glyphs
    }
    // Turns the texts off so that the empty handlers can be measured alone, and on again
    // afterwards.
    void EnableTexts(bool on)
    {
        for (GlyphKit::GlyphTextUI* text : texts)
            text->set_enabled(on);
    }
    void Subscribe(bool on)
    {
        // The handler declared in the if condition is in scope in the else branch too, so both
        // branches work on the same delegate. Adding and removing go through the same array, so
        // each call with true needs one with false to leave the event as it was.
        for (int i = 0; i < kCount; ++i)
            if (System::Delegate* handler = g_glyphKitBenchHandlers->Elements<System::Delegate*>()[i]; on)
                ZE::Canvas::add_willRenderCanvases(static_cast<ZE::Canvas::WillRenderCanvases*>(handler));
            else
                ZE::Canvas::remove_willRenderCanvases(static_cast<ZE::Canvas::WillRenderCanvases*>(handler));
    }
};

// Nothing is changed between frames, so the loop times only what the texts do when they find
// themselves up to date. Build has already sent the frame that laid them out.
void BM_FiveHundredUnchangedCanvasTexts(benchmark::State& state)
{
    GlyphKitBenchTexts& scene = GlyphKitBenchTexts::Get();
    if (!scene.ready)
    {
        state.SkipWithError("the texts were not set up");
        return;
    }
    for (auto _ : state)
        ZE::Canvas::SendWillRenderCanvases();
    // One item is one text in one frame. The empty-handler benchmark counts the same way, so the
    // two rates compare directly.
    state.SetItemsProcessed(state.iterations() * GlyphKitBenchTexts::kCount);
}
BENCHMARK(BM_FiveHundredUnchangedCanvasTexts);

void BM_FiveHundredEmptyWillRenderHandlers(benchmark::State& state)
{
    GlyphKitBenchTexts& scene = GlyphKitBenchTexts::Get();
    if (!scene.ready)
    {
        state.SkipWithError("the texts were not set up");
        return;
    }
    // The texts go off before the handlers come on, so the timed event does not include the texts'
    // work. Both steps are undone after the loop because the scene is shared with the other
    // benchmark and with repeated runs of this one.
    scene.EnableTexts(false);
    scene.Subscribe(true);
    for (auto _ : state)
        ZE::Canvas::SendWillRenderCanvases();
    scene.Subscribe(false);
    scene.EnableTexts(true);
    state.SetItemsProcessed(state.iterations() * GlyphKitBenchTexts::kCount);
}
BENCHMARK(BM_FiveHundredEmptyWillRenderHandlers);
} // namespace
