/*
 * Keeps a font's glyph records, finds them by character, size and style, and loads and saves the
 * font. The records live in one list that is serialized, and are copied into two look-up tables:
 * one indexed directly for the font's own size and plain style, and a sorted one for the rest.
 * Loading first converts old data, then rebuilds the tables, and for a dynamic font then opens the
 * face and rebuilds the texture. Look-ups return pointers into the tables, so adding a record or
 * rebuilding the tables can invalidate them.
 */
#include "Runtime/Text/Font.h"

#include <algorithm>

#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Utilities/DoorSlot.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/StoredOrderMap.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Text/FontRasterizer.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Indices 0 to 255 have a direct slot. The constructor and each table rebuild give the table this
// full size, so a slot can be read without checking that it was filled.
constexpr int kDirectTableSize = 256;
constexpr int kMaxGlyphGap = 1024;

// Orders the extra table by index, then size, then style. The searches, the insertion and the sort
// must all use this same order, or the binary search would miss records.
bool ExtraLess(const CharacterInfo& a, uint32_t index, int size, int style)
{
    if (a.index != index)
        return a.index < index;
    if (a.size != size)
        return a.size < size;
    return a.style < style;
}

DoorSlot<IFontTextureListener> gFontListener;
DoorSlot<ITextMeshes> gTextMeshes;
PPtr<Font> gBuiltinFont;
} // namespace

// Size, style and last used frame are not transferred, so a record read from a file keeps their
// zero defaults and counts as the font's own size and plain style.
template<class TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    transfer.Transfer(index, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(width, "width");
    transfer.Transfer(flipped, "flipped");
}

void IFontTextureListener::FontTextureRebuilt(Font& font)
{
    ScriptingObjectPtr wrapper = font.GetCachedScriptingObject();
    ScriptingMethodPtr method = GetCommonScriptingClasses().fontInvokeTextureRebuilt;
    // Without a script object there is nobody to call, so the rebuild passes silently.
    if (wrapper == nullptr || method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    invocation.arguments.AddObject(wrapper);
    invocation.logContext = font.GetInstanceID();
    CallScriptingInvocation(invocation);
}

IFontTextureListener& GetIFontTextureListener() { return gFontListener.Get(); }
void SetIFontTextureListener(IFontTextureListener* listener) { gFontListener.Set(listener); }
ITextMeshes& GetITextMeshes() { return gTextMeshes.Get(); }
void SetITextMeshes(ITextMeshes* meshes) { gTextMeshes.Set(meshes); }

Font* GetBuiltinFont()
{
    if (Font* font = gBuiltinFont)
        return font;
    // Not kept while the built-in resources do not have it yet.
    gBuiltinFont = static_cast<Font*>(GetBuiltinResourceTable().GetResource(Font::kClassID, EngineString("Arial.ttf")));
    return gBuiltinFont;
}

// Empties the cached pointer, so the next GetBuiltinFont looks the resource up again.
void ForgetBuiltinFont() { gBuiltinFont = PPtr<Font>(); }

void Font::RegisterClass() { RegisterObjectClass<Font>(kConcreteClass); }

Font::Font(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode), m_DirectTable(kDirectTableSize)
{
    RestartPacking();
}

// The map is created on first need, so it is still null here for a font that never opened a face.
Font::~Font() { DestroyFontFaceMap(m_FaceMap); }

void Font::Reset()
{
    Super::Reset();
    m_Kerning = 1.0f;
    m_LineSpacing = 0.1f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

int Font::CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

FontFaceMap& Font::GetFaceMap()
{
    if (m_FaceMap == nullptr)
        m_FaceMap = CreateFontFaceMap();
    return *m_FaceMap;
}

Material* Font::GetMaterial() const { return m_DefaultMaterial; }
void Font::SetMaterial(Material* material) { m_DefaultMaterial = material; }
Texture* Font::GetTexture() const { return m_Texture; }
void Font::SetTexture(Texture* texture) { m_Texture = texture; }

// Handles what the inline path in the header leaves over: other sizes, styles, and indices outside
// the direct table. A size equal to the font's is stored as 0, so it is turned into 0 before the
// search.
CharacterInfo* Font::FindRecordSlow(int code, int size, int style)
{
    int sizeOverride = size == m_FontSize ? 0 : size;
    if (!IsDynamic() && (sizeOverride != 0 || style != 0))
    {
        ZANTH_LOG_ERROR("Font size and style overrides are only supported for dynamic fonts.");
        // A static font falls back to its plain record after the error, so the caller still gets a
        // glyph if there is one.
        sizeOverride = 0;
        style = 0;
    }
    // A code below the start offset wraps to a huge value and so misses the direct table. With an
    // offset of 32, code 65 gives index 33, while code 10 gives 4,294,967,274.
    const uint32_t index = uint32_t(GetCharacterIndex(code));
    if (index < kDirectTableSize && sizeOverride == 0 && style == 0)
        return &m_DirectTable[index];
    auto it = std::lower_bound(m_ExtraTable.begin(), m_ExtraTable.end(), index,
                               [&](const CharacterInfo& a, uint32_t) { return ExtraLess(a, index, sizeOverride, style); });
    if (it != m_ExtraTable.end() && it->index == index && it->size == sizeOverride && it->style == style)
        return &*it;
    return nullptr;
}

void Font::GetCharacterRects(int code, int size, int style, Rectf& vert, Rectf& uv, bool& flipped)
{
    const CharacterInfo* info = FindRecord(code, size, style);
    if (info == nullptr)
    {
        vert = uv = Rectf(0, 0, 0, 0);
        flipped = false;
        return;
    }
    vert = info->vert;
    uv = info->uv;
    flipped = info->flipped;
}

bool Font::HasCharacterCachedSlow(int code, int size, int style, int frame)
{
    CharacterInfo* info = FindRecord(code, size, style);
    if (info == nullptr)
        return false;
    // A direct slot exists even when nothing was stored in it, and zero width marks it as empty.
    // An extra record exists only because it was stored, so its width is not tested.
    const bool direct = info >= m_DirectTable.data() && info < m_DirectTable.data() + m_DirectTable.size();
    if (direct && info->width == 0)
        return false;
    info->lastUsedFrame = frame;
    return true;
}

bool Font::HasCharacter(int code, int size, int style)
{
    // Answers from the code alone, since a dynamic font makes its glyphs on demand. The glyph need
    // not be in the texture yet.
    if (IsDynamic())
        return code >= 32;
    return HasCharacterCached(code, size, style);
}

float Font::GetCharacterWidth(int code, int size, int style)
{
    const CharacterInfo* info = FindRecord(code, size, style);
    return info != nullptr ? m_Kerning * info->width : 0.0f;
}

float Font::GetLineSpacing(int size) const
{
    // For a font of size 16 with a spacing of 19, size 32 gives 32 * 19 / 16 = 38.
    if (size != 0 && m_FontSize != 0)
        return float(size) * m_LineSpacing / float(m_FontSize);
    return m_LineSpacing;
}

// Files a copy of the record under its key. A direct slot is overwritten, while in the extra table
// an existing record with the same key stays. Inserting at the lower bound keeps that table
// sorted.
void Font::StoreCharacterLookup(const CharacterInfo& info)
{
    if (info.index < uint32_t(kDirectTableSize) && info.size == 0 && info.style == 0)
    {
        m_DirectTable[info.index] = info;
        return;
    }
    auto it = std::lower_bound(m_ExtraTable.begin(), m_ExtraTable.end(), info.index, [&](const CharacterInfo& a, uint32_t) {
        return ExtraLess(a, info.index, info.size, info.style);
    });
    if (it != m_ExtraTable.end() && it->index == info.index && it->size == info.size && it->style == info.style)
        return;
    m_ExtraTable.insert(it, info);
}

void Font::AddCharacterInfo(int code, int size, int style, const Rectf& uv, const Rectf& vert, float advance,
                            bool flipped)
{
    CharacterInfo info;
    // Applies no case conversion. For a dynamic font GetCharacterIndex applies none either, so
    // both arrive at the same index.
    info.index = uint32_t(code) - uint32_t(m_AsciiStartOffset);
    info.size = size == m_FontSize ? 0 : size;
    info.style = style;
    info.lastUsedFrame = CurrentFrame();
    info.uv = uv;
    info.vert = vert;
    info.width = advance;
    info.flipped = flipped;
    // The list and the look-up table hold separate copies. Later cache checks update the last used
    // frame only in the look-up copy.
    m_CharacterRects.push_back(info);
    StoreCharacterLookup(info);
}

// Builds both tables anew from the record list, so it has to run after any direct change to that
// list.
void Font::RebuildCharacterLookup()
{
    m_DirectTable.assign(kDirectTableSize, CharacterInfo());
    m_ExtraTable.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo& info = m_CharacterRects[i];
        // The default index means none was given, so the record's position in the list becomes its
        // index: the third record gets 2.
        if (info.index == 0xFFFFFFFFu)
            info.index = uint32_t(i);
        if (info.index < uint32_t(kDirectTableSize) && info.size == 0 && info.style == 0)
            m_DirectTable[info.index] = info;
        else
            m_ExtraTable.push_back(info);
    }
    // Sorted once (a table read from a file may be large); of equal keys the first entered stays.
    std::stable_sort(m_ExtraTable.begin(), m_ExtraTable.end(), [](const CharacterInfo& a, const CharacterInfo& b) {
        return ExtraLess(a, b.index, b.size, b.style);
    });
    // Removes only neighbouring duplicates, which is enough after the sort. The stable sort kept
    // equal keys in list order, so the first one survives. In the direct table the last one wins
    // instead.
    m_ExtraTable.erase(std::unique(m_ExtraTable.begin(), m_ExtraTable.end(),
                                   [](const CharacterInfo& a, const CharacterInfo& b) {
                                       return a.index == b.index && a.size == b.size && a.style == b.style;
                                   }),
                       m_ExtraTable.end());
}

// Converts data marked by a negative pixel scale into pixel units. A scale of -25.6 with a 256
// pixel wide texture becomes 0.1, so each quad is 10 wide and -10 high, an advance of 0.5 becomes
// 5 and a line spacing of 0.1 becomes 1. Without a usable texture the scale is 1.
void Font::ConvertLegacyData()
{
    Texture* texture = m_Texture;
    if (texture == nullptr)
        if (Material* material = m_DefaultMaterial)
        {
            FastPropertyName mainTex;
            texture = material->GetTexture(mainTex.Init("_MainTex"));
        }
    float scale = 1.0f;
    if (texture != nullptr && texture->GetWidth() > 0)
        scale = -m_PixelScale / float(texture->GetWidth());
    // The stored scale is now positive, so a later AwakeFromLoad does not convert the same data
    // twice.
    m_PixelScale = scale;
    for (CharacterInfo& info : m_CharacterRects)
    {
        info.vert = Rectf(0, 0, 1.0f / scale, -1.0f / scale);
        info.width /= scale;
    }
    m_LineSpacing /= scale;
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // Has to precede the table rebuild, which copies the converted quads and advances.
    if (m_PixelScale < 0)
        ConvertLegacyData();
    RebuildCharacterLookup();
    if (IsDynamic())
    {
        // Glyph rectangles are sized from these: a file's values are kept to what a texture can hold.
        if (m_CharacterSpacing < 0 || m_CharacterSpacing > kMaxGlyphGap || m_CharacterPadding < 0 ||
            m_CharacterPadding > kMaxGlyphGap)
        {
            ZANTH_LOG_ERROR("Font '%s' has a character spacing (%d) or padding (%d) outside 0 to %d; it is clamped.",
                            GetName(), int(m_CharacterSpacing), int(m_CharacterPadding), kMaxGlyphGap);
            m_CharacterSpacing = std::clamp(m_CharacterSpacing, 0, kMaxGlyphGap);
            m_CharacterPadding = std::clamp(m_CharacterPadding, 0, kMaxGlyphGap);
        }
        if (m_FontNames.empty())
        {
            ZANTH_LOG_ERROR("Font does not contain font names!");
            m_FontNames.push_back("Arial");
        }
        // The face comes first, so that it is loaded by the time the texture is rebuilt.
        LoadFaceFromFontData(*this);
        RebuildDynamicTexture();
    }
    if ((mode & 1) == 0)
        RebuildAllTextMeshes();
}

// The order of the fields is part of the stored format. The convert case must also be read before
// the glyph records, because it decides whether they are kept.
template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    TRANSFER(m_AsciiStartOffset);
    TRANSFER(m_Kerning);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_CharacterSpacing);
    TRANSFER(m_CharacterPadding);
    TRANSFER(m_ConvertCase);
    TRANSFER(m_DefaultMaterial);
    if constexpr (TransferFunction::kIsReading)
    {
        if (IsDynamic())
        {
            // Glyphs of a dynamic font are made at run time: what a file stores is read and dropped.
            std::vector<CharacterInfo> scratch;
            transfer.Transfer(scratch, "m_CharacterRects");
            m_CharacterRects.clear();
        }
        else
            TRANSFER(m_CharacterRects);
    }
    else if constexpr (TransferFunction::kIsWriting && !TransferFunction::kIsTypeTreeTransfer)
    {
        // A dynamic font writes an empty list under the same name, so the field stays in the file
        // and the layout does not change.
        std::vector<CharacterInfo> none;
        transfer.Transfer(IsDynamic() ? none : m_CharacterRects, "m_CharacterRects");
    }
    else
        TRANSFER(m_CharacterRects);
    TRANSFER(m_Texture);
    TransferAsMap(transfer, m_KerningValues, "m_KerningValues");
    TRANSFER(m_PixelScale);
    transfer.Align();
    TRANSFER(m_FontData);
    transfer.Align();
    // The size is an integer in memory but a float in the file.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    // Converting a float outside the integer's range is undefined, so such a value becomes 0. So
    // does NaN, which fails both comparisons. A stored 16.7 is cut to 16.
    if constexpr (TransferFunction::kIsReading)
        m_FontSize = fontSize >= -2147483648.0f && fontSize < 2147483648.0f ? int32_t(fontSize) : 0;
    TRANSFER(m_Ascent);
    TRANSFER(m_DefaultStyle);
    TRANSFER(m_FontNames);
    TRANSFER(m_FallbackFonts);
    transfer.Align();
    TRANSFER(m_FontRenderingMode);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(Font)
