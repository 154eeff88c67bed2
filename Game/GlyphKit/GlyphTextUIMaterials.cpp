// The canvas text's fonts and materials: the font asset, the shared and private material copies, the
// stencil copies under masks and the shader properties the component sets.
#include "Game/GlyphKit/GlyphTextUI.h"

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/GlyphTextUIInternal.h"
#include "Game/GlyphKit/MaterialManager.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"

namespace GlyphKit
{
namespace
{
// Hide flags of a private material copy: not saved.
constexpr int32_t kDontSave = 4;
} // namespace

// ----- fonts and materials ----------------------------------------------------------------------------------

void GlyphTextUI::ReleaseMaskingMaterial()
{
    // The pointer is cleared after the copy is handed back, so a second call does nothing and the
    // same copy is not released twice.
    if (m_maskingMaterial != nullptr)
        MaterialManager::ReleaseStencilMaterial(m_maskingMaterial);
    m_maskingMaterial = nullptr;
}

// Points m_sharedMaterial at the material to draw with: mat itself outside masks, a stencil copy
// of it under one. True means the copy already held was kept; false means the material was chosen
// or fetched anew.
bool GlyphTextUI::ApplyStencilRule(ZE::Material* mat)
{
    if (m_stencilID != 0)
    {
        // With m_stencilID 2, a held copy that carries 2 is kept, while one that carries 1 goes
        // back to the manager and a new one is asked for. m_isNewBaseMaterial forces that exchange
        // even when the numbers agree, since the held copy was made from the former base.
        if (m_maskingMaterial == nullptr)
            m_maskingMaterial = MaterialManager::GetStencilMaterial(mat, m_stencilID);
        else if (m_maskingMaterial->GetInt(ShaderUtilities::ID_StencilID) != m_stencilID || m_isNewBaseMaterial)
        {
            // Release before fetching: the assignment below overwrites the pointer, and the old
            // copy could then no longer be given back.
            ReleaseMaskingMaterial();
            m_maskingMaterial = MaterialManager::GetStencilMaterial(mat, m_stencilID);
        }
        else
        {
            m_sharedMaterial = m_maskingMaterial;
            return true;
        }
        m_sharedMaterial = m_maskingMaterial;
        return false;
    }
    ReleaseMaskingMaterial();
    m_sharedMaterial = mat;
    return false;
}

// Last step of a material change. It reads m_sharedMaterial, so stencil and private copies have to
// be settled before it runs; the renderer and the core's paddings then follow the same material.
void GlyphTextUI::AlignRendererAndPadding()
{
    if (Missing(m_uiRenderer))
        m_uiRenderer = GetComponent<ZE::CanvasRenderer>();
    if (!Missing(m_uiRenderer))
        m_uiRenderer->SetMaterial(m_sharedMaterial, nullptr);
    if (m_native != nullptr)
    {
        GlyphTextCore& core = m_native->core;
        core.m_padding = ShaderUtilities::GetPadding(m_sharedMaterial, m_enableExtraPadding, core.m_isUsingBold);
        core.m_alignmentPadding = ShaderUtilities::GetFontExtent(m_sharedMaterial);
    }
}

// Settles font, base material, stencil copy, depth mode and renderer, in that order, as each step
// reads what the one before it left. If the default font cannot be loaded it returns early and
// leaves the materials as they were.
void GlyphTextUI::LoadFontAsset()
{
    // Comes first because the property IDs used below, such as ID_MainTex, are filled in by this
    // call.
    ShaderUtilities::GetShaderPropertyIDs();
    if (m_fontAsset == nullptr)
    {
        m_fontAsset = Script::As<GlyphTextFont>(
            ZE::Resources::Load(Script::NewString(defaultFontAssetPath), Script::TypeOf<GlyphTextFont>()));
        if (m_fontAsset == nullptr)
        {
            const std::string message = std::string(defaultFontMissingPrefix) + NameOf(get_gameObject()) + typePrefix;
            ZE::Debug::LogWarning(Script::NewString(message.c_str()));
            return;
        }
        if (m_fontAsset->m_characterDictionary == nullptr)
        {
            // Logged, then built: the underscore look-up below needs the tables.
            ZE::Debug::Log(Script::NewString(defaultFontUnreadMessage));
            m_fontAsset->ReadFontDefinition();
        }
        m_baseMaterial = m_sharedMaterial = m_fontAsset->material;
        m_isNewBaseMaterial = true;
    }
    else
    {
        if (m_fontAsset->m_characterDictionary == nullptr)
            m_fontAsset->ReadFontDefinition();
        if (m_baseMaterial == nullptr)
            m_baseMaterial = m_sharedMaterial;
        m_sharedMaterial = m_baseMaterial;
        // Makes ApplyStencilRule replace a held stencil copy; the flag is lowered again right
        // after that call.
        m_isNewBaseMaterial = true;
        // A base material fits the font when its main texture is the font's atlas, compared by
        // instance ID. If either texture is missing or the two differ, the font's own material
        // takes over, as glyph coordinates from one atlas would pick the wrong shapes from
        // another.
        ZE::Texture* main = m_baseMaterial != nullptr ? m_baseMaterial->GetTexture(ShaderUtilities::ID_MainTex) : nullptr;
        if (m_baseMaterial == nullptr || Missing(main) || Missing(m_fontAsset->atlas) ||
            main->GetInstanceID() != m_fontAsset->atlas->GetInstanceID())
            m_sharedMaterial = m_baseMaterial = m_fontAsset->material;
    }
    // 95 is the character code of the underscore, whose glyph serves for underlines. When the font
    // lacks it, null is stored in the core, so users of that field have to test it.
    GlyphInfo* underline = m_fontAsset->FindGlyph(95);
    if (underline == nullptr)
        ZE::Debug::LogWarning(Script::NewString(underlineGlyphMissingWarning));
    if (m_native != nullptr)
        m_native->core.m_cached_Underline_GlyphInfo = underline;
    m_stencilID = MaterialManager::GetStencilID(get_gameObject());
    ApplyStencilRule(m_baseMaterial);
    m_isNewBaseMaterial = false;
    SetShaderDepth();
    AlignRendererAndPadding();
}

// Makes a private copy that can be changed without touching source. The caller owns the result and
// has to destroy it, as SetFontMaterial and DisableMasking do. A null source gives null.
ZE::Material* GlyphTextUI::CreateMaterialInstance(ZE::Material* source)
{
    if (source == nullptr)
        return nullptr;
    ZE::Material* copy = ZE::Material::New(source);
    copy->set_shaderKeywords(source->get_shaderKeywords());
    copy->set_hideFlags(kDontSave);
    copy->set_name(Script::NewString((NameOf(copy) + canvasMaterialInstanceSuffix).c_str()));
    return copy;
}

void GlyphTextUI::SetSharedFontMaterial(ZE::Material* mat)
{
    ShaderUtilities::GetShaderPropertyIDs();
    if (Missing(m_uiRenderer))
        m_uiRenderer = GetComponent<ZE::CanvasRenderer>();
    // Null means back to the base material, and the raised flag makes a held stencil copy be
    // fetched again.
    if (mat == nullptr)
    {
        mat = m_baseMaterial;
        m_isNewBaseMaterial = true;
    }
    m_stencilID = MaterialManager::GetStencilID(get_gameObject());
    ApplyStencilRule(mat);
    // Under a mask m_baseMaterial keeps its former value; outside one, mat becomes the new base.
    if (m_stencilID == 0)
        m_baseMaterial = mat;
    m_isNewBaseMaterial = false;
    SetShaderDepth();
    AlignRendererAndPadding();
}

// Gives the text its own copy of mat, so later property changes stay with this component. The copy
// carries the stencil number itself, which is why the shared stencil copy can be released
// afterwards.
void GlyphTextUI::SetFontMaterial(ZE::Material* mat)
{
    ShaderUtilities::GetShaderPropertyIDs();
    if (Missing(m_uiRenderer))
        m_uiRenderer = GetComponent<ZE::CanvasRenderer>();
    ZE::Material* old = m_fontMaterial;
    m_stencilID = MaterialManager::GetStencilID(get_gameObject());
    // The copy first: mat may be the held stencil copy itself.
    m_fontMaterial = CreateMaterialInstance(mat);
    if (m_stencilID > 0 && m_fontMaterial != nullptr)
        m_fontMaterial = MaterialManager::SetStencil(m_fontMaterial, m_stencilID);
    // Destroyed after the new copy exists, because mat may be the old private copy, and copying
    // from a destroyed material would fail.
    if (old != nullptr)
        ZE::Object::DestroyImmediate(old, false);
    ReleaseMaskingMaterial();
    m_sharedMaterial = m_fontMaterial;
    SetShaderDepth();
    AlignRendererAndPadding();
}

void GlyphTextUI::SetFontBaseMaterial(ZE::Material* mat)
{
    // The line is put together before the assignment below, while m_lastBaseMaterial still names
    // the previous material.
    const std::string line = std::string(baseMaterialLogPrefix) +
                             (m_lastBaseMaterial != nullptr ? NameOf(m_lastBaseMaterial) : std::string(nullName)) +
                             baseMaterialLogInfix + NameOf(mat) + baseMaterialLogSuffix;
    ZE::Debug::Log(Script::NewString(line.c_str()));
    // Just records the base: m_sharedMaterial and the renderer stay as they are until a later
    // step, such as LoadFontAsset, reads it.
    m_baseMaterial = m_lastBaseMaterial = mat;
}

// Refits the material after the masks above the text have changed. The stencil number is recorded
// even before Awake, but materials are left alone until then.
void GlyphTextUI::ParentMaskStateChanged()
{
    if (m_fontAsset == nullptr)
        return;
    m_stencilID = MaterialManager::GetStencilID(get_gameObject());
    if (!m_isAwake)
        return;
    if (m_stencilID != 0)
    {
        ShaderUtilities::GetShaderPropertyIDs();
        // A private copy is given the stencil number directly; without one the text uses a stencil
        // copy of the base material.
        if (m_fontMaterial != nullptr)
            m_sharedMaterial = MaterialManager::SetStencil(m_fontMaterial, m_stencilID);
        else
            ApplyStencilRule(m_baseMaterial);
        // ApplyStencilRule may have moved m_sharedMaterial off the private copy. EnableMasking
        // moves it back, creating the copy if needed, and writes the mask values again.
        if (m_isMaskingEnabled)
            EnableMasking();
    }
    else if (m_maskingMaterial != nullptr)
    {
        ReleaseMaskingMaterial();
        m_sharedMaterial = m_baseMaterial;
    }
    else if (m_fontMaterial != nullptr)
        m_sharedMaterial = MaterialManager::SetStencil(m_fontMaterial, 0);
    AlignRendererAndPadding();
}

void GlyphTextUI::SetShaderDepth()
{
    if (Missing(m_canvas) || m_sharedMaterial == nullptr)
        return;
    // m_isOverlay forces the overlay value in whatever render mode the canvas has. The value is
    // written into m_sharedMaterial itself, so other users of that material see it too.
    const bool overlay = m_canvas->get_renderMode() == ZE::RenderMode::ScreenSpaceOverlay || m_isOverlay;
    m_sharedMaterial->SetFloat(ShaderUtilities::PropertyID(ShaderUtilities::ShaderTag_ZTestMode), overlay ? 0.0f : 4.0f);
}

// Makes sure a private copy exists before a property is set, so the first colour or outline change
// does not alter the shared material. The result can be null, and the setters below test for that.
ZE::Material* GlyphTextUI::PrivateCopyFirst()
{
    if (m_fontMaterial == nullptr)
    {
        m_fontMaterial = CreateMaterialInstance(m_sharedMaterial);
        if (!Missing(m_uiRenderer))
            m_uiRenderer->SetMaterial(m_fontMaterial, nullptr);
    }
    return !Missing(m_uiRenderer) ? m_uiRenderer->GetMaterial() : m_fontMaterial;
}

void GlyphTextUI::SetOutlineThickness(float thickness)
{
    // Held within 0 to 1: 1.5 is written as 1 and -0.2 as 0.
    if (ZE::Material* material = PrivateCopyFirst())
        material->SetFloat(ShaderUtilities::ID_OutlineWidth, std::clamp(thickness, 0.0f, 1.0f));
}

void GlyphTextUI::SetFaceColor(Color32 color)
{
    if (ZE::Material* material = PrivateCopyFirst())
        material->SetColor(ShaderUtilities::ID_FaceColor, Color(color));
}

void GlyphTextUI::SetOutlineColor(Color32 color)
{
    if (ZE::Material* material = PrivateCopyFirst())
        material->SetColor(ShaderUtilities::ID_OutlineColor, Color(color));
}

// Writes to the material the renderer holds at the moment and makes no private copy first, unlike
// the outline and face setters.
void GlyphTextUI::SetCulling()
{
    if (Missing(m_uiRenderer))
        return;
    if (ZE::Material* material = m_uiRenderer->GetMaterial())
        material->SetFloat(ShaderUtilities::PropertyID(ShaderUtilities::ShaderTag_CullMode), m_isCullingEnabled ? 2.0f : 0.0f);
}

void GlyphTextUI::SetPerspectiveCorrection()
{
    if (m_sharedMaterial != nullptr)
        m_sharedMaterial->SetFloat(ShaderUtilities::ID_PerspectiveFilter, m_isOrthographic ? 0.0f : 0.875f);
}

void GlyphTextUI::UpdateEnvMapMatrix()
{
    // The property is tested before the texture is read, so shaders without an environment map are
    // passed over.
    if (m_sharedMaterial == nullptr || !m_sharedMaterial->HasProperty(ShaderUtilities::ID_EnvMap) ||
        Missing(m_sharedMaterial->GetTexture(ShaderUtilities::ID_EnvMap)))
        return;
    ZE::Debug::Log(Script::NewString(envMapUpdateMessage));
    const Vector4 r = m_sharedMaterial->GetVector(ShaderUtilities::ID_EnvMatrixRotation);
    // The x, y and z of the vector are taken as Euler angles and w is ignored. With no offset and
    // a scale of 1 the matrix is a pure rotation.
    m_EnvMapMatrix = ZE::Matrix4x4::TRS(Vector3(0, 0, 0), ZE::Quaternion::Euler(r.x, r.y, r.z), Vector3(1, 1, 1));
    m_sharedMaterial->SetMatrix(ShaderUtilities::ID_EnvMatrix, m_EnvMapMatrix);
}

void GlyphTextUI::EnableMasking()
{
    if (m_fontMaterial == nullptr)
    {
        m_fontMaterial = CreateMaterialInstance(m_sharedMaterial);
        if (!Missing(m_uiRenderer))
            m_uiRenderer->SetMaterial(m_fontMaterial, nullptr);
    }
    // Has to come before UpdateMask, which writes the mask rectangle through m_sharedMaterial.
    m_sharedMaterial = m_fontMaterial;
    // Raised even when the shader has no mask property; the keywords and the rectangle are then
    // skipped.
    m_isMaskingEnabled = true;
    if (m_sharedMaterial != nullptr && m_sharedMaterial->HasProperty(ShaderUtilities::ID_MaskCoord))
    {
        ShaderUtilities::SetMaskKeywords(m_sharedMaterial, true);
        UpdateMask();
    }
}

void GlyphTextUI::DisableMasking()
{
    if (m_fontMaterial != nullptr)
    {
        // Text and renderer are moved to another material before the private copy is destroyed, so
        // neither is left holding a dead one. Property values set on that copy are lost with it.
        m_sharedMaterial = m_stencilID > 0 ? m_maskingMaterial : m_baseMaterial;
        if (!Missing(m_uiRenderer))
            m_uiRenderer->SetMaterial(m_sharedMaterial, nullptr);
        ZE::Object::DestroyImmediate(m_fontMaterial, false);
        m_fontMaterial = nullptr;
    }
    m_isMaskingEnabled = false;
}

// Writes the mask as centre and half size, in the space of the rect's local position. A 200 by 100
// rect at the origin with centred pivot, margins (10, 5, 30, 15) and softness 8 and 20 gives
// centre (-10, 5) and half size (88, 45).
void GlyphTextUI::UpdateMask()
{
    if (m_rectTransform == nullptr || m_sharedMaterial == nullptr)
        return;
    if (!ShaderUtilities::isInitialized)
        ShaderUtilities::GetShaderPropertyIDs();
    const ZE::Rect R = m_rectTransform->get_rect();
    const Vector2 P = m_rectTransform->get_pivot();
    const Vector3 L = m_rectTransform->get_localPosition();
    const Vector4 M = m_margin;
    // Negative margins count as 0 here, so they do not widen the mask beyond the rect.
    const Vector4 Mp(std::max(M.x, 0.0f), std::max(M.y, 0.0f), std::max(M.z, 0.0f), std::max(M.w, 0.0f));
    // The softness is cut to the smaller of the two opposite margins, so the soft edge stays
    // inside the rect. In the example above y is cut from 20 to 5; a negative margin brings it to
    // 0.
    const float softX = std::max(0.0f, std::min(std::min(M.x, M.z), m_sharedMaterial->GetFloat(ShaderUtilities::ID_MaskSoftnessX)));
    const float softY = std::max(0.0f, std::min(std::min(M.y, M.w), m_sharedMaterial->GetFloat(ShaderUtilities::ID_MaskSoftnessY)));
    const float cx = L.x + R.get_width() * (0.5f - P.x) + (Mp.x - Mp.z) * 0.5f;
    const float cy = L.y + R.get_height() * (0.5f - P.y) + (Mp.w - Mp.y) * 0.5f;
    const float hw = (R.get_width() - Mp.x - Mp.z) * 0.5f + softX;
    const float hh = (R.get_height() - Mp.y - Mp.w) * 0.5f + softY;
    m_sharedMaterial->SetVector(ShaderUtilities::ID_MaskCoord, Vector4(cx, cy, hw, hh));
}

void GlyphTextUI::UpdateMeshPadding()
{
    if (m_native != nullptr && !Missing(m_uiRenderer))
    {
        ZE::Material* material = m_uiRenderer->GetMaterial();
        m_native->core.m_padding = ShaderUtilities::GetPadding(&material, 1, m_enableExtraPadding, m_native->core.m_isUsingBold);
    }
    // Raised even without a renderer or core.
    havePropertiesChanged = true;
}
} // namespace GlyphKit
