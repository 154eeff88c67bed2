#pragma once

// The distance-field font asset and its records: face metrics, one glyph record per character that
// locates its picture in the atlas, kerning pairs, and the tables built when the asset loads (character
// to glyph, kerning key to pair, the line-breaking characters).

#include <cstdint>

#include "Platform/ScriptRuntime/Collections.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptApi/EngineObjects.h"

namespace ZanthEngine
{
struct Material;
struct Texture2D;
} // namespace ZanthEngine

namespace GlyphKit
{
typedef System::Collections::Generic::Dictionary<int32_t, System::Object*> IntObjectMap;
struct GlyphInfo;
struct KerningPair;
typedef System::Collections::Generic::List<GlyphInfo*> GlyphInfoList;
typedef System::Collections::Generic::List<KerningPair*> KerningPairList;

// Metrics in atlas units, at PointSize.
struct FaceInfo : System::Object
{
    System::String* Name;
    float PointSize;
    float Padding;
    float LineHeight;
    float Baseline;
    float Ascender;
    float Descender;
    float CenterLine;
    float SuperscriptOffset;
    float SubscriptOffset;
    float SubSize;
    float Underline;
    float UnderlineThickness;
    float TabWidth; // the space's advance, set on every load
    int32_t CharacterCount;
    float AtlasWidth;
    float AtlasHeight;

    static FaceInfo* New();
    ZANTH_MANAGED_CLASS(FaceInfo);
};

// One character's rectangle in the atlas (pixels, y from the atlas top) and its metrics.
struct GlyphInfo : System::Object
{
    int32_t id;
    float x;
    float y;
    float width;
    float height;
    float xOffset;
    float yOffset; // baseline up to the rectangle's top; stored records include the face's Padding
    float xAdvance;

    static GlyphInfo* New(int32_t id = 0);
    ZANTH_MANAGED_CLASS(GlyphInfo);
};

// One glyph quad; nothing builds or reads it.
struct Glyph2D : System::Object
{
    ZanthEngine::Vector3 bottomLeft, topLeft, bottomRight, topRight;
    ZanthEngine::Vector2 uv0, uv1, uv2, uv3;
    ZANTH_MANAGED_CLASS(Glyph2D);
};

struct KerningPairKey
{
    int32_t ascii_Left;
    int32_t ascii_Right;
    int32_t key; // left + (right << 16), wrapping

    KerningPairKey(int32_t left, int32_t right)
        : ascii_Left(left), ascii_Right(right), key(int32_t(uint32_t(left) + (uint32_t(right) << 16)))
    {
    }
};

struct KerningPair : System::Object
{
    int32_t AscII_Left;
    int32_t AscII_Right;
    float XadvanceOffset;

    static KerningPair* New(int32_t left, int32_t right, float offset);
    ZANTH_MANAGED_CLASS(KerningPair);
};

struct KerningTable : System::Object
{
    KerningPairList* kerningPairs;

    static KerningTable* New();
    KerningPair* PairAt(int32_t index) const;
    // Appends a copy of the last pair, or (0, 0, 0) on an empty list.
    void AddKerningPair();
    // 0 when appended; -1 when the pair of codes is already listed (left unchanged).
    int32_t AddKerningPair(int32_t left, int32_t right, float offset);
    void RemoveKerningPair(int32_t left, int32_t right);
    void RemoveKerningPair(int32_t index);
    // Stable, by left then right code.
    void SortKerningPairs();
    ZANTH_MANAGED_CLASS(KerningTable);
};

// Characters a line may not end with (leading) and may not start with (following); code to itself.
struct LineBreakingTable : System::Object
{
    IntObjectMap* leadingCharacters;
    IntObjectMap* followingCharacters;

    static LineBreakingTable* New();
    ZANTH_MANAGED_CLASS(LineBreakingTable);
};

// The settings the asset was generated with; nothing reads them.
struct FontCreationSetting
{
    System::String* fontSourcePath;
    int32_t fontSizingMode;
    int32_t fontSize;
    int32_t fontPadding;
    int32_t fontPackingMode;
    int32_t fontAtlasWidth;
    int32_t fontAtlasHeight;
    int32_t fontCharacterSet;
    int32_t fontStyle;
    float fontStlyeModifier;
    int32_t fontRenderMode;
    bool fontKerning;
};

struct GlyphTextFont : ZanthEngine::ScriptableObject
{
    FaceInfo* m_fontInfo;
    int32_t fontHashCode;
    ZanthEngine::Texture2D* atlas;
    ZanthEngine::Material* material;
    int32_t materialHashCode;
    GlyphInfoList* m_glyphInfoList;      // by id
    IntObjectMap* m_characterDictionary; // code to GlyphInfo; null until built
    IntObjectMap* m_kerningDictionary;   // key to KerningPair
    KerningTable* m_kerningInfo;
    KerningPair* m_kerningPair;
    LineBreakingTable* m_lineBreakingInfo;
    FontCreationSetting fontCreationSettings;
    bool propertiesChanged;
    System::Array* m_characterSet; // int32 codes as the creation tool gave them
    float NormalStyle;
    float BoldStyle;
    uint8_t ItalicStyle;
    uint8_t TabSize;

    // Resource paths of the two line-breaking text assets, and the duplicate-pair log line's parts.
    static constexpr const char* leadingCharactersPath = "LineBreaking Leading Characters";
    static constexpr const char* followingCharactersPath = "LineBreaking Following Characters";
    static constexpr const char* duplicateKerningPrefix = "Kerning Key for [";
    static constexpr const char* duplicateKerningInfix = "] and [";
    static constexpr const char* duplicateKerningSuffix = "] already exists.";

    // The managed constructor's defaults: bold 0.75, italic 35, tab 10.
    void Ctor();
    // A new asset object without an engine object (tools and tests).
    static GlyphTextFont* NewDetached();

    // Builds the glyph and kerning maps, the line-breaking table and the hashes; nothing without a face.
    void ReadFontDefinition();
    void OnEnable();
    void OnDisable() {}

    FaceInfo* get_fontInfo() const { return m_fontInfo; }
    IntObjectMap* get_characterDictionary() const { return m_characterDictionary; }
    IntObjectMap* get_kerningDictionary() const { return m_kerningDictionary; }
    KerningTable* get_kerningInfo() const { return m_kerningInfo; }
    LineBreakingTable* get_lineBreakingInfo() const { return m_lineBreakingInfo; }

    // The glyph of a code, or null (also before the first build).
    GlyphInfo* FindGlyph(int32_t code) const;
    KerningPair* FindKerning(int32_t key) const;

    // The creation tool's entry points.
    void AddFaceInfo(FaceInfo* faceInfo) { m_fontInfo = faceInfo; }
    void AddKerningInfo(KerningTable* kerningTable) { m_kerningInfo = kerningTable; }
    // Copies the first CharacterCount records (yOffset + Padding), sorted by id.
    void AddGlyphInfo(System::Array* glyphInfo);

    // Every code unit of the text, mapped to itself.
    static IntObjectMap* GetCharacters(ZanthEngine::TextAsset* file);
    static IntObjectMap* GetCharacters(const System::String* text);
    // h = h * 31 + unit, wrapping.
    static int32_t NameHash(const System::String* name);

    ZANTH_MANAGED_CLASS(GlyphTextFont);
};

// Registers the font classes into the kit's image.
void RegisterFontClasses(Script::Image* image);
} // namespace GlyphKit
