/*
 * Turns a font asset's stored glyph and kerning lists into dictionaries for lookup by code, and
 * holds the editing operations on those lists. ReadFontDefinition does the main work: it indexes
 * the glyphs, fills in the space, line feed and tab, indexes the kerning pairs, loads the
 * line-breaking characters and hashes the names. FindGlyph and FindKerning read only the
 * dictionaries, so an edit to a list shows up there after ReadFontDefinition has run again.
 * OnEnable runs it only while there is no glyph dictionary. The registrations at the end tell the
 * script runtime which fields and methods each class has.
 */
#include "Game/GlyphKit/GlyphTextFont.h"

#include <algorithm>
#include <string>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"
#include "ScriptApi/TextureApi.h"

namespace GlyphKit
{
namespace
{
template<class L>
L* NewList()
{
    return Script::New<L>();
}

IntObjectMap* NewIntMap()
{
    return Script::New<IntObjectMap>();
}

// A separate record, so that AddGlyphInfo can shift its offset without changing the caller's
// glyph.
GlyphInfo* CopyGlyph(const GlyphInfo& from)
{
    GlyphInfo* copy = GlyphInfo::New(from.id);
    copy->x = from.x;
    copy->y = from.y;
    copy->width = from.width;
    copy->height = from.height;
    copy->xOffset = from.xOffset;
    copy->yOffset = from.yOffset;
    copy->xAdvance = from.xAdvance;
    return copy;
}

// A resource that can't be loaded gives an empty map, not null, so lookups in the result need no
// null test.
IntObjectMap* CharactersOfResource(const char* path)
{
    ZanthEngine::TextAsset* file = ZanthEngine::Resources::Load<ZanthEngine::TextAsset>(Script::NewString(path));
    return ZanthEngine::Object::op_Implicit(file) ? GlyphTextFont::GetCharacters(file) : NewIntMap();
}
} // namespace

FaceInfo* FaceInfo::New()
{
    return Script::New<FaceInfo>();
}

GlyphInfo* GlyphInfo::New(int32_t id)
{
    GlyphInfo* glyph = Script::New<GlyphInfo>();
    glyph->id = id;
    return glyph;
}

KerningPair* KerningPair::New(int32_t left, int32_t right, float offset)
{
    KerningPair* pair = Script::New<KerningPair>();
    pair->AscII_Left = left;
    pair->AscII_Right = right;
    pair->XadvanceOffset = offset;
    return pair;
}

KerningTable* KerningTable::New()
{
    KerningTable* table = Script::New<KerningTable>();
    table->kerningPairs = NewList<KerningPairList>();
    return table;
}

KerningPair* KerningTable::PairAt(int32_t index) const
{
    return kerningPairs->get_Item(index);
}

// Appends a copy of the last pair, or a zero pair to an empty list. The copy has the same two
// codes, and until one of them is edited ReadFontDefinition reports it as a duplicate and keeps
// the first.
void KerningTable::AddKerningPair()
{
    const int32_t count = kerningPairs->get_Count();
    if (count == 0)
    {
        kerningPairs->Add(KerningPair::New(0, 0, 0));
        return;
    }
    const KerningPair* last = PairAt(count - 1);
    kerningPairs->Add(KerningPair::New(last->AscII_Left, last->AscII_Right, last->XadvanceOffset));
}

// Returns 0 when the pair was added and -1 when its two codes are already listed; the listed
// offset then stays as it was.
int32_t KerningTable::AddKerningPair(int32_t left, int32_t right, float offset)
{
    for (int32_t i = 0; i < kerningPairs->get_Count(); ++i)
    {
        const KerningPair* pair = PairAt(i);
        if (pair->AscII_Left == left && pair->AscII_Right == right)
            return -1;
    }
    kerningPairs->Add(KerningPair::New(left, right, offset));
    return 0;
}

void KerningTable::RemoveKerningPair(int32_t left, int32_t right)
{
    for (int32_t i = 0; i < kerningPairs->get_Count(); ++i)
    {
        const KerningPair* pair = PairAt(i);
        if (pair->AscII_Left == left && pair->AscII_Right == right)
        {
            // Removal shifts the later indices, so the loop ends here; only the first match goes.
            kerningPairs->RemoveAt(i);
            return;
        }
    }
}

void KerningTable::RemoveKerningPair(int32_t index)
{
    kerningPairs->RemoveAt(index);
}

// Puts a new sorted list in place of the old one, so a reference to the old list taken earlier no
// longer follows the table. An empty table keeps its list.
void KerningTable::SortKerningPairs()
{
    const int32_t count = kerningPairs->get_Count();
    if (count == 0)
        return;
    // The old list keeps every pair reachable while the plain vector sorts them.
    std::vector<KerningPair*> pairs;
    for (int32_t i = 0; i < count; ++i)
        pairs.push_back(PairAt(i));
    std::stable_sort(pairs.begin(), pairs.end(), [](const KerningPair* a, const KerningPair* b) {
        // Left code first, then right: (65, 86) comes before (65, 87), and both before (66, 32).
        return a->AscII_Left != b->AscII_Left ? a->AscII_Left < b->AscII_Left : a->AscII_Right < b->AscII_Right;
    });
    KerningPairList* sorted = NewList<KerningPairList>();
    for (KerningPair* pair : pairs)
        sorted->Add(pair);
    kerningPairs = sorted;
}

// Both maps start empty, so the table can be searched before any characters are loaded.
LineBreakingTable* LineBreakingTable::New()
{
    LineBreakingTable* table = Script::New<LineBreakingTable>();
    table->leadingCharacters = NewIntMap();
    table->followingCharacters = NewIntMap();
    return table;
}

void GlyphTextFont::Ctor()
{
    ZanthEngine::ScriptableObject::Ctor();
    BoldStyle = 0.75f;
    ItalicStyle = 35;
    TabSize = 10;
}

// Sets the same three defaults as Ctor but does not call the base class's Ctor here. A default
// changed in one place has to change in the other.
GlyphTextFont* GlyphTextFont::NewDetached()
{
    GlyphTextFont* font = Script::New<GlyphTextFont>();
    font->BoldStyle = 0.75f;
    font->ItalicStyle = 35;
    font->TabSize = 10;
    return font;
}

// Null means either that the code is not in the font or that the dictionary has not been built.
// The cast is unchecked, so nothing but GlyphInfo records may be put in the dictionary.
GlyphInfo* GlyphTextFont::FindGlyph(int32_t code) const
{
    System::Object* found = nullptr;
    if (m_characterDictionary == nullptr || !m_characterDictionary->TryGetValue(code, &found))
        return nullptr;
    return static_cast<GlyphInfo*>(found);
}

// The key must be one made by KerningPairKey from the left and right codes, as ReadFontDefinition
// makes it.
KerningPair* GlyphTextFont::FindKerning(int32_t key) const
{
    System::Object* found = nullptr;
    if (m_kerningDictionary == nullptr || !m_kerningDictionary->TryGetValue(key, &found))
        return nullptr;
    return static_cast<KerningPair*>(found);
}

// Can be run again at any time, as it starts from new dictionaries. Without face information it
// returns before touching anything, so the dictionary stays null on a new font and the next
// OnEnable tries again.
void GlyphTextFont::ReadFontDefinition()
{
    if (m_fontInfo == nullptr)
        return;
    FaceInfo& face = *m_fontInfo;

    IntObjectMap* glyphs = NewIntMap();
    // The field is set before the map is filled because FindGlyph, used below for the space,
    // searches through the field.
    m_characterDictionary = glyphs;
    const int32_t glyphCount = m_glyphInfoList != nullptr ? m_glyphInfoList->get_Count() : 0;
    for (int32_t i = 0; i < glyphCount; ++i)
    {
        GlyphInfo* glyph = m_glyphInfoList->get_Item(i);
        // Null entries are skipped, and of several glyphs with one id the first in the list wins.
        if (glyph != nullptr && !glyphs->ContainsKey(glyph->id))
            glyphs->Add(glyph->id, glyph);
    }

    GlyphInfo* space = FindGlyph(32);
    // A listed space is changed in place, so its record in m_glyphInfoList changes too, while its
    // advance is kept. With Ascender 40 and Descender -10 it becomes 8 wide and 50 high with a
    // yOffset of 40.
    if (space != nullptr)
    {
        space->width = face.Ascender / 5;
        space->height = face.Ascender - face.Descender;
        space->yOffset = face.Ascender;
    }
    else
    {
        // A made-up space goes into the dictionary only, not into the stored list. Its advance is
        // a quarter of the point size: 9 at size 36.
        space = GlyphInfo::New(32);
        space->width = face.Ascender / 5;
        space->height = face.Ascender - face.Descender;
        space->yOffset = face.Ascender;
        space->xAdvance = face.PointSize * 0.25f;
        glyphs->Add(32, space);
    }

    if (!glyphs->ContainsKey(10))
    {
        // The line feed has an id but no size or advance of its own set here. Code 13 shares this
        // very record unless the font lists one, so a glyph found under 13 can have the id 10.
        GlyphInfo* lineFeed = GlyphInfo::New(10);
        glyphs->Add(10, lineFeed);
        if (!glyphs->ContainsKey(13))
            glyphs->Add(13, lineFeed);
    }

    // Must follow the space, whose metrics it copies. A space advance of 9 with a TabSize of 10
    // gives a tab advance of 90; a tab listed by the font is left alone.
    if (!glyphs->ContainsKey(9))
    {
        GlyphInfo* tab = GlyphInfo::New(9);
        tab->x = space->x;
        tab->y = space->y;
        tab->height = space->height;
        tab->xOffset = space->xOffset;
        tab->yOffset = space->yOffset;
        tab->width = space->width * float(TabSize);
        tab->xAdvance = space->xAdvance * float(TabSize);
        glyphs->Add(9, tab);
    }

    // This is the advance of one space, 9 in the example above, and not that of the whole tab.
    face.TabWidth = space->xAdvance;

    IntObjectMap* kerning = NewIntMap();
    m_kerningDictionary = kerning;
    const int32_t pairCount = m_kerningInfo != nullptr && m_kerningInfo->kerningPairs != nullptr
                                  ? m_kerningInfo->kerningPairs->get_Count()
                                  : 0;
    for (int32_t i = 0; i < pairCount; ++i)
    {
        KerningPair* pair = m_kerningInfo->PairAt(i);
        // Packs the two codes into the single integer that FindKerning searches by.
        const KerningPairKey key(pair->AscII_Left, pair->AscII_Right);
        if (!kerning->ContainsKey(key.key))
        {
            kerning->Add(key.key, pair);
            continue;
        }
        // A repeated pair is logged with its codes as decimal numbers and otherwise ignored, so
        // the offset of the first one counts.
        const std::string line = std::string(duplicateKerningPrefix) + std::to_string(key.ascii_Left) +
                                 duplicateKerningInfix + std::to_string(key.ascii_Right) + duplicateKerningSuffix;
        ZanthEngine::Debug::Log(Script::NewString(line.c_str()));
    }

    LineBreakingTable* breaking = LineBreakingTable::New();
    // The table hangs on the font before the loads below, so it stays reachable while they
    // allocate.
    m_lineBreakingInfo = breaking;
    breaking->leadingCharacters = CharactersOfResource(leadingCharactersPath);
    breaking->followingCharacters = CharactersOfResource(followingCharactersPath);

    // The names are read only from live objects; a missing one hashes to 0. A later renaming is
    // not noticed until this method runs again.
    fontHashCode = NameHash(ZanthEngine::Object::op_Implicit(this) ? get_name() : nullptr);
    materialHashCode = NameHash(ZanthEngine::Object::op_Implicit(material) ? material->get_name() : nullptr);
}

// Builds the dictionaries once. After an edit to the lists ReadFontDefinition has to be called
// directly, since this test then skips it.
void GlyphTextFont::OnEnable()
{
    if (m_characterDictionary == nullptr)
        ReadFontDefinition();
}

// Replaces the glyph list and the character set with copies of the given records. The count comes
// from the face's CharacterCount, not from the array, so m_fontInfo must be set first and the
// array must hold at least that many non-null glyphs. Without a face both results are empty. The
// character set keeps the array's order, while the glyph list is sorted by id.
void GlyphTextFont::AddGlyphInfo(System::Array* glyphInfo)
{
    GlyphInfoList* list = NewList<GlyphInfoList>();
    const int32_t count = m_fontInfo != nullptr ? m_fontInfo->CharacterCount : 0;
    m_characterSet = Script::NewArray<int32_t>(count);
    std::vector<GlyphInfo*> records;
    for (int32_t i = 0; i < count; ++i)
    {
        const GlyphInfo* source = glyphInfo->At<GlyphInfo*>(i);
        GlyphInfo* copy = CopyGlyph(*source);
        // The padding is added to the source's value, not to a stored one, so importing the same
        // array twice does not add it twice: 30 with a padding of 5 gives 35 each time.
        copy->yOffset = source->yOffset + m_fontInfo->Padding;
        list->Add(copy); // the list keeps every record reachable while the vector sorts them
        records.push_back(copy);
        m_characterSet->Elements<int32_t>()[i] = copy->id;
    }
    // Stable, so glyphs with equal ids keep the array's order, and the earlier one is the one
    // ReadFontDefinition indexes.
    std::stable_sort(records.begin(), records.end(), [](const GlyphInfo* a, const GlyphInfo* b) { return a->id < b->id; });
    GlyphInfoList* sorted = NewList<GlyphInfoList>();
    for (GlyphInfo* record : records)
        sorted->Add(record);
    m_glyphInfoList = sorted;
}

IntObjectMap* GlyphTextFont::GetCharacters(ZanthEngine::TextAsset* file)
{
    return GetCharacters(file->get_text());
}

// The map serves as a set: the values are null and only the presence of a key counts. Keys are
// UTF-16 units, so a character outside the basic plane adds two, and line breaks in the text count
// as characters. Null text gives an empty map.
IntObjectMap* GlyphTextFont::GetCharacters(const System::String* text)
{
    IntObjectMap* map = NewIntMap();
    const int32_t length = text != nullptr ? text->get_Length() : 0;
    for (int32_t i = 0; i < length; ++i)
    {
        const int32_t unit = text->chars[i];
        if (!map->ContainsKey(unit))
            map->Add(unit, nullptr);
    }
    return map;
}

// Multiplies by 31 and adds each unit, so order and case matter: "Ab" gives 65 * 31 + 98 = 2113,
// "ab" gives 3105. The sum is unsigned because long names overflow, which wraps there but would be
// undefined for a signed integer. The result can be negative; null and empty names both give 0.
int32_t GlyphTextFont::NameHash(const System::String* name)
{
    uint32_t h = 0;
    const int32_t length = name != nullptr ? name->get_Length() : 0;
    for (int32_t i = 0; i < length; ++i)
        h = h * 31u + uint32_t(name->chars[i]);
    return int32_t(h);
}

ZANTH_REGISTER(FaceInfo)
{
    c.Name("GlyphKit", "FaceInfo").Serializable();
    ZANTH_FIELD(Name);
    ZANTH_FIELD(PointSize);
    ZANTH_FIELD(Padding);
    ZANTH_FIELD(LineHeight);
    ZANTH_FIELD(Baseline);
    ZANTH_FIELD(Ascender);
    ZANTH_FIELD(Descender);
    ZANTH_FIELD(CenterLine);
    ZANTH_FIELD(SuperscriptOffset);
    ZANTH_FIELD(SubscriptOffset);
    ZANTH_FIELD(SubSize);
    ZANTH_FIELD(Underline);
    ZANTH_FIELD(UnderlineThickness);
    ZANTH_FIELD(TabWidth);
    ZANTH_FIELD(CharacterCount);
    ZANTH_FIELD(AtlasWidth);
    ZANTH_FIELD(AtlasHeight);
}

ZANTH_REGISTER(GlyphInfo)
{
    c.Name("GlyphKit", "GlyphInfo").Serializable();
    ZANTH_FIELD(id);
    ZANTH_FIELD(x);
    ZANTH_FIELD(y);
    ZANTH_FIELD(width);
    ZANTH_FIELD(height);
    ZANTH_FIELD(xOffset);
    ZANTH_FIELD(yOffset);
    ZANTH_FIELD(xAdvance);
}

ZANTH_REGISTER(Glyph2D)
{
    c.Name("GlyphKit", "Glyph2D");
}

ZANTH_REGISTER(KerningPair)
{
    c.Name("GlyphKit", "KerningPair").Serializable();
    ZANTH_FIELD(AscII_Left);
    ZANTH_FIELD(AscII_Right);
    ZANTH_FIELD(XadvanceOffset);
}

ZANTH_REGISTER(KerningTable)
{
    c.Name("GlyphKit", "KerningTable").Serializable();
    ZANTH_FIELD(kerningPairs);
}

// Not marked serializable: ReadFontDefinition builds the table anew from the resources.
ZANTH_REGISTER(LineBreakingTable)
{
    c.Name("GlyphKit", "LineBreakingTable");
}

// The two dictionaries and the line-breaking table are not listed as fields, since
// ReadFontDefinition derives them from the lists registered here.
ZANTH_REGISTER(GlyphTextFont)
{
    c.Name("GlyphKit", "GlyphTextFont").Parent<ZanthEngine::ScriptableObject>();
    ZANTH_FIELD(m_fontInfo);
    ZANTH_FIELD(fontHashCode);
    ZANTH_FIELD(atlas);
    ZANTH_FIELD(material);
    ZANTH_FIELD(materialHashCode);
    ZANTH_FIELD(m_glyphInfoList);
    ZANTH_FIELD(m_kerningInfo);
    ZANTH_FIELD(m_kerningPair);
    ZANTH_FIELD(propertiesChanged);
    // The element type is spelled out because the member is an untyped array; it must match the
    // one AddGlyphInfo allocates and writes.
    c.ArrayField<int32_t>("m_characterSet", &GlyphTextFont::m_characterSet);
    ZANTH_FIELD(NormalStyle);
    ZANTH_FIELD(BoldStyle);
    ZANTH_FIELD(ItalicStyle);
    ZANTH_FIELD(TabSize);
    ZANTH_METHOD_AS(".ctor", &GlyphTextFont::Ctor);
    ZANTH_METHOD(ReadFontDefinition);
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(OnDisable);
}

void RegisterFontClasses(Script::Image* image)
{
    Script::RegisterClass<FaceInfo>(image);
    Script::RegisterClass<GlyphInfo>(image);
    Script::RegisterClass<Glyph2D>(image);
    Script::RegisterClass<KerningPair>(image);
    // The stored lists, typed so that their records are serialized with the asset (a list is
    // serialized as one when its class is the core library's).
    Script::RegisterList<GlyphInfo*>(Script::GetCorlibImage());
    Script::RegisterList<KerningPair*>(Script::GetCorlibImage());
    // The table and the font come after the list classes that their fields use.
    Script::RegisterClass<KerningTable>(image);
    Script::RegisterClass<LineBreakingTable>(image);
    Script::RegisterClass<GlyphTextFont>(image);
}
} // namespace GlyphKit
