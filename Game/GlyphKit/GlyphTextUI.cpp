/*
 * Ties a script-side canvas graphic to a native text core that does the layout and writes the
 * mesh. Property setters raise flags, and OnPreRenderCanvas, subscribed to the canvas's
 * will-render event, turns pending flags into one Generate call, which copies the settings to the
 * core and updates its mesh. The layout methods use the same Generate in a measuring mode, so they
 * change m_renderMode and other settings for its duration and mark the layout dirty for a real
 * render afterwards. The core exists from Awake to OnDestroy, and nothing is generated until a
 * font asset is loaded too.
 */
#include "Game/GlyphKit/GlyphTextUI.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphKitEvents.h"
#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/TextSettingsCopy.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUIInternal.h"
#include "Game/GlyphKit/InlineGraphics.h"
#include "Game/GlyphKit/MaterialManager.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/LayoutRebuilder.h"

namespace GlyphKit
{
namespace ZE = ZanthEngine;

namespace
{
// Stands for "no limit": ComputeMarginSize uses it for a rectangle of zero width or height, which
// would otherwise leave no room for text.
constexpr float kInfinity = std::numeric_limits<float>::infinity();
// The layout answers' "not measured yet".
constexpr float kNotMeasured = 9999;

bool Same(ZE::Object* a, ZE::Object* b)
{
    return ZE::Object::op_Equality(a, b);
}

bool HasLayoutController(ZE::GameObject* gameObject)
{
    System::Array* components = gameObject->GetComponents<ZE::Component>();
    for (int32_t i = 0; components != nullptr && i < components->get_Length(); ++i)
        if (Script::IsInstance(components->Elements<ZE::Component*>()[i], Script::ClassOf<ZE::UI::ILayoutController>()))
            return true;
    return false;
}
} // namespace

// ----- life cycle -------------------------------------------------------------------------------------

void GlyphTextUI::Ctor()
{
    Graphic::Ctor();
    m_text = nullptr;
    m_fontColor32 = Color32(255, 255, 255, 255);
    m_fontColor = Color(1, 1, 1, 1);
    m_fontColorGradient = VertexGradient(Color(1, 1, 1, 1));
    m_faceColor = Color32(255, 255, 255, 255);
    m_outlineColor = Color32(0, 0, 0, 255);
    m_fontSize = 36;
    m_fontSizeBase = 36;
    m_textAlignment = int32_t(TextAlignmentOptions::TopLeft);
    m_overflowMode = int32_t(TextOverflowModes::Overflow);
    // The share of a justified line's gap that goes to its characters; the other 60 percent goes
    // to its spaces.
    m_wordWrappingRatios = 0.4f;
    m_horizontalMapping = m_verticalMapping = int32_t(TextureMappingOptions::Character);
    m_isRichText = true;
    m_ignoreCulling = true;
    m_maxVisibleCharacters = -1;
    m_maxVisibleLines = -1;
    m_renderMode = int32_t(TextRenderFlags::Render);
    m_preferredWidth = kNotMeasured;
    m_preferredHeight = kNotMeasured;
}

// Collects or adds the components the text needs, creates the core and loads the font, then
// generates at once without waiting for the canvas event. Without a font asset it warns and
// returns early: the core exists, but the auto-size limits stay unset and the change flags are not
// raised here.
void GlyphTextUI::Awake()
{
    m_isAwake = true;
    m_canvas = GetComponentInParent<ZE::Canvas>();
    m_rectTransform = GetComponent<ZE::RectTransform>();
    if (m_rectTransform == nullptr)
        m_rectTransform = get_gameObject()->AddComponent<ZE::RectTransform>();
    m_uiRenderer = GetComponent<ZE::CanvasRenderer>();
    if (m_uiRenderer == nullptr)
        m_uiRenderer = get_gameObject()->AddComponent<ZE::CanvasRenderer>();
    // Driven by a layout controller on the object or, failing that, its parent.
    ZE::Transform* parent = get_transform()->get_parent();
    IsRectTransformDriven = HasLayoutController(get_gameObject()) ||
                            (parent != nullptr && HasLayoutController(parent->get_gameObject()));
    if (m_native == nullptr)
        m_native = new GlyphTextUIArrays(*this);
    LoadFontAsset();
    if (m_fontAsset == nullptr)
    {
        const std::string message = std::string(noFontAssetPrefix) + NameOf(get_transform()) + noFontAssetSuffix;
        ZE::Debug::LogWarning(Script::NewString(message.c_str()));
        return;
    }
    // A limit of 0 counts as not set and is derived from the font size: 36 gives a range of 18 to
    // 72.
    if (m_fontSizeMin == 0)
        m_fontSizeMin = m_fontSize * 0.5f;
    if (m_fontSizeMax == 0)
        m_fontSizeMax = m_fontSize * 2;
    isInputParsingRequired = true;
    havePropertiesChanged = true;
    m_rectTransformDimensionsChanged = true;
    OnPreRenderCanvas();
}

// The delegate is made once and kept, so that OnDisable and OnDestroy remove the same object that
// was added here. It finds its target by the name "OnPreRenderCanvas", which therefore has to
// match the name registered at the end.
void GlyphTextUI::OnEnable()
{
    m_isEnabled = true;
    if (m_willRender == nullptr)
        m_willRender = Script::CreateDelegate(Script::ClassOf<ZE::Canvas::WillRenderCanvases>(), this,
                                              Script::FindMethod(Script::ClassOf<GlyphTextUI>(), "OnPreRenderCanvas", 0));
    ZE::Canvas::add_willRenderCanvases(static_cast<ZE::Canvas::WillRenderCanvases*>(m_willRender));
    if (Missing(m_canvas))
        m_canvas = GetComponentInParent<ZE::Canvas>();
    // A renderer without a material gets the shared one back, or, if there is none, the base
    // material through the setter and the mask update. Either way the mesh has to be made again.
    if (!Missing(m_uiRenderer) && Missing(m_uiRenderer->GetMaterial()))
    {
        if (m_sharedMaterial != nullptr)
            m_uiRenderer->SetMaterial(m_sharedMaterial, nullptr);
        else
        {
            m_isNewBaseMaterial = true;
            set_fontSharedMaterial(m_baseMaterial);
            ParentMaskStateChanged();
        }
        havePropertiesChanged = true;
        m_rectTransformDimensionsChanged = true;
    }
    ZE::UI::LayoutRebuilder::MarkLayoutForRebuild(m_rectTransform);
}

void GlyphTextUI::OnDisable()
{
    m_isEnabled = false;
    if (m_willRender != nullptr)
        ZE::Canvas::remove_willRenderCanvases(static_cast<ZE::Canvas::WillRenderCanvases*>(m_willRender));
    if (!Missing(m_uiRenderer))
        m_uiRenderer->Clear();
    // The mesh is gone with the renderer's: it is made again once enabled, also when a mask above,
    // switched on with this text, hands the renderer its material back first.
    havePropertiesChanged = true;
    ZE::UI::LayoutRebuilder::MarkLayoutForRebuild(m_rectTransform);
}

void GlyphTextUI::OnDestroy()
{
    // A destroyed text never stays subscribed (it may go without being disabled first).
    if (m_willRender != nullptr)
        ZE::Canvas::remove_willRenderCanvases(static_cast<ZE::Canvas::WillRenderCanvases*>(m_willRender));
    // The masking material, the text's own font material and the core are given up here. m_native
    // is set to null because other methods test it before they use the core.
    ReleaseMaskingMaterial();
    if (m_fontMaterial != nullptr)
        ZE::Object::DestroyImmediate(m_fontMaterial, false);
    m_fontMaterial = nullptr;
    delete m_native;
    m_native = nullptr;
}

void GlyphTextUI::Reset()
{
    isInputParsingRequired = true;
    havePropertiesChanged = true;
}

// A new parent can put the text under a different mask, so the stencil ID is worked out again; the
// materials are touched only if it differs.
void GlyphTextUI::OnTransformParentChanged()
{
    const int32_t id = MaterialManager::GetStencilID(get_gameObject());
    if (id != m_stencilID)
    {
        m_stencilID = id;
        ParentMaskStateChanged();
    }
    MarkLayoutForRebuild();
}

void GlyphTextUI::OnCanvasHierarchyChanged()
{
    // Only the text's own canvas reference follows; it never enters the canvas's graphic registry.
    m_canvas = GetComponentInParent<ZE::Canvas>();
}

// A size change while m_isRebuildingLayout is set only marks the layout dirty; otherwise it counts
// as a property change. Both lead to a new generation in OnPreRenderCanvas, but only the property
// flag rules out its scale-only shortcut.
void GlyphTextUI::OnRectTransformDimensionsChange()
{
    if (!get_gameObject()->get_activeInHierarchy())
        return;
    ComputeMarginSize();
    get_rectTransform()->set_hasChanged(true);
    if (m_isRebuildingLayout)
        m_isLayoutDirty = true;
    else
        havePropertiesChanged = true;
}

void GlyphTextUI::MarkLayoutForRebuild()
{
    ZE::UI::LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform());
}

// The room left for text inside the margins: a width of 200 with 10 at the left and 15 at the
// right gives 175. Too large margins are not clamped and give a negative size.
void GlyphTextUI::ComputeMarginSize()
{
    if (m_rectTransform == nullptr)
        return;
    const ZE::Rect r = m_rectTransform->get_rect();
    m_marginWidth = r.get_width() == 0 ? kInfinity : r.get_width() - m_margin.x - m_margin.z;
    m_marginHeight = r.get_height() == 0 ? kInfinity : r.get_height() - m_margin.y - m_margin.w;
}

// Null before Awake and after OnDestroy, so callers have to test the result.
GlyphTextCore* GlyphTextUI::Core() const
{
    return m_native != nullptr ? &m_native->core : nullptr;
}

// Needs m_native. The settings live in this component and the core works on copies, so a change
// made here reaches the core only with the next call, and a new setting has to be copied here or
// in CopyCommonTextSettings.
void GlyphTextUI::CopySettingsToCore()
{
    GlyphTextCore& core = m_native->core;
    CopyCommonTextSettings(*this, core);
    core.m_wordWrappingRatios = m_wordWrappingRatios;
    core.m_uvOffset = m_uvOffset;
    core.m_uvLineOffset = m_uvLineOffset;
    core.m_renderMode = TextRenderFlags(m_renderMode);
    core.IsRectTransformDriven = IsRectTransformDriven;
    core.m_isMaskingEnabled = m_isMaskingEnabled;
    // The text itself goes over only on request, and the request is cleared at once. A setter that
    // affects how the string is parsed must raise this flag, or the core keeps its earlier parse.
    if (isInputParsingRequired)
    {
        core.set_text(m_text);
        isInputParsingRequired = false;
    }
}

// One generation in the current render mode, with the working values reset as before every render.
void GlyphTextUI::Generate()
{
    CopySettingsToCore();
    GlyphTextCore& core = m_native->core;
    // Asked for on each generation, because material or style changes may have altered the padding
    // since the last one.
    core.checkPaddingRequired = true;
    core.UpdateMesh();
    // Auto-sizing writes the size it settled on.
    m_fontSize = core.m_fontSize;
}

// Runs on each canvas event and on most of them does nothing. It first settles changes of the
// rectangle, margins and scale, then generates if a flag is up. The early returns, as for a
// missing canvas, leave havePropertiesChanged standing, so the request is tried again at the next
// event.
void GlyphTextUI::OnPreRenderCanvas()
{
    if (m_native == nullptr || m_fontAsset == nullptr)
        return;
    ZE::RectTransform* rect = get_rectTransform();
    if (rect == nullptr)
        return;
    if (rect->get_hasChanged() || m_marginsHaveChanged)
    {
        if (m_inlineGraphics != nullptr)
            m_inlineGraphics->UpdatePivot(rect->get_pivot());
        if (m_rectTransformDimensionsChanged || m_marginsHaveChanged)
        {
            ComputeMarginSize();
            m_rectTransformDimensionsChanged = m_marginsHaveChanged = false;
            havePropertiesChanged = true;
        }
        if (m_isMaskingEnabled)
            UpdateMask();
        rect->set_hasChanged(false);
        const Vector3 scale = rect->get_lossyScale();
        if (scale != m_previousLossyScale)
        {
            // Only the scale changed: the kept vertices are rescaled, with no new layout.
            if (!havePropertiesChanged && m_previousLossyScale.z != 0 && m_text != nullptr && m_text->get_Length() != 0)
                m_native->core.UpdateSDFScale(m_previousLossyScale.z, scale.z);
            else
                havePropertiesChanged = true;
            m_previousLossyScale = scale;
        }
    }
    // A change of scale alone ends here: UpdateSDFScale has already corrected the kept vertices
    // and no flag was raised.
    if (!havePropertiesChanged && !m_fontAsset->propertiesChanged && !m_isLayoutDirty)
        return;
    if (Missing(m_canvas))
        m_canvas = GetComponentInParent<ZE::Canvas>();
    if (Missing(m_canvas))
        return;
    if (m_fontAsset->propertiesChanged)
    {
        // The asset's flag is cleared only once the font is loaded and the renderer has a
        // material; until then each event tries the reload again.
        LoadFontAsset();
        if (m_fontAsset == nullptr || Missing(m_uiRenderer) || Missing(m_uiRenderer->GetMaterial()))
            return;
        m_fontAsset->propertiesChanged = false;
    }
    m_isLayoutDirty = false;
    m_renderMode = int32_t(TextRenderFlags::Render);
    Generate();
    havePropertiesChanged = false;
}

// ----- layout element -------------------------------------------------------------------------------------

void GlyphTextUI::CalculateLayoutInputHorizontal()
{
    // Measures the width the text would take with no limit in either direction, at the largest
    // font size if auto-sizing is on. The unbounded flags and the render mode are put back right
    // after Generate, so the next real render is limited by the rectangle again.
    if (!get_gameObject()->get_activeInHierarchy() || m_native == nullptr || m_fontAsset == nullptr)
        return;
    m_currentAutoSizeMode = m_enableAutoSizing;
    m_isRebuildingLayout = true;
    m_minWidth = m_flexibleWidth = 0;
    m_renderMode = int32_t(TextRenderFlags::GetPreferredSizes);
    if (m_enableAutoSizing)
        m_fontSize = m_fontSizeMax;
    m_unboundedWidth = m_unboundedHeight = true;
    Generate();
    m_unboundedWidth = m_unboundedHeight = false;
    m_renderMode = int32_t(TextRenderFlags::Render);
    m_preferredWidth = m_native->core.m_renderedWidth;
    ComputeMarginSize();
    // The measuring pass has replaced the core's results, so OnPreRenderCanvas must generate once
    // more for display.
    m_isLayoutDirty = true;
}

// Measures the height at the font size now in force, which is why auto-sizing is switched off for
// the pass and restored from m_currentAutoSizeMode. When auto-sizing is off, that field is not
// written here but still copied back, so CalculateLayoutInputHorizontal, which stores it, has to
// run first.
void GlyphTextUI::CalculateLayoutInputVertical()
{
    if (!get_gameObject()->get_activeInHierarchy() || m_native == nullptr || m_fontAsset == nullptr)
        return;
    m_isRebuildingLayout = true;
    m_minHeight = m_flexibleHeight = 0;
    m_renderMode = int32_t(TextRenderFlags::GetPreferredSizes);
    if (m_enableAutoSizing)
    {
        m_currentAutoSizeMode = true;
        m_enableAutoSizing = false;
    }
    // Only the height is set free; the width still limits the lines, and their number decides the
    // height.
    m_unboundedHeight = true;
    Generate();
    m_unboundedHeight = false;
    m_enableAutoSizing = m_currentAutoSizeMode;
    m_renderMode = int32_t(TextRenderFlags::Render);
    ComputeMarginSize();
    m_preferredHeight = m_native->core.m_renderedHeight;
    m_isLayoutDirty = true;
}

// Until a measurement has replaced the 9999 marker, the answer is the width of the core's last
// generation. Without a core the marker itself is returned.
float GlyphTextUI::get_preferredWidth()
{
    if (m_preferredWidth == kNotMeasured && m_native != nullptr)
        return m_native->core.m_renderedWidth;
    return m_preferredWidth;
}

bool GlyphTextUI::get_isTextTruncated()
{
    return m_native != nullptr && m_native->core.m_isTextTruncated;
}

float GlyphTextUI::get_preferredHeight()
{
    if (m_preferredHeight == kNotMeasured && m_native != nullptr)
        return m_native->core.m_renderedHeight;
    return m_preferredHeight;
}

// Unlike the property getter, this runs a full measuring generation on each call and logs the
// result. Overflow mode is forced meanwhile, so that no other mode limits the measured size, and
// then restored. Without a core or font it returns 0.
float GlyphTextUI::GetPreferredWidth()
{
    if (m_native == nullptr || m_fontAsset == nullptr)
        return 0;
    const int32_t overflow = m_overflowMode;
    m_overflowMode = int32_t(TextOverflowModes::Overflow);
    m_renderMode = int32_t(TextRenderFlags::GetPreferredSizes);
    Generate();
    m_renderMode = int32_t(TextRenderFlags::Render);
    m_overflowMode = overflow;
    m_preferredWidth = m_native->core.m_renderedWidth;
    ZE::Debug::Log(Script::NewString((preferredWidthLogPrefix + std::to_string(m_preferredWidth)).c_str()));
    return m_preferredWidth;
}

float GlyphTextUI::GetPreferredHeight()
{
    if (m_native == nullptr || m_fontAsset == nullptr)
        return 0;
    const int32_t overflow = m_overflowMode;
    m_overflowMode = int32_t(TextOverflowModes::Overflow);
    m_renderMode = int32_t(TextRenderFlags::GetPreferredSizes);
    Generate();
    m_renderMode = int32_t(TextRenderFlags::Render);
    m_overflowMode = overflow;
    m_preferredHeight = m_native->core.m_renderedHeight;
    ZE::Debug::Log(Script::NewString((preferredHeightLogPrefix + std::to_string(m_preferredHeight)).c_str()));
    return m_preferredHeight;
}

// Lays out a text without showing it. m_native is used unchecked, so Awake must have run. The
// result is a reference to the core's own record, not a copy: the next generation overwrites it,
// and it now describes the given text, not m_text.
const GT_TextInfo& GlyphTextUI::GetTextInfo(const std::u16string& text)
{
    GlyphTextCore& core = m_native->core;
    if (m_fontAsset == nullptr)
        return core.m_textInfo;
    CopySettingsToCore();
    // The given text goes into the character buffer only: m_text and the input source stay.
    core.m_char_buffer.assign(text.begin(), text.end());
    // The zero marks the end of the text in the buffer.
    core.m_char_buffer.push_back(0);
    // In this mode HandOver passes nothing to the renderer, though the text info is still filled.
    core.m_renderMode = TextRenderFlags::DontRender;
    core.checkPaddingRequired = true;
    core.GenerateTextMesh();
    core.m_renderMode = TextRenderFlags::Render;
    return core.m_textInfo;
}

// ----- properties -----------------------------------------------------------------------------------------

void GlyphTextUI::set_text(System::String* value)
{
    // There is no test for an equal string, so setting the same text again also costs a parse, a
    // layout and a generation.
    m_inputSource = int32_t(TextInputSources::Text);
    isInputParsingRequired = true;
    havePropertiesChanged = true;
    MarkLayoutForRebuild();
    m_text = value;
}

void GlyphTextUI::set_font(GlyphTextFont* value)
{
    if (value == m_fontAsset)
        return;
    m_fontAsset = value;
    LoadFontAsset();
    havePropertiesChanged = true;
    MarkLayoutForRebuild();
}

// Reading this can have an effect: while the text has no m_fontMaterial, SetFontMaterial is called
// with the shared one. The value returned is m_sharedMaterial in either case.
ZE::Material* GlyphTextUI::get_fontMaterial()
{
    if (m_fontMaterial == nullptr)
        SetFontMaterial(m_sharedMaterial);
    return m_sharedMaterial;
}

void GlyphTextUI::set_fontMaterial(ZE::Material* value)
{
    SetFontMaterial(value);
    havePropertiesChanged = true;
}

ZE::Material* GlyphTextUI::get_fontSharedMaterial()
{
    return !Missing(m_uiRenderer) ? m_uiRenderer->GetMaterial() : nullptr;
}

// Compared with the material the renderer holds now, not with m_sharedMaterial, which may differ
// from it.
void GlyphTextUI::set_fontSharedMaterial(ZE::Material* value)
{
    if (!Missing(m_uiRenderer) && Same(m_uiRenderer->GetMaterial(), value))
        return;
    m_isNewBaseMaterial = true;
    SetSharedFontMaterial(value);
    havePropertiesChanged = true;
}

void GlyphTextUI::set_fontBaseMaterial(ZE::Material* value)
{
    if (Same(m_baseMaterial, value))
        return;
    SetFontBaseMaterial(value);
    havePropertiesChanged = true;
}

void GlyphTextUI::set_isOverlay(bool value)
{
    if (value == m_isOverlay)
        return;
    m_isOverlay = value;
    SetShaderDepth();
    havePropertiesChanged = true;
}

void GlyphTextUI::set_color(Color value)
{
    // The engine's inequality: a difference within its tolerance changes nothing.
    if (!(value != m_fontColor))
        return;
    havePropertiesChanged = true;
    m_fontColor = value;
}

void GlyphTextUI::set_colorGradient(VertexGradient value)
{
    havePropertiesChanged = true;
    m_fontColorGradient = value;
}

void GlyphTextUI::set_enableVertexGradient(bool value)
{
    havePropertiesChanged = true;
    m_enableVertexGradient = value;
}

// A true result from Compare means equal, so nothing happens. Otherwise the material is changed at
// once, and the mesh follows with the next render.
void GlyphTextUI::set_faceColor(Color32 value)
{
    if (GlyphKit_ExtensionMethods::Compare(value, m_faceColor))
        return;
    SetFaceColor(value);
    havePropertiesChanged = true;
    m_faceColor = value;
}

void GlyphTextUI::set_outlineColor(Color32 value)
{
    if (GlyphKit_ExtensionMethods::Compare(value, m_outlineColor))
        return;
    SetOutlineColor(value);
    havePropertiesChanged = true;
    m_outlineColor = value;
}

void GlyphTextUI::set_outlineWidth(float value)
{
    SetOutlineThickness(value);
    havePropertiesChanged = true;
    // A wider outline needs more room around each glyph, so the padding has to be found again.
    if (m_native != nullptr)
        m_native->core.checkPaddingRequired = true;
    m_outlineWidth = value;
}

// While auto-sizing is on, Generate overwrites m_fontSize with the size it found. m_fontSizeBase
// therefore follows only sizes set with auto-sizing off.
void GlyphTextUI::set_fontSize(float value)
{
    havePropertiesChanged = true;
    MarkLayoutForRebuild();
    m_fontSize = value;
    if (!m_enableAutoSizing)
        m_fontSizeBase = value;
}

void GlyphTextUI::set_fontStyle(int32_t value)
{
    m_fontStyle = value;
    havePropertiesChanged = true;
}

namespace
{
// "if changed: flag, relayout, store".
void SetRelayouting(GlyphTextUI& text, float& field, float value)
{
    // An equal value returns before the layout is marked, which spares the canvas a needless
    // rebuild.
    if (value == field)
        return;
    text.havePropertiesChanged = true;
    text.MarkLayoutForRebuild();
    field = value;
}
// Stores the value and raises the flag only on a real difference. The result tells callers whether
// to go on with extra work, such as set_enableKerning's layout mark.
template<class T>
bool Changes(T& field, T value, bool& flag)
{
    if (value == field)
        return false;
    flag = true;
    field = value;
    return true;
}
} // namespace

void GlyphTextUI::set_characterSpacing(float value)
{
    SetRelayouting(*this, m_characterSpacing, value);
}

void GlyphTextUI::set_lineSpacing(float value)
{
    SetRelayouting(*this, m_lineSpacing, value);
}

void GlyphTextUI::set_paragraphSpacing(float value)
{
    SetRelayouting(*this, m_paragraphSpacing, value);
}

void GlyphTextUI::set_richText(bool value)
{
    m_isRichText = value;
    havePropertiesChanged = true;
    MarkLayoutForRebuild();
    // The switch decides whether tags are read or shown as text, so the string has to be parsed
    // again although it has not changed.
    isInputParsingRequired = true;
}

void GlyphTextUI::set_OverflowMode(int32_t value)
{
    m_overflowMode = value;
    havePropertiesChanged = true;
    if (m_native != nullptr)
        m_native->core.m_isRecalculateScaleRequired = true;
}

// Empty until the mesh buffers hold vertices; after that it gives the values AlignAndOutput stored
// last.
ZE::Bounds GlyphTextUI::get_bounds()
{
    if (m_native == nullptr || m_native->VertexCapacity() == 0)
        return ZE::Bounds(Vector3(0, 0, 0), Vector3(0, 0, 0));
    return ZE::Bounds(m_native->core.m_boundsCenter, m_native->core.m_boundsSize);
}

void GlyphTextUI::set_alignment(int32_t value)
{
    Changes(m_textAlignment, value, havePropertiesChanged);
}

void GlyphTextUI::set_enableKerning(bool value)
{
    if (Changes(m_enableKerning, value, havePropertiesChanged))
        MarkLayoutForRebuild();
}

void GlyphTextUI::set_overrideColorTags(bool value)
{
    Changes(m_overrideHtmlColors, value, havePropertiesChanged);
}

void GlyphTextUI::set_extraPadding(bool value)
{
    if (!Changes(m_enableExtraPadding, value, havePropertiesChanged))
        return;
    if (m_native != nullptr)
        m_native->core.checkPaddingRequired = true;
    MarkLayoutForRebuild();
}

void GlyphTextUI::set_enableWordWrapping(bool value)
{
    if (!Changes(m_enableWordWrapping, value, havePropertiesChanged))
        return;
    isInputParsingRequired = true;
    if (m_native != nullptr)
        m_native->core.m_isRecalculateScaleRequired = true;
}

void GlyphTextUI::set_horizontalMapping(int32_t value)
{
    Changes(m_horizontalMapping, value, havePropertiesChanged);
}

void GlyphTextUI::set_verticalMapping(int32_t value)
{
    Changes(m_verticalMapping, value, havePropertiesChanged);
}

void GlyphTextUI::set_ignoreVisibility(bool value)
{
    Changes(m_ignoreCulling, value, havePropertiesChanged);
}

void GlyphTextUI::set_isOrthographic(bool value)
{
    havePropertiesChanged = true;
    m_isOrthographic = value;
}

void GlyphTextUI::set_enableCulling(bool value)
{
    m_isCullingEnabled = value;
    SetCulling();
    havePropertiesChanged = true;
}

void GlyphTextUI::set_renderMode(int32_t value)
{
    m_renderMode = value;
    havePropertiesChanged = true;
}

// Besides the usual flag this raises m_marginsHaveChanged, which makes OnPreRenderCanvas work out
// the margin size again even if the rectangle itself did not move.
void GlyphTextUI::set_margin(Vector4 value)
{
    if (!(value != m_margin))
        return;
    m_margin = value;
    havePropertiesChanged = true;
    m_marginsHaveChanged = true;
}

void GlyphTextUI::set_maxVisibleCharacters(int32_t value)
{
    Changes(m_maxVisibleCharacters, value, havePropertiesChanged);
}

void GlyphTextUI::set_maxVisibleLines(int32_t value)
{
    if (Changes(m_maxVisibleLines, value, havePropertiesChanged))
        isInputParsingRequired = true;
}

void GlyphTextUI::set_pageToDisplay(int32_t value)
{
    havePropertiesChanged = true;
    m_pageToDisplay = value;
}

// Looks the component up on first use, so it also works for callers that come before Awake.
ZE::RectTransform* GlyphTextUI::get_rectTransform()
{
    if (m_rectTransform == nullptr)
        m_rectTransform = GetComponent<ZE::RectTransform>();
    return m_rectTransform;
}

void GlyphTextUI::set_maskOffset(Vector4 value)
{
    m_maskOffset = value;
    UpdateMask();
    havePropertiesChanged = true;
}

// ----- registration -----------------------------------------------------------------------------------------

ZANTH_REGISTER(GlyphTextUI)
{
    // The fields in the first group are the stored settings. A new field that refers to a script
    // object has to be listed here as well, at least as a private one, because the registration is
    // what keeps such an object alive.
    c.Name("GlyphKit", "GlyphTextUI").Parent<ZE::UI::Graphic>();
    c.Implements<ZE::UI::ILayoutElement>().Implements<ZE::UI::IMaskable>();
    ZANTH_FIELD(m_text);
    ZANTH_FIELD(m_fontAsset);
    ZANTH_FIELD(m_sharedMaterial);
    ZANTH_FIELD(m_fontStyle);
    ZANTH_FIELD(m_isOverlay);
    ZANTH_FIELD(m_fontColor32);
    ZANTH_FIELD(m_fontColor);
    ZANTH_FIELD(m_enableVertexGradient);
    ZANTH_FIELD(m_faceColor);
    ZANTH_FIELD(m_outlineColor);
    ZANTH_FIELD(m_outlineWidth);
    ZANTH_FIELD(m_fontSize);
    ZANTH_FIELD(m_fontSizeMin);
    ZANTH_FIELD(m_fontSizeMax);
    ZANTH_FIELD(m_fontSizeBase);
    ZANTH_FIELD(m_characterSpacing);
    ZANTH_FIELD(m_lineSpacing);
    ZANTH_FIELD(m_paragraphSpacing);
    ZANTH_FIELD(m_textAlignment);
    ZANTH_FIELD(m_enableKerning);
    ZANTH_FIELD(m_overrideHtmlColors);
    ZANTH_FIELD(m_enableExtraPadding);
    ZANTH_FIELD(m_enableWordWrapping);
    ZANTH_FIELD(m_overflowMode);
    ZANTH_FIELD(m_wordWrappingRatios);
    ZANTH_FIELD(m_horizontalMapping);
    ZANTH_FIELD(m_verticalMapping);
    ZANTH_FIELD(m_uvOffset);
    ZANTH_FIELD(m_uvLineOffset);
    ZANTH_FIELD(m_isRichText);
    ZANTH_FIELD(m_ignoreCulling);
    ZANTH_FIELD(m_isOrthographic);
    ZANTH_FIELD(m_isCullingEnabled);
    ZANTH_FIELD(m_sortingLayerID);
    ZANTH_FIELD(m_sortingOrder);
    ZANTH_FIELD(m_maxVisibleCharacters);
    ZANTH_FIELD(m_maxVisibleLines);
    ZANTH_FIELD(m_pageToDisplay);
    ZANTH_FIELD(m_margin);
    ZANTH_FIELD(m_enableAutoSizing);
    ZANTH_FIELD(m_maskOffset);
    // Working references, private so that they are not stored but keep what they name alive.
    ZANTH_PRIVATE_FIELD(m_fontMaterial);
    ZANTH_PRIVATE_FIELD(m_baseMaterial);
    ZANTH_PRIVATE_FIELD(m_lastBaseMaterial);
    ZANTH_PRIVATE_FIELD(m_maskingMaterial);
    ZANTH_PRIVATE_FIELD(m_uiRenderer);
    ZANTH_PRIVATE_FIELD(m_canvas);
    ZANTH_PRIVATE_FIELD(m_rectTransform);
    ZANTH_PRIVATE_FIELD(m_inlineGraphics);
    ZANTH_PRIVATE_FIELD(m_uiVertexArray);
    ZANTH_PRIVATE_FIELD(m_willRender);
    ZANTH_METHOD_AS(".ctor", &GlyphTextUI::Ctor);
    ZANTH_METHOD(Awake);
    ZANTH_VIRTUAL(OnEnable);
    ZANTH_VIRTUAL(OnDisable);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(Reset);
    ZANTH_VIRTUAL(OnRectTransformDimensionsChange);
    ZANTH_VIRTUAL(OnTransformParentChanged);
    ZANTH_VIRTUAL(OnCanvasHierarchyChanged);
    ZANTH_VIRTUAL(OnDidApplyAnimationProperties);
    // OnEnable looks this method up by name when it builds the canvas callback, so the entry must
    // stay under this name and without parameters.
    ZANTH_METHOD(OnPreRenderCanvas);
    ZANTH_METHOD(ForceMeshUpdate);
    ZANTH_METHOD(CalculateLayoutInputHorizontal);
    ZANTH_METHOD(CalculateLayoutInputVertical);
    ZANTH_METHOD(get_minWidth);
    ZANTH_METHOD(get_preferredWidth);
    ZANTH_METHOD(get_flexibleWidth);
    ZANTH_METHOD(get_minHeight);
    ZANTH_METHOD(get_preferredHeight);
    ZANTH_METHOD(get_flexibleHeight);
    ZANTH_METHOD(get_layoutPriority);
    ZANTH_METHOD(ParentMaskStateChanged);
    ZANTH_METHOD(get_text);
    ZANTH_METHOD(set_text);
    ZANTH_METHOD(get_color);
    ZANTH_METHOD(set_color);
    ZANTH_METHOD(get_font);
    ZANTH_METHOD(set_font);
    ZANTH_METHOD(get_fontSize);
    ZANTH_METHOD(set_fontSize);
    ZANTH_METHOD(get_alignment);
    ZANTH_METHOD(set_alignment);
    ZANTH_METHOD(get_fontMaterial);
    ZANTH_METHOD(set_fontMaterial);
    ZANTH_METHOD(get_fontSharedMaterial);
    ZANTH_METHOD(set_fontSharedMaterial);
    ZANTH_METHOD(get_enableWordWrapping);
    ZANTH_METHOD(set_enableWordWrapping);
    ZANTH_METHOD(get_rectTransform);
    ZANTH_METHOD(get_canvasRenderer);
}

void RegisterGlyphTextUIClasses(Script::Image* image)
{
    Script::RegisterClass<GlyphTextUI>(image);
}
} // namespace GlyphKit
