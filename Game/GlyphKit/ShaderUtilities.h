#pragma once

// What the kit knows of its distance-field shaders: property ids, keyword names, the three scale
// ratios that keep effects inside the field's spread, the padding a material needs around each glyph
// (atlas pixels) and the masking test.

#include <cstdint>

#include "ScriptApi/Vectors.h"

namespace ZanthEngine
{
struct Material;
}

namespace GlyphKit
{
struct ShaderUtilities
{
    static int32_t ID_MainTex, ID_FaceTex, ID_FaceColor, ID_FaceDilate, ID_Shininess;
    static int32_t ID_UnderlayColor, ID_UnderlayOffsetX, ID_UnderlayOffsetY, ID_UnderlayDilate, ID_UnderlaySoftness;
    static int32_t ID_WeightNormal, ID_WeightBold;
    static int32_t ID_OutlineTex, ID_OutlineWidth, ID_OutlineSoftness, ID_OutlineColor;
    static int32_t ID_GradientScale, ID_ScaleX, ID_ScaleY, ID_PerspectiveFilter;
    static int32_t ID_TextureWidth, ID_TextureHeight, ID_BevelAmount;
    static int32_t ID_GlowColor, ID_GlowOffset, ID_GlowPower, ID_GlowOuter;
    static int32_t ID_LightAngle, ID_EnvMap, ID_EnvMatrix, ID_EnvMatrixRotation;
    static int32_t ID_MaskID, ID_MaskCoord, ID_MaskSoftnessX, ID_MaskSoftnessY;
    static int32_t ID_VertexOffsetX, ID_VertexOffsetY, ID_StencilID, ID_StencilComp, ID_ShaderFlags;
    static int32_t ID_ScaleRatio_A, ID_ScaleRatio_B, ID_ScaleRatio_C;

    static constexpr const char* Keyword_Bevel = "BEVEL";
    static constexpr const char* Keyword_Glow = "GLOW";
    static constexpr const char* Keyword_Underlay = "UNDERLAY";
    static constexpr const char* Keyword_Ratios = "RATIOS";
    static constexpr const char* Keyword_MASK_OFF = "MASK_OFF";
    static constexpr const char* Keyword_MASK_SOFT = "MASK_SOFT";
    static constexpr const char* Keyword_MASK_HARD = "MASK_HARD";
    static constexpr const char* ShaderTag_ZTestMode = "_ZTestMode";
    static constexpr const char* ShaderTag_CullMode = "_CullMode";

    static bool isInitialized;

    // Fills the 43 ids once.
    static void GetShaderPropertyIDs();
    // Writes _ScaleRatio_A, and B and C when the material has glow and underlay offsets.
    static void UpdateShaderRatios(ZanthEngine::Material* mat, bool isBold);
    // Padding in atlas pixels; 0 for no material; the extra padding alone (4 or 0) without _GradientScale.
    static float GetPadding(ZanthEngine::Material* material, bool enableExtraPadding, bool isBold);
    // The list form: terms carry over between materials. An empty list gives 0 and null entries are
    // skipped (a failure mid-render otherwise).
    static float GetPadding(ZanthEngine::Material* const* materials, int32_t count, bool enableExtraPadding, bool isBold);
    static ZanthEngine::Vector4 GetFontExtent(ZanthEngine::Material* material);
    static bool IsMaskingEnabled(ZanthEngine::Material* material);
    // Whether the material's enabled keywords hold the name.
    // The id of a shader property by name.
    static int32_t PropertyID(const char* name);
    // A masked text's keywords: the soft mask on, or masking off.
    static void SetMaskKeywords(ZanthEngine::Material* material, bool soft);
    static bool HasKeyword(ZanthEngine::Material* material, const char* keyword);

private:
    static constexpr float m_clamp = 1.0f;
};
} // namespace GlyphKit
