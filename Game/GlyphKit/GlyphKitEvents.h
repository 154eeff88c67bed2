#pragma once

// The kit's process-wide change notifications and the small comparisons the text components use to
// decide whether a value really changed. Main thread only; the handler lists are unguarded.

#include <cstdint>
#include <string>
#include <vector>

#include "Game/GlyphKit/TextRecords.h"

namespace System
{
struct Array;
}

namespace ZanthEngine
{
struct Object;
struct Material;
struct GameObject;
struct Quaternion;
}

namespace GlyphKit
{
struct GlyphTextFont;
struct GlyphText;

// One event: handlers are a target and a function, equal when both are; a handler added twice runs
// twice, one removal takes one registration out, and a raise runs them in the order added.
template<class... Args>
class GlyphKitEvent
{
public:
    typedef void (*Function)(void* target, Args... args);
    void Add(void* target, Function function) { m_handlers.push_back({target, function}); }
    void Remove(void* target, Function function)
    {
        for (auto it = m_handlers.begin(); it != m_handlers.end(); ++it)
            if (it->target == target && it->function == function)
            {
                m_handlers.erase(it);
                return;
            }
    }
    void Raise(Args... args) const
    {
        // A copy: a handler may subscribe or leave while the event runs.
        const std::vector<Handler> handlers = m_handlers;
        for (const Handler& h : handlers)
            h.function(h.target, args...);
    }
    size_t Count() const { return m_handlers.size(); }

private:
    struct Handler
    {
        void* target;
        Function function;
    };
    std::vector<Handler> m_handlers;
};

enum class Compute_DistanceTransform_EventTypes : int32_t
{
    Processing,
    Completed
};

struct Compute_DT_EventArgs
{
    Compute_DT_EventArgs(Compute_DistanceTransform_EventTypes type, float progress) : EventType(type), ProgressPercentage(progress) {}
    Compute_DT_EventArgs(Compute_DistanceTransform_EventTypes type, std::vector<Color> colors)
        : EventType(type), Colors(std::move(colors))
    {
    }
    Compute_DistanceTransform_EventTypes EventType;
    float ProgressPercentage = 0;
    std::vector<Color> Colors;
};

// The canvas text (declared by its own component).
struct GlyphTextUI;

struct GlyphKit_EventManager
{
    static GlyphKitEvent<void*, const Compute_DT_EventArgs&> COMPUTE_DT_EVENT;
    static GlyphKitEvent<bool, ZanthEngine::Material*> MATERIAL_PROPERTY_EVENT;
    static GlyphKitEvent<bool, GlyphTextFont*> FONT_PROPERTY_EVENT;
    static GlyphKitEvent<bool, ZanthEngine::Object*> SPRITE_ASSET_PROPERTY_EVENT;
    static GlyphKitEvent<bool, GlyphText*> GLYPHTEXT_PROPERTY_EVENT;
    static GlyphKitEvent<ZanthEngine::GameObject*, ZanthEngine::Material*, ZanthEngine::Material*> DRAG_AND_DROP_MATERIAL_EVENT;
    static GlyphKitEvent<bool, GlyphTextUI*> GLYPHTEXT_ZGUI_PROPERTY_EVENT;
    static GlyphKitEvent<ZanthEngine::Material*> BASE_MATERIAL_EVENT;
    static GlyphKitEvent<> OnPreRenderObject_Event;

    static void ON_COMPUTE_DT_EVENT(void* sender, const Compute_DT_EventArgs& e) { COMPUTE_DT_EVENT.Raise(sender, e); }
    static void ON_MATERIAL_PROPERTY_CHANGED(bool isChanged, ZanthEngine::Material* mat) { MATERIAL_PROPERTY_EVENT.Raise(isChanged, mat); }
    static void ON_FONT_PROPERTY_CHANGED(bool isChanged, GlyphTextFont* font) { FONT_PROPERTY_EVENT.Raise(isChanged, font); }
    static void ON_SPRITE_ASSET_PROPERTY_CHANGED(bool isChanged, ZanthEngine::Object* obj) { SPRITE_ASSET_PROPERTY_EVENT.Raise(isChanged, obj); }
    static void ON_GLYPHTEXT_PROPERTY_CHANGED(bool isChanged, GlyphText* obj) { GLYPHTEXT_PROPERTY_EVENT.Raise(isChanged, obj); }
    static void ON_DRAG_AND_DROP_MATERIAL_CHANGED(ZanthEngine::GameObject* sender, ZanthEngine::Material* currentMaterial,
                                                  ZanthEngine::Material* newMaterial)
    {
        DRAG_AND_DROP_MATERIAL_EVENT.Raise(sender, currentMaterial, newMaterial);
    }
    static void ON_GLYPHTEXT_ZGUI_PROPERTY_CHANGED(bool isChanged, GlyphTextUI* obj) { GLYPHTEXT_ZGUI_PROPERTY_EVENT.Raise(isChanged, obj); }
    static void ON_BASE_MATERIAL_CHANGED(ZanthEngine::Material* mat) { BASE_MATERIAL_EVENT.Raise(mat); }
    static void ON_PRE_RENDER_OBJECT_CHANGED() { OnPreRenderObject_Event.Raise(); }
};

struct GlyphKit_ExtensionMethods
{
    // The characters up to the first NUL (all of them without one); an absent array gives "".
    static std::u16string ArrayToString(const char16_t* chars, size_t length);
    static std::u16string ArrayToString(const System::Array* chars);
    static bool Compare(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
    static bool CompareRGB(Color32 a, Color32 b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    static bool Compare(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
    static bool CompareRGB(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
    // Each component times accuracy, truncated toward zero, is the same for both.
    static bool Compare(Vector3 a, Vector3 b, int32_t accuracy);
    static bool Compare(const ZanthEngine::Quaternion& a, const ZanthEngine::Quaternion& b, int32_t accuracy);
    // Index of the first object with the target's instance id; -1 when none (or no target).
    static int32_t FindInstanceID(const std::vector<ZanthEngine::Object*>& list, ZanthEngine::Object* target);
};
} // namespace GlyphKit
