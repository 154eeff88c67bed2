#pragma once

// Small behaviours screens attach to UI objects: the tip coin falling into the jar, the sharpener of
// 3D text, letter spacing for UI texts, a spinning image, the text refresher after a font rebuild, the
// menu background holder and the object that starts the usage analytics.

#include <cstdint>

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/UI/VertexEffects.h"

namespace ZanthEngine
{
struct RectTransform;
struct Sprite;
struct TextMesh;
struct Font;
namespace UI
{
struct Image;
}
} // namespace ZanthEngine

namespace Corlith
{
constexpr const char* kCoinLandSound = "coinLand";
// The analytics application id (a setting of the program).
constexpr const char* kAnalyticsAppId = "corlith-analytics";

struct TipCoin : ZanthEngine::ScriptBehaviour
{
    int32_t coinNumber;
    ZanthEngine::RectTransform* rectTransform;
    ZanthEngine::RectTransform* shadowRectTransform;
    float bottomOfJar;
    float gravity;
    float xSpeed;
    float ySpeed;
    float height;
    float x;
    float fakeZ;
    float rotation;
    float rotationSpeed;
    ZanthEngine::UI::Image* coinImage;
    int32_t frame;
    ZanthEngine::Sprite* frame2;

    void Ctor();
    void Start();
    void Update();
    // One frame's motion over k ticks of 1/60 s (Update's work).
    void Step(float k);
    ZANTH_MANAGED_CLASS(TipCoin);

private:
    void Place();
};

struct TextMeshSharpener : ZanthEngine::ScriptBehaviour
{
    float lastPixelHeight;
    ZanthEngine::TextMesh* textMesh;
    void Ctor() { lastPixelHeight = -1; }
    void Start();
    void resize();
    void Update();
    ZANTH_MANAGED_CLASS(TextMeshSharpener);
};

struct ImageSpin : ZanthEngine::ScriptBehaviour
{
    float speed;
    ZanthEngine::RectTransform* image;
    void Ctor() { speed = 350; }
    void Update();
    ZANTH_MANAGED_CLASS(ImageSpin);
};

struct RefreshText : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::Font* oldFont;
    void Start();
    void Callback();
    Script::Generator CallbackCoroutine();
    ZANTH_MANAGED_CLASS(RefreshText);
};

struct MenuBackground : ZanthEngine::ScriptBehaviour
{
    ZanthEngine::UI::Image* image;
    void Start() {}
    void Update() {}
    ZANTH_MANAGED_CLASS(MenuBackground);
};

struct ZanthAnalyticsIntegration : ZanthEngine::ScriptBehaviour
{
    void Start();
    ZANTH_MANAGED_CLASS(ZanthAnalyticsIntegration);
};

struct GlyphKit_ExtensionMethods
{
    // The index of the first element with the target's instance id, or -1.
    template <class List, class T>
    static int32_t FindInstanceID(const List& list, T* target)
    {
        const int32_t id = target->GetInstanceID();
        int32_t index = 0;
        for (auto* element : list)
        {
            if (element != nullptr && element->GetInstanceID() == id)
                return index;
            ++index;
        }
        return -1;
    }
};

void RegisterSmallBehaviourClasses(Script::Image* image);
} // namespace Corlith

namespace ZanthEngine::UI
{
// Spacing between letters of the UI text on the same object, in hundredths of its font size.
struct LetterSpacing : BaseVertexEffect
{
    float m_spacing;
    float get_spacing() { return m_spacing; }
    void set_spacing(float value);
    void ModifyVertices(VertexList* verts);
    ZANTH_MANAGED_CLASS(LetterSpacing);
};
} // namespace ZanthEngine::UI
