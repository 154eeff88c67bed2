#pragma once

// The names the kit and the data builder share: the image, the default font asset and its parts.

namespace GlyphKit
{
// The image the kit's classes live in.
constexpr const char* kImageName = "GlyphKit.dll";
// Resource path of the font the game draws with, and of its atlas and material.
constexpr const char* defaultFontAssetPath = "Fonts & Materials/DejaVuSans SDF";
constexpr const char* defaultFontAtlasName = "DejaVuSans SDF Atlas";
constexpr const char* defaultFontMaterialName = "DejaVuSans SDF Material";
// Resource path of the pictures inline sprite tags show when a text names no sprite asset.
constexpr const char* defaultSpriteAssetPath = "Sprites/Default Sprite Asset";
// The kit's distance-field shader.
constexpr const char* distanceFieldShaderName = "GlyphKit/Distance Field";
// What the data builder makes of DejaVu Sans: the field at this size and spread.
constexpr int defaultFontPointSize = 48;
constexpr int defaultFontSpread = 5;
// The font's objects in the data builder's "sharedassets0.assets", at these local ids.
enum : int
{
    kDefaultFontAtlasLocalID = 20001,
    kDefaultFontShaderLocalID,
    kDefaultFontMaterialLocalID,
    kLeadingCharactersLocalID,
    kFollowingCharactersLocalID,
    kFontScriptLocalID,
    kDefaultFontLocalID,
    kDefaultSpriteSheetLocalID,
    kSpriteAssetScriptLocalID,
    kDefaultSpriteAssetLocalID,
};
} // namespace GlyphKit
