/*
 * Implements the text form, resetting and sizing rules of the layout records. A GT_TextInfo is
 * built with its line, page and mesh slots in place, and Clear resets its records between uses
 * without shrinking those arrays.
 */
#include "Game/GlyphKit/TextRecords.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace GlyphKit
{
namespace
{
// "Min (x, y)   Max (x, y)" with two decimals, in the invariant culture.
std::string ExtentsText(Vector2 min, Vector2 max)
{
    // snprintf cuts the text to 159 characters and still terminates it; a float near its maximum
    // prints 39 digits before the point.
    char text[160];
    snprintf(text, sizeof(text), "Min (%.2f, %.2f)   Max (%.2f, %.2f)", double(min.x), double(min.y), double(max.x),
             double(max.y));
    return text;
}
} // namespace

std::string Extents::ToString() const
{
    return ExtentsText(min, max);
}

std::string Mesh_Extents::ToString() const
{
    return ExtentsText(min, max);
}

Extents EmptyExtents()
{
    const float inf = std::numeric_limits<float>::infinity();
    // Inverted bounds let min/max growth start without a special case: a first point (3, 5)
    // becomes both corners.
    return Extents(Vector2(inf, inf), Vector2(-inf, -inf));
}

std::u16string GT_WordInfo::GetWord(const std::vector<GT_CharacterInfo>& charInfo) const
{
    std::u16string word;
    for (int32_t i = firstCharacterIndex; i <= lastCharacterIndex && i < int32_t(charInfo.size()); ++i)
        word.push_back(charInfo[size_t(i)].character);
    return word;
}

GT_TextInfo::GT_TextInfo()
{
    wordInfo.reserve(32);
    lineInfo.resize(16);
    pageInfo.resize(16);
    meshInfo.meshArrays.resize(17);
}

void GT_TextInfo::Clear()
{
    characterCount = spriteCount = spaceCount = wordCount = lineCount = pageCount = 0;
    std::fill(characterInfo.begin(), characterInfo.end(), GT_CharacterInfo());
    for (GT_LineInfo& l : lineInfo)
        l = GT_LineInfo();
    for (GT_PageInfo& p : pageInfo)
        p = GT_PageInfo();
    wordInfo.clear();
}

int32_t NextPowerOfTwo(int32_t value)
{
    int32_t power = 1;
    // The cap at 1 << 30 keeps the shift from overflowing int32_t, so larger requests still return
    // 1 << 30.
    while (power < value && power < (1 << 30))
        power <<= 1;
    return power;
}

int32_t GrownCapacity(int32_t need)
{
    // A need of 1000 gives 1024, and 1025 gives 1281.
    return need > 1024 ? need + 256 : NextPowerOfTwo(need);
}
} // namespace GlyphKit
