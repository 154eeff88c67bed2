/*
 * Computes a canvas's scale factor and reference pixels per unit from the chosen mode, the screen
 * and the stored settings. OnEnable finds the canvas and applies the values at once, and later
 * updates go through the same Handle, which picks one handler. The handlers do only arithmetic and
 * pass their results to two setters, which remember what was last written. Those remembered values
 * must stay in step with the canvas, since they decide whether a write happens.
 */
#include "ScriptApi/UI/CanvasScaler.h"

#include <algorithm>
#include <cmath>

#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/InputApi.h"

namespace ZanthEngine::UI
{
void CanvasScaler::Ctor()
{
    ScriptBehaviour::Ctor();
    m_ReferencePixelsPerUnit = 100;
    m_ScaleFactor = 1;
    m_ReferenceResolution = Vector2(800, 600);
    m_PhysicalUnit = Points;
    m_FallbackScreenDPI = 96;
    m_DefaultSpriteDPI = 96;
    m_DynamicPixelsPerUnit = 1;
    // The setters take these as what the canvas already holds, so a first result of 1 and 100
    // writes nothing. They are the same values that OnDisable restores.
    m_PrevScaleFactor = 1;
    m_PrevReferencePixelsPerUnit = 100;
}

void CanvasScaler::OnEnable()
{
    UIBehaviour::OnEnable();
    // Must come before Handle, which returns early without a canvas.
    m_Canvas = GetComponent<Canvas>();
    Handle();
}

void CanvasScaler::OnDisable()
{
    // Goes through the setters so that the remembered values are reset along with the canvas. If
    // OnEnable found no canvas, Handle never moved them from 1 and 100, and both calls return
    // before touching m_Canvas.
    SetScaleFactor(1);
    SetReferencePixelsPerUnit(100);
    UIBehaviour::OnDisable();
}

void CanvasScaler::Handle()
{
    if (ZanthEngine::Object::op_Equality(m_Canvas, nullptr) || !m_Canvas->get_isRootCanvas())
        return;
    // A world-space canvas ignores m_UiScaleMode altogether.
    if (m_Canvas->get_renderMode() == RenderMode::WorldSpace)
    {
        HandleWorldCanvas();
        return;
    }
    switch (m_UiScaleMode)
    {
    case ConstantPixelSize: HandleConstantPixelSize(); break;
    case ScaleWithScreenSize: HandleScaleWithScreenSize(); break;
    case ConstantPhysicalSize: HandleConstantPhysicalSize(); break;
    default: break;
    }
}

void CanvasScaler::HandleWorldCanvas()
{
    SetScaleFactor(m_DynamicPixelsPerUnit);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPixelSize()
{
    SetScaleFactor(m_ScaleFactor);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

// Compares the screen with the reference resolution on each axis. For a 1600x900 screen and an
// 800x600 reference the ratios are 2 and 1.5: Expand gives 1.5, Shrink gives 2, and an even match
// gives about 1.73.
void CanvasScaler::HandleScaleWithScreenSize()
{
    const float screenX = static_cast<float>(Screen::get_width());
    const float screenY = static_cast<float>(Screen::get_height());
    // An unknown match mode leaves this 0, which the check below the switch rejects.
    float scale = 0;
    switch (m_ScreenMatchMode)
    {
    case MatchWidthOrHeight:
    {
        // Blending logarithms makes doubling and halving cancel out: ratios 2 and 0.5 give logs 1
        // and -1, and at weight 0.5 a scale of 1, where a plain average would give 1.25.
        const float logW = std::log2(screenX / m_ReferenceResolution.x);
        const float logH = std::log2(screenY / m_ReferenceResolution.y);
        // Weight 0 follows the width alone and 1 the height alone; the clamp stops settings
        // outside that range from extrapolating.
        const float weight = std::clamp(m_MatchWidthOrHeight, 0.0f, 1.0f);
        scale = std::pow(kLogBase, logW + (logH - logW) * weight);
        break;
    }
    case Expand:
        // The smaller ratio keeps the whole reference area on screen: at 1.5, a 1600x900 screen
        // spans about 1067x600 units.
        scale = std::min(screenX / m_ReferenceResolution.x, screenY / m_ReferenceResolution.y);
        break;
    case Shrink:
        // The larger ratio keeps the canvas within the reference size: at 2, the same screen spans
        // 800x450 units, so part of the reference height is cut.
        scale = std::max(screenX / m_ReferenceResolution.x, screenY / m_ReferenceResolution.y);
        break;
    default: break;
    }
    // A zero reference axis or an unknown match mode gives no usable scale: keep what the canvas has.
    if (!std::isfinite(scale) || !(scale > 0))
        return;
    SetScaleFactor(scale);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit);
}

void CanvasScaler::HandleConstantPhysicalSize()
{
    // Screens that do not know their density report 0 or a negative value.
    float dpi = Screen::get_dpi();
    // Written as a negated comparison so that NaN also takes the fallback.
    if (!(dpi > 0))
        dpi = m_FallbackScreenDPI;
    // Number of chosen units in one inch; an unknown unit is treated as inches.
    float target = 1;
    switch (m_PhysicalUnit)
    {
    case Centimeters: target = 2.54f; break;
    case Millimeters: target = 25.4f; break;
    case Inches: target = 1; break;
    case Points: target = 72; break;
    case Picas: target = 6; break;
    default: break;
    }
    // Makes one canvas unit one physical unit. At 144 dpi in points the scale is 144 / 72 = 2, and
    // with the default settings the reference pixels per unit become 100 * 72 / 96 = 75.
    SetScaleFactor(dpi / target);
    SetReferencePixelsPerUnit(m_ReferencePixelsPerUnit * target / m_DefaultSpriteDPI);
}

void CanvasScaler::SetScaleFactor(float value)
{
    // Exact comparison is enough here, because unchanged inputs repeat the same arithmetic and
    // give the same float.
    if (value == m_PrevScaleFactor)
        return;
    m_Canvas->set_scaleFactor(value);
    m_PrevScaleFactor = value;
}

void CanvasScaler::SetReferencePixelsPerUnit(float value)
{
    if (value == m_PrevReferencePixelsPerUnit)
        return;
    m_Canvas->set_referencePixelsPerUnit(value);
    m_PrevReferencePixelsPerUnit = value;
}

void RegisterCanvasScaler(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<CanvasScaler>(image, [](ClassBuilder<CanvasScaler>& c) {
        c.Name("ZanthEngine.UI", "CanvasScaler").Parent<EventSystems::UIBehaviour>();
        ZANTH_PRIVATE_FIELD(m_UiScaleMode).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ReferencePixelsPerUnit).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ScaleFactor).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ReferenceResolution).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_ScreenMatchMode).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MatchWidthOrHeight).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_PhysicalUnit).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FallbackScreenDPI).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DefaultSpriteDPI).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_DynamicPixelsPerUnit).Attribute(Script::New<SerializeField>());
        // Working state, registered without the SerializeField attribute that the settings above
        // carry.
        ZANTH_PRIVATE_FIELD(m_Canvas);
        ZANTH_PRIVATE_FIELD(m_PrevScaleFactor);
        ZANTH_PRIVATE_FIELD(m_PrevReferencePixelsPerUnit);
        ZANTH_METHOD_AS(".ctor", &CanvasScaler::Ctor);
        ZANTH_METHOD(get_uiScaleMode);
        ZANTH_METHOD(set_uiScaleMode);
        ZANTH_METHOD(get_referencePixelsPerUnit);
        ZANTH_METHOD(set_referencePixelsPerUnit);
        ZANTH_METHOD(get_scaleFactor);
        ZANTH_METHOD(set_scaleFactor);
        ZANTH_METHOD(get_referenceResolution);
        ZANTH_METHOD(set_referenceResolution);
        ZANTH_METHOD(get_screenMatchMode);
        ZANTH_METHOD(set_screenMatchMode);
        ZANTH_METHOD(get_matchWidthOrHeight);
        ZANTH_METHOD(set_matchWidthOrHeight);
        ZANTH_METHOD(get_physicalUnit);
        ZANTH_METHOD(set_physicalUnit);
        ZANTH_METHOD(get_fallbackScreenDPI);
        ZANTH_METHOD(set_fallbackScreenDPI);
        ZANTH_METHOD(get_defaultSpriteDPI);
        ZANTH_METHOD(set_defaultSpriteDPI);
        ZANTH_METHOD(get_dynamicPixelsPerUnit);
        ZANTH_METHOD(set_dynamicPixelsPerUnit);
        ZANTH_VIRTUAL(Update);
        ZANTH_VIRTUAL(Handle);
        ZANTH_VIRTUAL(HandleWorldCanvas);
        ZANTH_VIRTUAL(HandleConstantPixelSize);
        ZANTH_VIRTUAL(HandleScaleWithScreenSize);
        ZANTH_VIRTUAL(HandleConstantPhysicalSize);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        ZANTH_METHOD(SetScaleFactor);
        ZANTH_METHOD(SetReferencePixelsPerUnit);
    });
}
} // namespace ZanthEngine::UI
