#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Math/Rect.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Text/RichText.h"

class Material;
class Texture;
class Texture2D;
struct FontFaceMap;

// Style bits of fonts, text meshes and the text layout.
enum FontStyleBits
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
};

// One glyph: its table index, its rectangle in the texture (normalised) and the quad to draw relative to
// the pen (pixels at the font's size), its advance, and whether it is stored turned in the texture.
struct CharacterInfo
{
    uint32_t index = 0xFFFFFFFFu;
    Rectf uv{0, 0, 0, 0};
    Rectf vert{0, 0, 0, 0};
    float width = 0;
    bool flipped = false;
    // In memory only: size (0 = the font's), style bits and the frame the glyph was last asked for.
    int32_t size = 0;
    int32_t style = 0;
    int32_t lastUsedFrame = 0;

    static const char* GetTypeString() { return "CharacterInfo"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A font asset. Static fonts carry a prepared glyph table and texture; a dynamic font (convert case -2)
// carries the bytes of a font file and rasterises glyphs on demand into a texture it grows.
class Font : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Font, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    enum
    {
        kDynamicFont = -2,
        kUpperCase = 1,
        kLowerCase = 2,
    };
    typedef std::pair<std::pair<uint16_t, uint16_t>, float> KerningPair;
    typedef std::vector<KerningPair> KerningValues;

    explicit Font(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Font() override;

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The table index of a character code, after the case conversion.
    int GetCharacterIndex(int code) const
    {
        if (m_ConvertCase == kLowerCase && code >= 'A' && code <= 'Z')
            code += 'a' - 'A';
        else if (m_ConvertCase == kUpperCase && code >= 'a' && code <= 'z')
            code -= 'a' - 'A';
        // Wrapping arithmetic: the offset comes from a file.
        return int(uint32_t(code) - uint32_t(m_AsciiStartOffset));
    }
    // The record's rectangles, zero and false without a record.
    void GetCharacterRects(int code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped);
    bool HasCharacterCached(int code, int size, int style) { return HasCharacterCachedAt(code, size, style, CurrentFrame()); }
    // The same with the frame counter given (a caller asking for many characters reads it once).
    bool HasCharacterCachedAt(int code, int size, int style, int frame)
    {
        if ((size == 0 || size == m_FontSize) && style == 0)
        {
            const uint32_t index = uint32_t(GetCharacterIndex(code));
            if (index < m_DirectTable.size())
            {
                CharacterInfo& info = m_DirectTable[index];
                if (info.width == 0)
                    return false;
                info.lastUsedFrame = frame;
                return true;
            }
        }
        return HasCharacterCachedSlow(code, size, style, frame);
    }
    // The record of a character, null without one (an empty direct slot is a record of zeros).
    const CharacterInfo* FindCharacter(int code, int size, int style) { return FindRecord(code, size, style); }
    // The record when the character is cached (marked used in the frame), else null.
    const CharacterInfo* FindCachedCharacter(int code, int size, int style, int frame)
    {
        return HasCharacterCachedAt(code, size, style, frame) ? FindRecord(code, size, style) : nullptr;
    }
    // A dynamic font has every code from 32 up; a static one what its table holds.
    bool HasCharacter(int code, int size = 0, int style = 0);
    // The kerning multiplier times the record's advance; 0 without a record.
    float GetCharacterWidth(int code, int size = 0, int style = 0);
    // The line spacing scaled to the size (unscaled when the size or the font's size is 0).
    float GetLineSpacing(int size = 0) const;

    // Makes every character of the text (at the sizes and styles of its format changes) available in the
    // dynamic texture; true when all are. Always true for a static font.
    bool EnsureCharactersCached(const uint16_t* characters, int count, int size, int style,
                                const std::vector<TextFormatChange>& changes);
    bool RebuildDynamicTexture();

    // Glyph records and their look-up tables.
    void AddCharacterInfo(int code, int size, int style, const Rectf& uv, const Rectf& vert, float advance,
                          bool flipped);
    void RebuildCharacterLookup();

    // Packing of the dynamic texture.
    bool PlaceGlyph(int code, int size, int style);
    // Finds room for a w x h rectangle (cell after cell) and gives its texture position; false when full.
    bool PackRect(int w, int h, int& tx, int& ty);
    void EnlargeDynamicTexture(int largestSize);
    void RestartPacking();
    bool IsAreaFree(int x, int y, int width, int height) const;
    // The request's characters followed by those of every record used this frame, with parallel sizes and
    // styles (-1 for the request's own).
    std::vector<uint16_t> CollectCharactersInUse(const uint16_t* characters, int& count, std::vector<int>& sizes,
                                                 std::vector<int>& styles) const;

    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }
    int GetConvertCase() const { return m_ConvertCase; }
    void SetConvertCase(int value) { m_ConvertCase = value; }
    int GetAsciiStartOffset() const { return m_AsciiStartOffset; }
    void SetAsciiStartOffset(int value) { m_AsciiStartOffset = value; }
    float GetKerning() const { return m_Kerning; }
    void SetKerning(float value) { m_Kerning = value; }
    float GetLineSpacingRaw() const { return m_LineSpacing; }
    void SetLineSpacing(float value) { m_LineSpacing = value; }
    int GetCharacterSpacing() const { return m_CharacterSpacing; }
    void SetCharacterSpacing(int value) { m_CharacterSpacing = value; }
    int GetCharacterPadding() const { return m_CharacterPadding; }
    void SetCharacterPadding(int value) { m_CharacterPadding = value; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int value) { m_FontSize = value; }
    float GetAscent() const { return m_Ascent; }
    void SetAscent(float value) { m_Ascent = value; }
    unsigned GetDefaultStyle() const { return m_DefaultStyle; }
    void SetDefaultStyle(unsigned value) { m_DefaultStyle = value; }
    int GetFontRenderingMode() const { return m_FontRenderingMode; }
    void SetFontRenderingMode(int value) { m_FontRenderingMode = value; }
    float GetPixelScale() const { return m_PixelScale; }
    void SetPixelScale(float value) { m_PixelScale = value; }

    Material* GetMaterial() const;
    void SetMaterial(Material* material);
    Texture* GetTexture() const;
    void SetTexture(Texture* texture);
    std::vector<CharacterInfo>& GetCharacterRects() { return m_CharacterRects; }
    const KerningValues& GetKerningValues() const { return m_KerningValues; }
    KerningValues& GetKerningValues() { return m_KerningValues; }
    std::vector<char>& GetFontData() { return m_FontData; }
    std::vector<std::string>& GetFontNames() { return m_FontNames; }
    std::vector<PPtr<Font>>& GetFallbackFonts() { return m_FallbackFonts; }

    // The faces opened for this font (the rasteriser's); created on first need.
    FontFaceMap& GetFaceMap();
    bool HasFaceMap() const { return m_FaceMap != nullptr; }
    unsigned GetTextureWidth() const { return m_TexWidth; }
    unsigned GetTextureHeight() const { return m_TexHeight; }
    unsigned GetCellSize() const { return m_CellSize; }

    // The frame count written into records (the time manager's, 0 without one).
    static int CurrentFrame();

private:
    struct Candidate
    {
        int x, y;
    };
    struct CandidateOrder
    {
        bool operator()(const Candidate& a, const Candidate& b) const
        {
            return a.x + a.y != b.x + b.y ? a.x + a.y < b.x + b.y : a.x < b.x;
        }
    };
    struct PlacedRect
    {
        int32_t x, y, w, h;
    };

    // The common case inline: the font's own size and no style, an index of the direct table.
    CharacterInfo* FindRecord(int code, int size, int style)
    {
        if ((size == 0 || size == m_FontSize) && style == 0)
        {
            const uint32_t index = uint32_t(GetCharacterIndex(code));
            if (index < m_DirectTable.size())
                return &m_DirectTable[index];
        }
        return FindRecordSlow(code, size, style);
    }
    CharacterInfo* FindRecordSlow(int code, int size, int style);
    bool HasCharacterCachedSlow(int code, int size, int style, int frame);
    void StoreCharacterLookup(const CharacterInfo& info);
    void ConvertLegacyData();
    bool FindFreeArea(int width, int height, int& x, int& y);

    int32_t m_AsciiStartOffset = 0;
    float m_Kerning = 1.0f;
    float m_LineSpacing = 0.1f;
    int32_t m_CharacterSpacing = 1;
    int32_t m_CharacterPadding = 0;
    int32_t m_ConvertCase = 0;
    PPtr<Material> m_DefaultMaterial;
    std::vector<CharacterInfo> m_CharacterRects;
    PPtr<Texture> m_Texture;
    KerningValues m_KerningValues;
    float m_PixelScale = 0.1f;
    std::vector<char> m_FontData;
    int32_t m_FontSize = 0;
    float m_Ascent = 0;
    uint32_t m_DefaultStyle = 0;
    std::vector<std::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;
    int32_t m_FontRenderingMode = 0;

    // Look-up: the direct table for indices up to 255 at the default size and style, the sorted extra
    // table for the rest.
    std::vector<CharacterInfo> m_DirectTable;
    std::vector<CharacterInfo> m_ExtraTable;
    FontFaceMap* m_FaceMap = nullptr;

    // Packing state of the dynamic texture.
    unsigned m_TexWidth = 256;
    unsigned m_TexHeight = 256;
    unsigned m_CellSize = 1;
    unsigned m_CellIndex = 0;
    std::set<Candidate, CandidateOrder> m_Candidates;
    std::set<Candidate, CandidateOrder>::iterator m_Cursor;
    std::vector<PlacedRect> m_Placed;
    // The placed rectangles by the 16-pixel rows of the cell they cover, so an area test reads only its rows.
    std::vector<std::vector<PlacedRect>> m_PlacedRows;
};

// Who hears about a rebuilt dynamic texture. The default tells scripts (the managed Font class's
// InvokeTextureRebuilt_Internal with the font's script object, when it has one).
class IFontTextureListener
{
public:
    virtual ~IFontTextureListener() = default;
    virtual void FontTextureRebuilt(Font& font);
};
IFontTextureListener& GetIFontTextureListener();
void SetIFontTextureListener(IFontTextureListener* listener); // null: the default

// The 3D text meshes, rebuilt after a font texture rebuild. The renderers install it; by default there
// are none to rebuild.
class ITextMeshes
{
public:
    virtual ~ITextMeshes() = default;
    virtual void RebuildAllTextMeshes() {}
};
ITextMeshes& GetITextMeshes();
void SetITextMeshes(ITextMeshes* meshes); // null: the default
inline void RebuildAllTextMeshes() { GetITextMeshes().RebuildAllTextMeshes(); }

// The built-in "Arial.ttf" font, looked up once (null when the built-in resources have none).
Font* GetBuiltinFont();
void ForgetBuiltinFont();
