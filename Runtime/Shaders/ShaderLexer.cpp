// Over 40 KB as one: the scanner is one state machine over its contexts, and its keyword tables and their
// one index are what it consults from each state; apart they would be two halves of one table.
#include "Runtime/Shaders/ShaderLexer.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>

#include "Foundation/Memory/MemoryManager.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Shaders/ShaderParseContext.h"
#include "Runtime/Shaders/ShaderParseErrors.h"
#include "Runtime/Shaders/ShaderParser.h"
#include "Runtime/Shaders/TokenStringArena.h"

TokenValue gShaderTokenValue;

namespace
{
const int kUnchanged = -1;
const int kEndOfInput = -1;

struct Keyword
{
    const char* text;
    int token;
    int value;
    int next; // context entered, or kUnchanged
};

// Keyword group A: the main context and the inclusive argument contexts.
Keyword kGroupA[] = {
    {"properties", kTokenProperties, 0, kUnchanged}, {"range", kTokenRange, 0, kUnchanged},
    {"bindchannels", kTokenBindChannels, 0, kUnchanged}, {"tags", kTokenTags, 0, kUnchanged},
    {"lod", kTokenLOD, 0, kUnchanged}, {"shader", kTokenShader, 0, kUnchanged},
    {"subshader", kTokenSubShader, 0, kUnchanged}, {"category", kTokenCategory, 0, kUnchanged},
    {"fallback", kTokenFallback, 0, kUnchanged}, {"dependency", kTokenDependency, 0, kUnchanged},
    {"customeditor", kTokenCustomEditor, 0, kUnchanged}, {"separatespecular", kTokenSeparateSpecular, 0, kUnchanged},
    {"offset", kTokenOffset, 0, kUnchanged}, {"name", kTokenName, 0, kUnchanged},
    {"zwrite", kTokenZWrite, 0, kUnchanged}, {"alphatomask", kTokenAlphaToMask, 0, kUnchanged},
    {"cull", kTokenCull, 0, kUnchanged}, {"material", kTokenMaterial, 0, kUnchanged},
    {"ambient", kTokenAmbient, 0, kUnchanged}, {"diffuse", kTokenDiffuse, 0, kUnchanged},
    {"specular", kTokenSpecular, 0, kUnchanged}, {"emission", kTokenEmission, 0, kUnchanged},
    {"shininess", kTokenShininess, 0, kUnchanged}, {"color", kTokenColor, 0, kUnchanged},
    {"lighting", kTokenLighting, 0, kUnchanged}, {"gpuprogramid", kTokenGpuProgramID, 0, kUnchanged},
    {"on", kTokenOn, 0, kUnchanged}, {"true", kTokenOn, 0, kUnchanged},
    {"off", kTokenOff, 0, kUnchanged}, {"false", kTokenOff, 0, kUnchanged},
    {"bind", kTokenBind, 0, kLexBindArg}, {"ztest", kTokenZTest, 0, kLexCompareArg},
    {"alphatest", kTokenAlphaTest, 0, kLexCompareArg}, {"fog", kTokenFog, 0, kLexFogBlock},
    {"stencil", kTokenStencil, 0, kLexStencilBlock}, {"colormask", kTokenColorMask, 0, kLexColorMaskArg},
    {"colormaterial", kTokenColorMaterial, 0, kLexColorMaterialArg},
    {"blend", kTokenBlend, 0, kLexMain}, {"blendop", kTokenBlendOp, 0, kLexMain}, {"pass", kTokenPass, 0, kLexMain},
    {"grabpass", kTokenGrabPass, 0, kLexMain}, {"usepass", kTokenUsePass, 0, kLexMain},
    {"program", kTokenProgram, 0, kLexMain}, {"subprogram", kTokenSubProgram, 0, kLexMain},
    {"front", kTokenCullMode, 1, kUnchanged}, {"back", kTokenCullMode, 2, kUnchanged},
    {"zero", kTokenBlendFactor, 0, kUnchanged}, {"one", kTokenBlendFactor, 1, kUnchanged},
    {"dstcolor", kTokenBlendFactor, 2, kUnchanged}, {"srccolor", kTokenBlendFactor, 3, kUnchanged},
    {"oneminusdstcolor", kTokenBlendFactor, 4, kUnchanged}, {"srcalpha", kTokenBlendFactor, 5, kUnchanged},
    {"oneminussrccolor", kTokenBlendFactor, 6, kUnchanged}, {"dstalpha", kTokenBlendFactor, 7, kUnchanged},
    {"oneminusdstalpha", kTokenBlendFactor, 8, kUnchanged}, {"srcalphasaturate", kTokenBlendFactor, 9, kUnchanged},
    {"oneminussrcalpha", kTokenBlendFactor, 10, kUnchanged},
    {"constantcolor", kTokenBlendFactor, 1, kUnchanged}, {"constantalpha", kTokenBlendFactor, 1, kUnchanged},
    {"oneminusconstantcolor", kTokenBlendFactor, 0, kUnchanged}, {"oneminusconstantalpha", kTokenBlendFactor, 0, kUnchanged},
    {"add", kTokenBlendOpValue, 0, kUnchanged}, {"sub", kTokenBlendOpValue, 1, kUnchanged},
    {"revsub", kTokenBlendOpValue, 2, kUnchanged}, {"min", kTokenBlendOpValue, 3, kUnchanged},
    {"max", kTokenBlendOpValue, 4, kUnchanged}, {"logicalclear", kTokenBlendOpValue, 5, kUnchanged},
    {"logicalset", kTokenBlendOpValue, 6, kUnchanged}, {"logicalcopy", kTokenBlendOpValue, 7, kUnchanged},
    {"logicalcopyinverted", kTokenBlendOpValue, 8, kUnchanged}, {"logicalnoop", kTokenBlendOpValue, 9, kUnchanged},
    {"logicalinvert", kTokenBlendOpValue, 10, kUnchanged}, {"logicaland", kTokenBlendOpValue, 11, kUnchanged},
    {"logicalnand", kTokenBlendOpValue, 12, kUnchanged}, {"logicalor", kTokenBlendOpValue, 13, kUnchanged},
    {"logicalnor", kTokenBlendOpValue, 14, kUnchanged}, {"logicalxor", kTokenBlendOpValue, 15, kUnchanged},
    {"logicalequiv", kTokenBlendOpValue, 16, kUnchanged}, {"logicalandreverse", kTokenBlendOpValue, 17, kUnchanged},
    {"logicalandinverted", kTokenBlendOpValue, 18, kUnchanged}, {"logicalorreverse", kTokenBlendOpValue, 19, kUnchanged},
    {"logicalorinverted", kTokenBlendOpValue, 20, kUnchanged},
};

// Keyword group B: the main context and texture blocks.
Keyword kGroupB[] = {
    {"settexture", kTokenSetTexture, 0, kLexTextureBlock},
    {"2d", kTokenTextureDimension, 2, kLexTextureBlock}, {"rect", kTokenTextureDimension, 2, kLexTextureBlock},
    {"3d", kTokenTextureDimension, 3, kLexTextureBlock}, {"cube", kTokenTextureDimension, 4, kLexTextureBlock},
    {"any", kTokenTextureDimension, 5, kLexTextureBlock},
    {"float", kTokenFloat, 0, kUnchanged}, {"int", kTokenFloat, 0, kUnchanged},
    {"vector", kTokenVector, 0, kUnchanged}, {"matrix", kTokenMatrix, 0, kUnchanged},
    {"matrixhalf", kTokenMatrixHalf, 0, kUnchanged}, {"keywords", kTokenKeywords, 0, kUnchanged},
    {"constbuffer", kTokenConstBuffer, 0, kUnchanged}, {"bindcb", kTokenBindCB, 0, kUnchanged},
    {"setbuffer", kTokenSetBuffer, 0, kUnchanged}, {"vectorint", kTokenVectorInt, 0, kUnchanged},
    {"scalarint", kTokenScalarInt, 0, kUnchanged}, {"vectorbool", kTokenVectorBool, 0, kUnchanged},
    {"scalarbool", kTokenScalarBool, 0, kUnchanged}, {"vectorhalf", kTokenVectorHalf, 0, kUnchanged},
    {"scalarhalf", kTokenScalarHalf, 0, kUnchanged}, {"vectorshort", kTokenVectorShort, 0, kUnchanged},
    {"scalarshort", kTokenScalarShort, 0, kUnchanged},
};

Keyword kTextureBlockWords[] = {
    {"bind", kTokenBind, 0, kUnchanged}, {"constantcolor", kTokenConstantColor, 0, kUnchanged},
    {"combine", kTokenCombine, 0, kUnchanged}, {"one", kTokenTexOne, 0, kUnchanged},
    {"quad", kTokenQuad, 0, kUnchanged}, {"double", kTokenDouble, 0, kUnchanged},
    {"lerp", kTokenLerp, 0, kUnchanged}, {"dot3", kTokenDot3, 0, kUnchanged},
    {"dot3rgba", kTokenDot3rgba, 0, kUnchanged}, {"lightmapmode", kTokenLightmapMode, 0, kUnchanged},
    {"previous", kTokenCombinerSource, 0, kUnchanged}, {"texture", kTokenCombinerSource, 1, kUnchanged},
    {"constant", kTokenCombinerSource, 2, kUnchanged}, {"primary", kTokenCombinerSource, 3, kUnchanged},
    {"texgen", kTokenTexGen, 0, kLexTexGenArg},
};

Keyword kTexGenWords[] = {
    {"spheremap", kTokenTexGenMode, 1, kLexTextureBlock}, {"objectlinear", kTokenTexGenMode, 2, kLexTextureBlock},
    {"eyelinear", kTokenTexGenMode, 3, kLexTextureBlock}, {"cubereflect", kTokenTexGenMode, 4, kLexTextureBlock},
    {"cubenormal", kTokenTexGenMode, 5, kLexTextureBlock},
};

Keyword kChannelWords[] = {
    {"vertex", kTokenChannel, 1, kLexMain}, {"color", kTokenChannel, 2, kLexMain}, {"color0", kTokenChannel, 2, kLexMain},
    {"normal", kTokenChannel, 3, kLexMain}, {"texcoord", kTokenChannel, 4, kLexMain},
    {"texcoord0", kTokenChannel, 5, kLexMain}, {"texcoord1", kTokenChannel, 6, kLexMain},
    {"texcoord2", kTokenChannel, 7, kLexMain}, {"texcoord3", kTokenChannel, 8, kLexMain},
    {"texcoord4", kTokenChannel, 9, kLexMain}, {"texcoord5", kTokenChannel, 10, kLexMain},
    {"texcoord6", kTokenChannel, 11, kLexMain}, {"texcoord7", kTokenChannel, 12, kLexMain},
    {"attr0", kTokenChannel, 13, kLexMain}, {"attr1", kTokenChannel, 14, kLexMain}, {"attr2", kTokenChannel, 15, kLexMain},
    {"attr3", kTokenChannel, 16, kLexMain}, {"attr4", kTokenChannel, 17, kLexMain}, {"attr5", kTokenChannel, 18, kLexMain},
    {"attr6", kTokenChannel, 19, kLexMain}, {"attr7", kTokenChannel, 20, kLexMain}, {"attr8", kTokenChannel, 21, kLexMain},
    {"attr9", kTokenChannel, 22, kLexMain}, {"attr10", kTokenChannel, 23, kLexMain}, {"attr11", kTokenChannel, 24, kLexMain},
    {"attr12", kTokenChannel, 25, kLexMain}, {"attr13", kTokenChannel, 26, kLexMain}, {"attr14", kTokenChannel, 27, kLexMain},
    {"attr15", kTokenChannel, 28, kLexMain},
};

Keyword kCompareWords[] = {
    {"never", kTokenCompareFunction, 1, kLexMain}, {"less", kTokenCompareFunction, 2, kLexMain},
    {"equal", kTokenCompareFunction, 3, kLexMain}, {"lequal", kTokenCompareFunction, 4, kLexMain},
    {"greater", kTokenCompareFunction, 5, kLexMain}, {"notequal", kTokenCompareFunction, 6, kLexMain},
    {"gequal", kTokenCompareFunction, 7, kLexMain}, {"always", kTokenCompareFunction, 8, kLexMain},
};

Keyword kFogWords[] = {
    {"color", kTokenColor, 0, kUnchanged}, {"mode", kTokenMode, 0, kUnchanged},
    {"density", kTokenDensity, 0, kUnchanged}, {"range", kTokenRange, 0, kUnchanged},
    {"off", kTokenFogMode, 0, kUnchanged}, {"linear", kTokenFogMode, 1, kUnchanged},
    {"exp", kTokenFogMode, 2, kUnchanged}, {"exp2", kTokenFogMode, 3, kUnchanged},
    {"global", kTokenFogMode, -1, kUnchanged},
};

Keyword kStencilWords[] = {
    {"ref", kTokenRef, 0, kUnchanged}, {"readmask", kTokenReadMask, 0, kUnchanged},
    {"writemask", kTokenWriteMask, 0, kUnchanged}, {"comp", kTokenComp, 0, kUnchanged},
    {"compfront", kTokenCompFront, 0, kUnchanged}, {"compback", kTokenCompBack, 0, kUnchanged},
    {"pass", kTokenStencilPass, 0, kUnchanged}, {"fail", kTokenFail, 0, kUnchanged},
    {"zfail", kTokenZFail, 0, kUnchanged}, {"passfront", kTokenPassFront, 0, kUnchanged},
    {"failfront", kTokenFailFront, 0, kUnchanged}, {"zfailfront", kTokenZFailFront, 0, kUnchanged},
    {"passback", kTokenPassBack, 0, kUnchanged}, {"failback", kTokenFailBack, 0, kUnchanged},
    {"zfailback", kTokenZFailBack, 0, kUnchanged},
    {"never", kTokenCompareFunction, 1, kUnchanged}, {"less", kTokenCompareFunction, 2, kUnchanged},
    {"equal", kTokenCompareFunction, 3, kUnchanged}, {"lequal", kTokenCompareFunction, 4, kUnchanged},
    {"greater", kTokenCompareFunction, 5, kUnchanged}, {"notequal", kTokenCompareFunction, 6, kUnchanged},
    {"gequal", kTokenCompareFunction, 7, kUnchanged}, {"always", kTokenCompareFunction, 8, kUnchanged},
    {"keep", kTokenStencilOp, 0, kUnchanged}, {"zero", kTokenStencilOp, 1, kUnchanged},
    {"replace", kTokenStencilOp, 2, kUnchanged}, {"incrsat", kTokenStencilOp, 3, kUnchanged},
    {"decrsat", kTokenStencilOp, 4, kUnchanged}, {"invert", kTokenStencilOp, 5, kUnchanged},
    {"incrwrap", kTokenStencilOp, 6, kUnchanged}, {"decrwrap", kTokenStencilOp, 7, kUnchanged},
};

struct KeywordTable
{
    Keyword* words;
    size_t count;
};

template<size_t N>
KeywordTable MakeTable(Keyword (&words)[N])
{
    return KeywordTable{words, N};
}

const size_t kLongestKeyword = 32;

// The word tables a context may consult, in the order the scanner consults them.
enum WordTableIndex
{
    kWordsGroupA,
    kWordsGroupB,
    kWordsTexture,
    kWordsTexGen,
    kWordsChannel,
    kWordsCompare,
    kWordsFog,
    kWordsStencil,
    kWordTableCount,
    kNoWordTable = -1,
};

// A word of up to kLongestKeyword bytes, lower case, as four eight-byte words with zeros past its length:
// compared and hashed a word at a time instead of a byte at a time.
struct PackedWord
{
    uint64_t w[4] = {0, 0, 0, 0};
};

// The word's bytes in the packing's order: the first len bytes of each eight of a little-endian load.
inline uint64_t FirstBytes(uint64_t word, size_t count)
{
    if (count >= 8)
        return word;
    if constexpr (std::endian::native == std::endian::little)
        return word & ((uint64_t(1) << (8 * count)) - 1);
    else
        return count == 0 ? 0 : word & ~(~uint64_t(0) >> (8 * count));
}

// ASCII upper-case letters of each byte made lower case (every byte below 0x80).
inline uint64_t LowerBytes(uint64_t word)
{
    constexpr uint64_t kHigh = 0x8080808080808080ull;
    const uint64_t atLeastA = (word + 0x3F3F3F3F3F3F3F3Full) & kHigh;  // b + 0x3F reaches 0x80 from 'A'
    const uint64_t pastZ = (word + 0x2525252525252525ull) & kHigh;     // b + 0x25 reaches 0x80 past 'Z'
    return word | ((atLeastA & ~pastZ) >> 2);
}

// The packed lower-case form of length (1 to 32) bytes of text (all below 0x80) with 32 readable bytes at
// text.
inline PackedWord PackWord(const char* text, size_t length)
{
    // Only the eight-byte words the length reaches; the rest stay zero.
    PackedWord packed;
    uint64_t word;
    std::memcpy(&word, text, 8);
    packed.w[0] = LowerBytes(FirstBytes(word, length));
    for (size_t i = 1; i < 4 && 8 * i < length; ++i)
    {
        std::memcpy(&word, text + 8 * i, 8);
        packed.w[i] = LowerBytes(FirstBytes(word, length - 8 * i));
    }
    return packed;
}

inline uint32_t HashPacked(const PackedWord& word, size_t length)
{
    uint64_t hash = (word.w[0] * 0x9E3779B97F4A7C15ull) ^ length;
    // The words past the length are zero and add nothing.
    if (length > 8)
        hash ^= (word.w[1] * 0xC2B2AE3D27D4EB4Full) ^ (word.w[2] * 0x165667B19E3779F9ull) ^
                (word.w[3] * 0x27D4EB2F165667C5ull);
    hash ^= hash >> 31;
    hash *= 0x94D049BB133111EBull;
    return uint32_t(hash >> 32);
}

// The word tables by WordTableIndex.
const KeywordTable kWordTables[kWordTableCount] = {MakeTable(kGroupA),       MakeTable(kGroupB),
                                                   MakeTable(kTextureBlockWords), MakeTable(kTexGenWords),
                                                   MakeTable(kChannelWords), MakeTable(kCompareWords),
                                                   MakeTable(kFogWords),     MakeTable(kStencilWords)};

bool InGroupA(ShaderLexerContext context);
bool InGroupB(ShaderLexerContext context);
int ContextTable(ShaderLexerContext context);

const int kLexContextCount = kLexColorMaskArg + 1;

// One word; for each table, 1 + the index of its keyword there (0 when the table lacks it); and for each
// context, the keyword it means there as (1 + table) * 256 + its index in the table (0: a name). One
// cache line.
struct alignas(64) IndexedWord
{
    PackedWord packed;
    uint8_t length = 0;
    uint8_t in[kWordTableCount] = {};
    uint16_t inContext[kLexContextCount] = {};
};

// Every table's words in one open-addressed index: a scanned word is hashed once and found (or not)
// for all its context's tables with one probe sequence, instead of a binary search of strings a table.
struct KeywordIndex
{
    static constexpr size_t kSlots = 512; // a power of two, more than twice the distinct words
    static constexpr size_t kMaxWords = kSlots;

    KeywordIndex()
    {
        for (int t = 0; t < kWordTableCount; ++t)
            for (size_t i = 0; i < kWordTables[t].count; ++i)
            {
                const Keyword& keyword = kWordTables[t].words[i];
                const size_t length = std::strlen(keyword.text);
                char padded[kLongestKeyword] = {};
                std::memcpy(padded, keyword.text, length);
                const PackedWord packed = PackWord(padded, length);
                uint16_t& slot = slots[Probe(packed, length)];
                if (slot == 0)
                {
                    slot = uint16_t(++wordCount);
                    words[slot - 1].length = uint8_t(length);
                    words[slot - 1].packed = packed;
                }
                words[slot - 1].in[t] = uint8_t(i + 1);
            }
        // A context's own table first, then the keyword groups it takes in.
        for (size_t w = 0; w < wordCount; ++w)
            for (int context = 0; context < kLexContextCount; ++context)
            {
                const ShaderLexerContext lexContext = ShaderLexerContext(context);
                const int tables[3] = {ContextTable(lexContext), InGroupA(lexContext) ? kWordsGroupA : kNoWordTable,
                                       InGroupB(lexContext) ? kWordsGroupB : kNoWordTable};
                for (int table : tables)
                    if (table != kNoWordTable && words[w].in[table] != 0)
                    {
                        words[w].inContext[context] = uint16_t((table + 1) * 256 + words[w].in[table] - 1);
                        break;
                    }
            }
    }

    // The word's slot: the one holding its entry number, else the empty one where it would go.
    size_t Probe(const PackedWord& word, size_t length) const
    {
        for (size_t index = HashPacked(word, length) & (kSlots - 1);; index = (index + 1) & (kSlots - 1))
        {
            if (slots[index] == 0)
                return index;
            const IndexedWord& entry = words[slots[index] - 1];
            if (entry.length != length || entry.packed.w[0] != word.w[0])
                continue;
            // Past the first eight bytes both are zero unless the length reaches them.
            if (length <= 8 || ((entry.packed.w[1] ^ word.w[1]) | (entry.packed.w[2] ^ word.w[2]) |
                                (entry.packed.w[3] ^ word.w[3])) == 0)
                return index;
        }
    }

    // The packed word's entry; null when no table holds it.
    const IndexedWord* Find(const PackedWord& word, size_t length) const
    {
        const uint16_t slot = slots[Probe(word, length)];
        return slot != 0 ? &words[slot - 1] : nullptr;
    }

    // Entry numbers from 1 (0: empty) by hash: small enough to stay in the first-level cache.
    uint16_t slots[kSlots] = {};
    IndexedWord words[kMaxWords];
    size_t wordCount = 0;
};

const KeywordIndex& Index()
{
    static const KeywordIndex index;
    return index;
}

const Keyword* InTable(const IndexedWord* word, int table)
{
    if (word == nullptr || table == kNoWordTable || word->in[table] == 0)
        return nullptr;
    return &kWordTables[table].words[word->in[table] - 1];
}

// The keyword a word means in a context, or null.
const Keyword* InContext(const IndexedWord* word, ShaderLexerContext context)
{
    if (word == nullptr || word->inContext[context] == 0)
        return nullptr;
    const unsigned keyword = word->inContext[context];
    return &kWordTables[(keyword >> 8) - 1].words[keyword & 0xFF];
}

constexpr bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }

// Character classes by table: the word scan tests one byte a character.
enum : uint8_t
{
    kCharNameStart = 1,
    kCharDigit = 2,
    kCharBracketOther = 4, // besides name characters, what a bracketed name may hold
    kCharBlank = 8,
    kCharLineBreak = 16,
};
struct CharClasses
{
    uint8_t of[256] = {};
    constexpr CharClasses()
    {
        for (int c = 0; c < 256; ++c)
        {
            if (IsLetter((unsigned char)c) || c == '_' || c == '#')
                of[c] |= kCharNameStart;
            if (IsDigit((unsigned char)c))
                of[c] |= kCharDigit;
            if (c == ' ' || c == '(' || c == ')' || c == ',' || c == '.')
                of[c] |= kCharBracketOther;
            if (c == ' ' || c == '\t')
                of[c] |= kCharBlank;
            if (c == '\r' || c == '\n')
                of[c] |= kCharLineBreak;
        }
    }
};
constexpr CharClasses kCharClasses;

inline bool IsNameStart(unsigned char c) { return (kCharClasses.of[c] & kCharNameStart) != 0; }
inline bool IsNameChar(unsigned char c) { return (kCharClasses.of[c] & (kCharNameStart | kCharDigit)) != 0; }
inline bool IsBracketChar(unsigned char c)
{
    return (kCharClasses.of[c] & (kCharNameStart | kCharDigit | kCharBracketOther)) != 0;
}
inline char Lower(unsigned char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : char(c); }
inline bool IsMaskChar(unsigned char c)
{
    c = (unsigned char)Lower(c);
    return c == 'r' || c == 'g' || c == 'b' || c == 'a' || c == '0';
}

// True when text at p starts with the lower-case word, ignoring case.
bool StartsWithWord(const char* p, const char* end, const char* word)
{
    for (; *word; ++word, ++p)
        if (p >= end || Lower((unsigned char)*p) != *word)
            return false;
    return true;
}

// Zero bytes after the text's copy: the end markers, and room for the 32-byte read of a word (the longest
// keyword's packed form) from any byte of the text.
constexpr size_t kBufferPadding = 40;

// High bit of each byte of v that is zero, exactly (no borrow between bytes).
inline uint64_t ZeroBytes(uint64_t v)
{
    constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
    return ~(((v & kLow7) + kLow7) | v | kLow7);
}

// High bit of each byte of v that is zero, and perhaps of bytes above one that is: its lowest set bit is
// the lowest zero byte's.
inline uint64_t AnyZeroBytes(uint64_t v)
{
    return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// The first byte from q on that is neither a space nor a tab: eight bytes at a time (the indentation of a
// shader is long runs of spaces). The NUL after the text is neither, so the search ends at the text's end
// at the latest, and the padding keeps every read inside the copy.
[[gnu::noinline]] const char* SkipBlanks(const char* q)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        for (;; q += 8)
        {
            uint64_t word;
            std::memcpy(&word, q, 8);
            if (word == 0x2020202020202020ull)
                continue;
            // The first byte that is not a space; a tab there (rare) is stepped over and the search goes on.
            const uint64_t other = ~ZeroBytes(word ^ 0x2020202020202020ull) & 0x8080808080808080ull;
            q += std::countr_zero(other) / 8;
            if (*q != '\t')
                return q;
            q -= 7; // the loop's step lands on the byte after the tab
        }
    }
    while (*q == ' ' || *q == '\t')
        ++q;
    return q;
}

// The set bits of a mask that has few (a word's line feeds): without a population-count instruction the
// library's count costs more.
inline long CountBits(uint64_t mask)
{
    long count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

// The first '"' or NUL from q on, with the line feeds before it added to *lines: one pass eight bytes
// at a time (program texts are long quoted runs). The NUL after the text stops it, and the padding keeps
// every eight-byte read inside the copy.
[[gnu::noinline]] const char* FindQuoteCountingLines(const char* q, long* lines)
{
    if constexpr (std::endian::native == std::endian::little)
    {
        for (;; q += 8)
        {
            uint64_t word;
            std::memcpy(&word, q, 8);
            // A borrow can mark bytes above a zero byte, never below: the lowest mark of stop is exact.
            const uint64_t stop = AnyZeroBytes(word ^ 0x2222222222222222ull) | AnyZeroBytes(word);
            uint64_t feeds = ZeroBytes(word ^ 0x0A0A0A0A0A0A0A0Aull);
            if (stop != 0)
            {
                const int at = std::countr_zero(stop) / 8;
                feeds &= (uint64_t(1) << (8 * at)) - 1;
                *lines += CountBits(feeds);
                return q + at;
            }
            *lines += CountBits(feeds);
        }
    }
    for (; *q != '"' && *q != '\0'; ++q)
        *lines += *q == '\n';
    return q;
}

// The scanner's state for the text being scanned.
struct ScanState
{
    char* buffer = nullptr;   // the text's copy followed by kBufferPadding NUL bytes
    size_t length = 0;        // bytes of text, without the end markers
    size_t position = 0;
    int line = 1;
    ShaderLexerContext context = kLexMain;
    bool ended = true;        // after an error or the end: every call returns 0
};

ScanState gScan;

int Get()
{
    if (gScan.position >= gScan.length)
        return kEndOfInput;
    return (unsigned char)gScan.buffer[gScan.position++];
}

int Peek()
{
    if (gScan.position >= gScan.length)
        return kEndOfInput;
    return (unsigned char)gScan.buffer[gScan.position];
}

// One more line; a #LINE number near the int limit stays at the limit instead of wrapping negative.
void NextLine()
{
    if (gScan.line < INT_MAX)
        ++gScan.line;
}

// Counts the line break whose first character c was just read: CR LF, LF CR, CR and LF are one line each.
void CountLineBreak(int c)
{
    NextLine();
    int next = Peek();
    if ((c == '\r' && next == '\n') || (c == '\n' && next == '\r'))
        ++gScan.position;
}

// Blanks and line breaks from q on, the lines counted as CountLineBreak counts them; the first other byte,
// or the text's end (the NUL there is neither).
inline const char* SkipSpace(const char* q)
{
    for (;;)
    {
        const unsigned char c = (unsigned char)*q;
        // Every byte that starts a token is past the blank; one blank between tokens is the usual case.
        if (c > ' ')
            return q;
        if (c == ' ' || c == '\t')
        {
            if ((unsigned char)q[1] > ' ')
                return q + 1;
            q = SkipBlanks(q + 1);
        }
        else if (c == '\n' || c == '\r')
        {
            NextLine();
            ++q;
            if ((c == '\r' && *q == '\n') || (c == '\n' && *q == '\r'))
                ++q;
        }
        else
            return q;
    }
}

int EndWithError(const char* message)
{
    ReportParseError(message);
    gScan.ended = true;
    return kTokenEnd;
}

char* CopyTokenString(const char* text, size_t length)
{
    TokenStringArena* arena = GetShaderParseContext().strings;
    return arena ? arena->CopyString(text, length) : nullptr;
}

// "/*" was read. False (after the error) when the text ends inside the comment.
bool SkipBlockComment()
{
    int depth = 1;
    int c = Get();
    for (;;)
    {
        if (c == kEndOfInput)
        {
            EndWithError("Block comment not closed (EOF in comment)");
            return false;
        }
        if (c == '\r' || c == '\n')
        {
            CountLineBreak(c);
            c = Get();
        }
        else if (c == '*')
        {
            do
                c = Get();
            while (c == '*');
            if (c == '/')
            {
                if (--depth == 0)
                    return true;
                // The "/" that closed an inner level opens a new one when "*" follows at once.
                c = Get();
                if (c == '*')
                {
                    ++depth;
                    c = Get();
                }
            }
            // Any other character is looked at again, so a line break there still counts.
        }
        else if (c == '/')
        {
            c = Get();
            if (c == '*')
            {
                ++depth;
                c = Get();
            }
        }
        else
            c = Get();
    }
}

// "#LINE" was read: the decimal digits that follow (blanks skipped) become the line number.
bool ReadLineDirective()
{
    long long value = 0;
    int digits = 0;
    for (;;)
    {
        int c = Get();
        if (c == kEndOfInput)
        {
            EndWithError("EOF in #LINE directive");
            return false;
        }
        if (c == ' ' || c == '\t')
            continue;
        if (IsDigit((unsigned char)c))
        {
            if (digits < 255)
            {
                ++digits;
                value = value * 10 + (c - '0');
                if (value > INT_MAX)
                    value = INT_MAX;
            }
            continue;
        }
        gScan.line = int(value);
        return true;
    }
}

// "#WARNING" or "#ERROR" was read: the rest of the line goes to the error list.
bool ReadMessageDirective(bool warning)
{
    const char* notTerminated = warning ? "#warning not terminated" : "#error not terminated";
    int c;
    do
        c = Get();
    while (c == ' ' || c == '\t');
    if (c == kEndOfInput || c == '\r' || c == '\n')
    {
        EndWithError(notTerminated);
        return false;
    }
    size_t start = gScan.position - 1;
    for (;;)
    {
        c = Get();
        if (c == kEndOfInput)
        {
            EndWithError(notTerminated);
            return false;
        }
        if (c == '\r' || c == '\n')
            break;
    }
    size_t end = gScan.position - 1;
    char* message = CopyTokenString(gScan.buffer + start, end - start);
    ShaderParseErrors* errors = GetShaderParseContext().errors;
    if (errors && message)
        errors->AddError(message, gScan.line, warning);
    if (TokenStringArena* arena = GetShaderParseContext().strings)
        arena->Free(message);
    CountLineBreak(c);
    return true;
}

bool InGroupA(ShaderLexerContext context)
{
    return context == kLexMain || context == kLexTexGenArg || context == kLexBindArg || context == kLexCompareArg ||
           context == kLexColorMaskArg;
}

bool InGroupB(ShaderLexerContext context)
{
    return context == kLexMain || context == kLexTextureBlock;
}

// The context's own word table, consulted before the keyword groups.
int ContextTable(ShaderLexerContext context)
{
    switch (context)
    {
    case kLexTextureBlock: return kWordsTexture;
    case kLexTexGenArg: return kWordsTexGen;
    case kLexBindArg: return kWordsChannel;
    case kLexCompareArg: return kWordsCompare;
    case kLexFogBlock: return kWordsFog;
    case kLexStencilBlock: return kWordsStencil;
    default: return kNoWordTable;
    }
}

int KeywordToken(const Keyword& keyword, size_t length)
{
    gScan.position += length;
    gShaderTokenValue.intValue = keyword.value;
    if (keyword.next != kUnchanged)
        gScan.context = ShaderLexerContext(keyword.next);
    return keyword.token;
}

// Length of a number at p: -?digits(.digits*)? or -?.digits; 0 when there is none.
size_t NumberLength(const char* p, const char* end)
{
    const char* q = p;
    if (q < end && *q == '-')
        ++q;
    if (q < end && IsDigit((unsigned char)*q))
    {
        while (q < end && IsDigit((unsigned char)*q))
            ++q;
        if (q < end && *q == '.')
        {
            ++q;
            while (q < end && IsDigit((unsigned char)*q))
                ++q;
        }
        return size_t(q - p);
    }
    if (q < end && *q == '.' && q + 1 < end && IsDigit((unsigned char)q[1]))
    {
        ++q;
        while (q < end && IsDigit((unsigned char)*q))
            ++q;
        return size_t(q - p);
    }
    return 0;
}

int NumberToken(size_t length)
{
    const char* text = gScan.buffer + gScan.position;
    const char* digits = text + (*text == '-');
    const size_t digitCount = length - size_t(digits - text);
    // Whole numbers of up to 15 digits are exact in the conversion's double, so converting the integer
    // to float rounds the same; a fraction goes through the conversion itself.
    uint64_t whole = 0;
    size_t i = 0;
    if (digitCount <= 15)
        for (; i < digitCount && IsDigit((unsigned char)digits[i]); ++i)
            whole = whole * 10 + uint64_t(digits[i] - '0');
    float value;
    if (i == digitCount)
        value = digits != text ? -float(whole) : float(whole);
    else
        value = SimpleStringToFloat(text); // stops where the match does: a non-number character follows
    gScan.position += length;
    gShaderTokenValue.floatValue = value;
    return kTokenNumber;
}

// A quoted or bracketed token's text where it lies: its closing character, consumed with it, becomes the
// text's end. The parse's string store gives back only strings of its own, so these are never freed.
int EnclosedValueToken(int kind, size_t start, size_t length)
{
    char* text = gScan.buffer + start;
    text[length] = '\0';
    gScan.position = start + length + 1;
    gShaderTokenValue.stringValue = text;
    return kind;
}

int StringValueToken(int kind, size_t start, size_t length, size_t consumed)
{
    char* copy = CopyTokenString(gScan.buffer + start, length);
    gScan.position += consumed;
    if (copy == nullptr)
    {
        // The memory manager has reported the shortage; end the text so the parse fails cleanly.
        gScan.ended = true;
        return kTokenEnd;
    }
    gShaderTokenValue.stringValue = copy;
    return kind;
}

// A word that starts with a letter, "_" or "#": keywords of the active tables, a colour mask, a
// directive or a name.
int ScanWord(size_t wordLength, int* directive)
{
    const char* p = gScan.buffer + gScan.position;
    const char* end = gScan.buffer + gScan.length;
    ShaderLexerContext context = gScan.context;
    bool fits = wordLength <= kLongestKeyword;
    // The buffer's padding makes 32 bytes readable from any byte of the text.
    const PackedWord packed = fits ? PackWord(p, wordLength) : PackedWord();
    const IndexedWord* indexed = fits ? Index().Find(packed, wordLength) : nullptr;
    if (context == kLexTextureBlock && fits)
    {
        // "Previous Alpha" and the like: one blank between the two words.
        const Keyword* source = InTable(indexed, kWordsTexture);
        if (source && source->token == kTokenCombinerSource && p + wordLength < end && p[wordLength] == ' ' &&
            StartsWithWord(p + wordLength + 1, end, "alpha"))
        {
            gScan.position += wordLength + 6;
            gShaderTokenValue.intValue = source->value + 4;
            return kTokenCombinerSource;
        }
    }
    if (context == kLexColorMaskArg)
    {
        size_t maskLength = 0;
        while (maskLength < wordLength && IsMaskChar((unsigned char)p[maskLength]))
            ++maskLength;
        if (maskLength == wordLength)
        {
            int mask = 0;
            for (size_t i = 0; i < maskLength; ++i)
            {
                switch (Lower((unsigned char)p[i]))
                {
                case 'r': mask |= 8; break;
                case 'g': mask |= 4; break;
                case 'b': mask |= 2; break;
                case 'a': mask |= 1; break;
                default: break;
                }
            }
            gScan.position += maskLength;
            gShaderTokenValue.intValue = mask;
            gScan.context = kLexMain;
            return kTokenColorMaskValue;
        }
    }
    if (fits)
    {
        if (const Keyword* keyword = InContext(indexed, context))
            return KeywordToken(*keyword, wordLength);
        if (p[0] == '#')
        {
            char lower[kLongestKeyword + 1] = {};
            for (size_t i = 0; i < wordLength; ++i)
                lower[i] = Lower((unsigned char)p[i]);
            if (std::strcmp(lower, "#line") == 0)
                *directive = 1;
            else if (std::strcmp(lower, "#warning") == 0)
                *directive = 2;
            else if (std::strcmp(lower, "#error") == 0)
                *directive = 3;
        }
        if (*directive)
        {
            gScan.position += wordLength;
            return -1;
        }
    }
    return StringValueToken(kTokenName_, gScan.position, wordLength, wordLength);
}

// ColorMaterial's argument: everything up to one of its two keywords is skipped.
int ScanColorMaterialArg()
{
    const char* end = gScan.buffer + gScan.length;
    for (;;)
    {
        const char* p = gScan.buffer + gScan.position;
        int c = Get();
        if (c == kEndOfInput)
        {
            gScan.ended = true;
            return kTokenEnd;
        }
        if (StartsWithWord(p, end, "emission") || StartsWithWord(p, end, "ambientanddiffuse"))
        {
            bool emission = Lower((unsigned char)*p) == 'e';
            gScan.position = size_t(p - gScan.buffer) + (emission ? 8 : 17);
            gShaderTokenValue.intValue = emission ? 1 : 2;
            gScan.context = kLexMain;
            return kTokenColorMaterialMode;
        }
        if (c == '\r' || c == '\n')
            CountLineBreak(c);
    }
}

// One state machine: the lexer's scan of the next token in its current context.
int ScanNext()
{
    for (;;)
    {
        if (gScan.ended)
            return kTokenEnd;
        if (gScan.context == kLexColorMaterialArg)
            return ScanColorMaterialArg();
        // Nothing is read past the text's end: the NUL there stops every search.
        const char* end = gScan.buffer + gScan.length;
        const char* p = SkipSpace(gScan.buffer + gScan.position);
        gScan.position = size_t(p - gScan.buffer);
        if (p == end)
        {
            gScan.ended = true;
            return kTokenEnd;
        }
        unsigned char c = (unsigned char)*p;

        if (IsNameStart(c))
        {
            // The NUL after the text (no name character) ends a word that reaches it.
            const char* q = p + 1;
            while (IsNameChar((unsigned char)*q))
                ++q;
            const size_t wordLength = size_t(q - p);
            int directive = 0;
            int token = ScanWord(wordLength, &directive);
            if (directive == 0)
                return token;
            bool ok = directive == 1 ? ReadLineDirective() : ReadMessageDirective(directive == 2);
            if (!ok)
                return kTokenEnd;
            continue;
        }

        if (IsDigit(c) || c == '-' || c == '.')
        {
            size_t numberLength = NumberLength(p, end);
            size_t maskLength = 0;
            if (gScan.context == kLexColorMaskArg)
                while (p + maskLength < end && IsMaskChar((unsigned char)p[maskLength]))
                    ++maskLength;
            bool dimension = InGroupB(gScan.context) && (c == '2' || c == '3') && p + 1 < end && Lower((unsigned char)p[1]) == 'd';
            if (maskLength > 0 && maskLength >= numberLength && (!dimension || maskLength >= 2))
            {
                int mask = 0;
                for (size_t i = 0; i < maskLength; ++i)
                {
                    switch (Lower((unsigned char)p[i]))
                    {
                    case 'r': mask |= 8; break;
                    case 'g': mask |= 4; break;
                    case 'b': mask |= 2; break;
                    case 'a': mask |= 1; break;
                    default: break;
                    }
                }
                gScan.position += maskLength;
                gShaderTokenValue.intValue = mask;
                gScan.context = kLexMain;
                return kTokenColorMaskValue;
            }
            if (dimension && numberLength <= 2)
            {
                gScan.position += 2;
                gShaderTokenValue.intValue = c == '2' ? 2 : 3;
                gScan.context = kLexTextureBlock;
                return kTokenTextureDimension;
            }
            if (numberLength > 0)
                return NumberToken(numberLength);
            // A lone "-" or "." is a character.
        }

        switch (c)
        {
        case '\0':
            // A NUL byte inside the text starts no token; it is dropped.
            ++gScan.position;
            continue;
        case '/':
            if (p + 1 < end && p[1] == '/')
            {
                gScan.position += 2;
                while (gScan.position < gScan.length)
                {
                    char d = gScan.buffer[gScan.position];
                    if (d == '\r' || d == '\n' || d == '\0')
                        break;
                    ++gScan.position;
                }
                continue;
            }
            if (p + 1 < end && p[1] == '*')
            {
                gScan.position += 2;
                if (!SkipBlockComment())
                    return kTokenEnd;
                continue;
            }
            break;
        case '"':
        {
            // A NUL, in the text or the one after it, ends the search.
            long lines = 0;
            const char* q = FindQuoteCountingLines(p + 1, &lines);
            if (q < end && *q == '"')
            {
                gScan.line = lines > INT_MAX - gScan.line ? INT_MAX : gScan.line + int(lines);
                size_t length = size_t(q - p - 1);
                return EnclosedValueToken(kTokenString, gScan.position + 1, length);
            }
            break; // never closed: the quote is a character
        }
        case '[':
        {
            const char* q = p + 1;
            if (q < end && IsNameStart((unsigned char)*q))
            {
                ++q;
                while (IsBracketChar((unsigned char)*q)) // the NUL at the end is none
                    ++q;
                if (q < end && *q == ']')
                {
                    size_t length = size_t(q - p - 1);
                    return EnclosedValueToken(kTokenBracket, gScan.position + 1, length);
                }
            }
            break;
        }
        case '}':
            if (gScan.context == kLexTextureBlock || gScan.context == kLexFogBlock || gScan.context == kLexStencilBlock)
                gScan.context = kLexMain;
            break;
        default:
            break;
        }
        ++gScan.position;
        return c;
    }
}
}

void ShaderLexerBeginText(const char* text, size_t length)
{
    ShaderLexerEndText();
    gScan.line = 1;
    gScan.context = kLexMain;
    gScan.position = 0;
    gScan.length = 0;
    gScan.ended = true;
    if (length > size_t(INT_MAX) - 2 || (text == nullptr && length != 0))
    {
        ReportParseError("bad buffer in yy_scan_bytes()");
        return;
    }
    char* buffer = static_cast<char*>(AllocateWithLabel(length + kBufferPadding, 16, kMemShader, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    if (buffer == nullptr)
    {
        ReportParseError("out of dynamic memory in yy_scan_bytes()");
        return;
    }
    if (length)
        std::memcpy(buffer, text, length);
    std::memset(buffer + length, 0, kBufferPadding);
    gScan.buffer = buffer;
    gScan.length = length;
    gScan.ended = false;
}

int ScanToken()
{
    return ScanNext();
}

void ShaderLexerEndText()
{
    if (gScan.buffer)
        ZANTH_FREE(kMemShader, gScan.buffer);
    gScan.buffer = nullptr;
    gScan.length = 0;
    gScan.position = 0;
    gScan.ended = true;
}

int GetShaderLexerLine()
{
    return gScan.line;
}

ShaderLexerContext GetShaderLexerContext()
{
    return gScan.context;
}
