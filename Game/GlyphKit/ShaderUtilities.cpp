/*
 * Looks up shader property ids and works out how far a material's effects reach beyond a glyph.
 * GetPadding first has UpdateShaderRatios write the scale ratios into the material, then reads
 * them back to scale dilation, outline, glow and underlay, and turns the largest reach into atlas
 * pixels. The ids are shared static state, filled by GetShaderPropertyIDs. The GetPadding forms
 * fill them themselves, while UpdateShaderRatios, GetFontExtent and IsMaskingEnabled rely on an
 * earlier call.
 */
#include "Game/GlyphKit/ShaderUtilities.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"

namespace GlyphKit
{
namespace ZE = ZanthEngine;

// Static storage starts these ids at 0; they mean nothing until GetShaderPropertyIDs has run.
int32_t ShaderUtilities::ID_MainTex, ShaderUtilities::ID_FaceTex, ShaderUtilities::ID_FaceColor,
    ShaderUtilities::ID_FaceDilate, ShaderUtilities::ID_Shininess;
int32_t ShaderUtilities::ID_UnderlayColor, ShaderUtilities::ID_UnderlayOffsetX, ShaderUtilities::ID_UnderlayOffsetY,
    ShaderUtilities::ID_UnderlayDilate, ShaderUtilities::ID_UnderlaySoftness;
int32_t ShaderUtilities::ID_WeightNormal, ShaderUtilities::ID_WeightBold;
int32_t ShaderUtilities::ID_OutlineTex, ShaderUtilities::ID_OutlineWidth, ShaderUtilities::ID_OutlineSoftness,
    ShaderUtilities::ID_OutlineColor;
int32_t ShaderUtilities::ID_GradientScale, ShaderUtilities::ID_ScaleX, ShaderUtilities::ID_ScaleY,
    ShaderUtilities::ID_PerspectiveFilter;
int32_t ShaderUtilities::ID_TextureWidth, ShaderUtilities::ID_TextureHeight, ShaderUtilities::ID_BevelAmount;
int32_t ShaderUtilities::ID_GlowColor, ShaderUtilities::ID_GlowOffset, ShaderUtilities::ID_GlowPower,
    ShaderUtilities::ID_GlowOuter;
int32_t ShaderUtilities::ID_LightAngle, ShaderUtilities::ID_EnvMap, ShaderUtilities::ID_EnvMatrix,
    ShaderUtilities::ID_EnvMatrixRotation;
int32_t ShaderUtilities::ID_MaskID, ShaderUtilities::ID_MaskCoord, ShaderUtilities::ID_MaskSoftnessX,
    ShaderUtilities::ID_MaskSoftnessY;
int32_t ShaderUtilities::ID_VertexOffsetX, ShaderUtilities::ID_VertexOffsetY, ShaderUtilities::ID_StencilID,
    ShaderUtilities::ID_StencilComp, ShaderUtilities::ID_ShaderFlags;
int32_t ShaderUtilities::ID_ScaleRatio_A, ShaderUtilities::ID_ScaleRatio_B, ShaderUtilities::ID_ScaleRatio_C;
bool ShaderUtilities::isInitialized = false;

namespace
{
int32_t Id(const char* name)
{
    return ZE::Shader::PropertyToID(Script::NewString(name));
}

// Asks the engine's own conversion to bool instead of comparing the pointer with null.
bool Present(ZE::Material* material)
{
    return ZE::Object::op_Implicit(material);
}

// The padding terms; in the list form they carry over from one material to the next.
struct PaddingTerms
{
    // Faces and outlines scale with ratio A, glow with B and underlay with C. The terms are stored
    // already multiplied by their ratio.
    float ratioA = 0, faceDilate = 0, softness = 0, width = 0;
    float ratioB = 0, glowOffset = 0, glowOuter = 0;
    float ratioC = 0;
    // Reach per side as a fraction of the gradient scale: 0 and 2 are the two x sides, 1 and 3 the
    // two y sides.
    float p[4] = {0, 0, 0, 0};
};

// Steps 6 to 10 of the padding on one material; terms whose property is missing keep their value.
void AddMaterialPadding(ZE::Material* m, float extra, PaddingTerms& t, bool carry)
{
    typedef ShaderUtilities S;
    // Without carry a missing property resets its term to 0. With carry the term keeps what an
    // earlier material left there.
    auto term = [&](int32_t id, float& value, float scale) {
        if (m->HasProperty(id))
            value = scale * m->GetFloat(id);
        else if (!carry)
            value = 0;
    };
    // Ratio A has to be read first, because the three terms below are multiplied by it.
    if (m->HasProperty(S::ID_ScaleRatio_A))
        t.ratioA = m->GetFloat(S::ID_ScaleRatio_A);
    else if (!carry)
        t.ratioA = 0;
    term(S::ID_FaceDilate, t.faceDilate, t.ratioA);
    term(S::ID_OutlineSoftness, t.softness, t.ratioA);
    term(S::ID_OutlineWidth, t.width, t.ratioA);
    const float so = t.softness + t.width;

    // Glow counts only when the property exists and the keyword is on. With carry, a material
    // without glow keeps the glow terms of an earlier one.
    if (m->HasProperty(S::ID_GlowOffset) && S::HasKeyword(m, S::Keyword_Glow))
    {
        t.ratioB = m->HasProperty(S::ID_ScaleRatio_B) ? m->GetFloat(S::ID_ScaleRatio_B) : 0;
        t.glowOffset = t.ratioB * m->GetFloat(S::ID_GlowOffset);
        t.glowOuter = t.ratioB * m->GetFloat(S::ID_GlowOuter);
    }
    else if (!carry)
        t.glowOffset = t.glowOuter = 0;
    // The farther of the outline's edge and the glow's edge. With dilation 0.1, softness plus
    // width 0.2, glow offset 0.1 and outer glow 0.3, it is max(0.3, 0.5) = 0.5.
    const float most = std::max(t.faceDilate + so, t.glowOuter + (t.faceDilate + t.glowOffset));

    float p[4] = {0, 0, 0, 0};
    // Starting from the previous result means that a side can't shrink as the list goes on.
    if (carry)
        std::copy(t.p, t.p + 4, p);
    if (m->HasProperty(S::ID_UnderlaySoftness) && S::HasKeyword(m, S::Keyword_Underlay))
    {
        t.ratioC = m->HasProperty(S::ID_ScaleRatio_C) ? m->GetFloat(S::ID_ScaleRatio_C) : 0;
        const float ox = m->GetFloat(S::ID_UnderlayOffsetX);
        const float oy = m->GetFloat(S::ID_UnderlayOffsetY);
        const float s = (t.faceDilate + t.ratioC * m->GetFloat(S::ID_UnderlayDilate)) +
                        t.ratioC * m->GetFloat(S::ID_UnderlaySoftness);
        // The offset moves the underlay, so one side gains what the opposite side loses. With
        // ratio C 0.5, x offset 0.4 and s 0.3, side 0 needs 0.1 and side 2 needs 0.5. The inner
        // max stops a side from going below 0.
        p[0] = std::max(p[0], std::max(0.0f, s - t.ratioC * ox));
        p[1] = std::max(p[1], std::max(0.0f, s - t.ratioC * oy));
        p[2] = std::max(p[2], std::max(0.0f, t.ratioC * ox + s));
        p[3] = std::max(p[3], std::max(0.0f, t.ratioC * oy + s));
    }
    for (float& c : p)
        c = std::min(extra + std::max(c, most), 1.0f);
    std::copy(p, p + 4, t.p);
}

// Converts the fraction to atlas pixels: a largest side of 0.18 with gradient scale 10 gives 1.8 +
// 0.25 = 2.05.
float LargestPlusConstant(const float p[4], float gradientScale)
{
    return std::max(std::max(p[0], p[1]), std::max(p[2], p[3])) * gradientScale + 0.25f;
}
} // namespace

// Later calls return at once, so methods can call this freely before they use an id.
void ShaderUtilities::GetShaderPropertyIDs()
{
    if (isInitialized)
        return;
    isInitialized = true;
    ID_MainTex = Id("_MainTex");
    ID_FaceTex = Id("_FaceTex");
    ID_FaceColor = Id("_FaceColor");
    ID_FaceDilate = Id("_FaceDilate");
    ID_Shininess = Id("_Shininess");
    ID_UnderlayColor = Id("_UnderlayColor");
    ID_UnderlayOffsetX = Id("_UnderlayOffsetX");
    ID_UnderlayOffsetY = Id("_UnderlayOffsetY");
    ID_UnderlayDilate = Id("_UnderlayDilate");
    ID_UnderlaySoftness = Id("_UnderlaySoftness");
    ID_WeightNormal = Id("_WeightNormal");
    ID_WeightBold = Id("_WeightBold");
    ID_OutlineTex = Id("_OutlineTex");
    ID_OutlineWidth = Id("_OutlineWidth");
    ID_OutlineSoftness = Id("_OutlineSoftness");
    ID_OutlineColor = Id("_OutlineColor");
    ID_GradientScale = Id("_GradientScale");
    ID_ScaleX = Id("_ScaleX");
    ID_ScaleY = Id("_ScaleY");
    ID_PerspectiveFilter = Id("_PerspectiveFilter");
    ID_TextureWidth = Id("_TextureWidth");
    ID_TextureHeight = Id("_TextureHeight");
    ID_BevelAmount = Id("_BevelAmount");
    ID_GlowColor = Id("_GlowColor");
    ID_GlowOffset = Id("_GlowOffset");
    ID_GlowPower = Id("_GlowPower");
    ID_GlowOuter = Id("_GlowOuter");
    ID_LightAngle = Id("_LightAngle");
    ID_EnvMap = Id("_EnvMap");
    ID_EnvMatrix = Id("_EnvMatrix");
    ID_EnvMatrixRotation = Id("_EnvMatrixRotation");
    ID_MaskID = Id("_MaskID");
    ID_MaskCoord = Id("_MaskCoord");
    ID_MaskSoftnessX = Id("_MaskSoftnessX");
    ID_MaskSoftnessY = Id("_MaskSoftnessY");
    ID_VertexOffsetX = Id("_VertexOffsetX");
    ID_VertexOffsetY = Id("_VertexOffsetY");
    ID_StencilID = Id("_StencilID");
    ID_StencilComp = Id("_StencilComp");
    ID_ShaderFlags = Id("_ShaderFlags");
    ID_ScaleRatio_A = Id("_ScaleRatio_A");
    ID_ScaleRatio_B = Id("_ScaleRatio_B");
    ID_ScaleRatio_C = Id("_ScaleRatio_C");
}

// Asks the engine on each call and stores nothing, so it works for names outside the fixed ids and
// before they are filled.
int32_t ShaderUtilities::PropertyID(const char* name)
{
    return ZE::Shader::PropertyToID(Script::NewString(name));
}

// Leaves exactly one of the three mask keywords on: MASK_SOFT when soft is true, MASK_OFF
// otherwise. MASK_HARD is turned off both ways.
void ShaderUtilities::SetMaskKeywords(ZE::Material* material, bool soft)
{
    auto keyword = [&](const char* name, bool on) {
        if (on)
            material->EnableKeyword(Script::NewString(name));
        else
            material->DisableKeyword(Script::NewString(name));
    };
    keyword(Keyword_MASK_SOFT, soft);
    keyword(Keyword_MASK_HARD, false);
    keyword(Keyword_MASK_OFF, !soft);
}

// A null keyword array counts as empty, and null names in it are skipped.
bool ShaderUtilities::HasKeyword(ZE::Material* material, const char* keyword)
{
    System::Array* keywords = material->get_shaderKeywords();
    const int32_t count = keywords != nullptr ? keywords->get_Length() : 0;
    const size_t length = strlen(keyword);
    for (int32_t i = 0; i < count; ++i)
    {
        const System::String* name = keywords->Elements<System::String*>()[i];
        // Comparing lengths first rules out prefixes, such as MASK against MASK_OFF, and keeps the
        // loop below within the name.
        if (name == nullptr || size_t(name->get_Length()) != length)
            continue;
        bool same = true;
        for (size_t k = 0; k < length && same; ++k)
            same = name->chars[k] == char16_t(keyword[k]);
        if (same)
            return true;
    }
    return false;
}

// Expects a non-null material and filled ids. It must run before the padding is read, as
// AddMaterialPadding and GetFontExtent take the ratios from the material.
void ShaderUtilities::UpdateShaderRatios(ZE::Material* mat, bool isBold)
{
    // With the RATIOS keyword on, each ratio written is 1 and the effects keep their full values.
    const bool ratios = HasKeyword(mat, Keyword_Ratios);
    const float gs = mat->GetFloat(ID_GradientScale);
    const float d = mat->GetFloat(ID_FaceDilate);
    const float ow = mat->GetFloat(ID_OutlineWidth);
    const float os = mat->GetFloat(ID_OutlineSoftness);
    const float wt = isBold ? mat->GetFloat(ID_WeightBold) : mat->GetFloat(ID_WeightNormal);
    // The weight counts twice and is brought to the scale of the dilation: weight 0.75 with
    // gradient scale 10 adds 0.15.
    const float dw = d + (wt + wt) / gs;

    // Ratio A shrinks only once the effects add up to more than 1. With gradient scale 10,
    // softness 0.2, width 0.5 and dw 0.8, t is 1.5 and the ratio 9 / 15 = 0.6, so the scaled sum
    // is 0.9. With a sum of 1 or less it stays at 9 / 10.
    float t = std::max(1.0f, os + (ow + dw));
    mat->SetFloat(ID_ScaleRatio_A, ratios ? 1.0f : (gs - m_clamp) / (gs * t));

    if (mat->HasProperty(ID_GlowOffset))
    {
        t = std::max(1.0f, mat->GetFloat(ID_GlowOffset) + mat->GetFloat(ID_GlowOuter));
        // Glow gets what the dilated face leaves over. With gradient scale 10, dw 0.2 and t 1,
        // that is (9 - 1.8) / 10 = 0.72; from dw 1 upwards it is 0.
        const float b = std::max(0.0f, (gs - m_clamp) - dw * (gs - m_clamp)) / (gs * t);
        mat->SetFloat(ID_ScaleRatio_B, ratios ? 1.0f : b);
    }
    if (mat->HasProperty(ID_UnderlayOffsetX))
    {
        // The larger offset by absolute value stands for both axes, so the direction of the
        // underlay doesn't matter to ratio C.
        const float offset = std::max(std::fabs(mat->GetFloat(ID_UnderlayOffsetX)), std::fabs(mat->GetFloat(ID_UnderlayOffsetY)));
        t = std::max(1.0f, mat->GetFloat(ID_UnderlaySoftness) + (mat->GetFloat(ID_UnderlayDilate) + offset));
        const float c = std::max(0.0f, (gs - m_clamp) - dw * (gs - m_clamp)) / (gs * t);
        mat->SetFloat(ID_ScaleRatio_C, ratios ? 1.0f : c);
    }
}

float ShaderUtilities::GetPadding(ZE::Material* material, bool enableExtraPadding, bool isBold)
{
    GetShaderPropertyIDs();
    if (!Present(material))
        return 0;
    const float extra = enableExtraPadding ? 4.0f : 0.0f;
    // Without a gradient scale there is nothing to convert fractions with, and the material's
    // ratios are left alone.
    if (!material->HasProperty(ID_GradientScale))
        return extra;
    // Writes to the material, so asking for the padding also refreshes its stored ratios, for the
    // weight chosen by isBold.
    UpdateShaderRatios(material, isBold);
    PaddingTerms terms;
    AddMaterialPadding(material, extra, terms, false);
    return LargestPlusConstant(terms.p, material->GetFloat(ID_GradientScale));
}

float ShaderUtilities::GetPadding(ZE::Material* const* materials, int32_t count, bool enableExtraPadding, bool isBold)
{
    GetShaderPropertyIDs();
    ZE::Material* first = nullptr;
    // The first present material stands for the list: it decides whether there is a gradient
    // scale, and its value converts the result. With scales 10 and 20 in that order, 10 is used.
    for (int32_t i = 0; i < count && first == nullptr; ++i)
        if (Present(materials[i]))
            first = materials[i];
    if (first == nullptr)
        return 0;
    const float extra = enableExtraPadding ? 4.0f : 0.0f;
    if (!first->HasProperty(ID_GradientScale))
        return extra;
    // One set of terms serves the whole loop, so the order of the materials can affect the result.
    PaddingTerms terms;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!Present(materials[i]))
            continue;
        UpdateShaderRatios(materials[i], isBold);
        AddMaterialPadding(materials[i], extra, terms, true);
    }
    return LargestPlusConstant(terms.p, first->GetFloat(ID_GradientScale));
}

// Covers dilation and outline width only, with no softness, glow or underlay. It uses ratio A as
// last stored: 0.9 with dilation 0.1, width 0.2 and gradient scale 10 gives 0.27 * 10 = 2.7 in all
// four components.
ZE::Vector4 ShaderUtilities::GetFontExtent(ZE::Material* material)
{
    if (!Present(material) || !material->HasProperty(ID_GradientScale))
        return ZE::Vector4(0, 0, 0, 0);
    const float a = material->GetFloat(ID_ScaleRatio_A);
    const float e = std::min(1.0f, a * material->GetFloat(ID_FaceDilate) + a * material->GetFloat(ID_OutlineWidth)) *
                    material->GetFloat(ID_GradientScale);
    return ZE::Vector4(e, e, e, e);
}

// The property is tested first, so a leftover mask keyword doesn't count on a shader without mask
// coordinates. MASK_OFF isn't consulted.
bool ShaderUtilities::IsMaskingEnabled(ZE::Material* material)
{
    if (!Present(material) || !material->HasProperty(ID_MaskCoord))
        return false;
    return HasKeyword(material, Keyword_MASK_SOFT) || HasKeyword(material, Keyword_MASK_HARD);
}
} // namespace GlyphKit
