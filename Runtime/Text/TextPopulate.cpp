// The UI text generator's layout: the text placed in its extents by the anchor and pivot, at the largest
// size that fits when best fit is on.

#include <algorithm>
#include <cmath>

#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
constexpr float kUnlimited = 3.4028235e38f;

// Rounded within int (NaN makes 0).
int RoundToInt(float v)
{
    // Halves go up: 2.5 makes 3 and -2.5 makes -2.
    const float rounded = std::floor(v + 0.5f);
    // NaN is the one value unequal to itself. The clamp to 2^30 either way keeps the cast defined
    // for huge scales.
    return rounded == rounded ? int(std::clamp(rounded, -1073741824.0f, 1073741824.0f)) : 0;
}

// Generates at the largest size within the bounds that fits (a halving search; the last size that
// fitted wins) and returns it; the output is that size's.
int GenerateBestFit(int size, int minSize, int maxSize, const auto& run)
{
    // Example with bounds 10 to 40, start 20 and a text that fits up to 25: 20 fits, 30 fails, 25
    // fits, 27 fails, 26 fails, which leaves low and high both at 25.
    int low = minSize, high = std::max(minSize, maxSize), lastFit = -1;
    for (;;)
    {
        if (run(size))
        {
            low = size;
            lastFit = size;
        }
        else
            high = size - 1;
        if (low > high)
            low = high = minSize;
        if (low == high)
            break;
        // The half is rounded up so that the probe lies above low. With 25 and 26 left, rounding
        // down would try 25 again and never end.
        size = low + int(std::ceil(float(high - low) / 2.0f));
    }
    size = lastFit != -1 ? lastFit : size;
    // The last probe may have been a size that failed (26 in the example), so the output is
    // generated once more for the size returned.
    run(size);
    return size;
}

// The generated vertices and cursors moved by (dx, dy) with y turned upward, into the result.
void CopyPlaced(const TextGeneratorOutput& output, float dx, float dy, TextPopulateResult& result)
{
    const UIVertex defaultVertex{Vector3f(0, 0, 0), Vector3f(0, 0, -1), ColorRGBA32(255, 255, 255, 255), Vector2f(0, 0),
                                 Vector2f(0, 0), Vector4f(1, 0, 0, -1)};
    // Vertices that no index list names keep these defaults. For the others only position, colour
    // and the first texture coordinate are replaced below.
    result.vertices.assign(output.vertices.size(), defaultVertex);
    for (const auto& list : output.indices)
        for (size_t i = 0; i < list.size(); i += 6)
        {
            // The third of a glyph's six indices is taken as the first of its four consecutive
            // vertices, so the generator's index order matters here.
            const size_t first = list[i + 2];
            for (size_t v = first; v < first + 4; ++v)
            {
                const TextVertex& source = output.vertices[v];
                UIVertex& target = result.vertices[v];
                target.position = Vector3f(source.position.x + dx, -(source.position.y + dy), 0);
                target.color = source.color;
                target.uv0 = source.uv;
            }
        }
    result.vertexCount = int(result.vertices.size());
    result.characters.resize(output.cursorPositions.size());
    // Relies on one advance for each cursor position.
    for (size_t i = 0; i < output.cursorPositions.size(); ++i)
        result.characters[i] = UICharInfo{Vector2f(output.cursorPositions[i].x + dx, -(output.cursorPositions[i].y + dy)),
                                          output.advances[i]};
    for (const TextLineInfo& line : output.lines)
        result.lines.push_back(UILineInfo{line.startIndex, int(line.height)});
}
} // namespace

bool Populate(const char* utf8Text, const TextPopulateSettings& in, TextPopulateResult& result)
{
    result.vertices.clear();
    result.characters.clear();
    result.lines.clear();
    Font* font = in.font != nullptr ? in.font : GetBuiltinFont();
    result.valid = font != nullptr;
    if (font == nullptr)
        return false;

    // Zero, negative and NaN factors all count as 1.
    const float scale = in.scaleFactor > 0 ? in.scaleFactor : 1.0f;
    // The small addition absorbs rounding for text that just fits. It also keeps zero extents
    // above 0, which the generator would take as no limit.
    const float extentsX = in.extents.x * scale + 0.0001f, extentsY = in.extents.y * scale + 0.0001f;
    result.extentsWidth = extentsX;
    result.extentsHeight = extentsY;
    // The second modulo brings a negative anchor into 0..2: -1 gives column 2. Anchor 5 gives
    // column 2 and row 1, the middle right.
    const int column = ((in.anchor % 3) + 3) % 3;
    int row = std::clamp(in.anchor / 3, 0, 2);

    TextGenerationSettings settings;
    settings.font = font;
    settings.fontStyle = font->IsDynamic() ? in.fontStyle : 0;
    settings.alignment = column;
    settings.wrapWidth = in.horizontalOverflow ? kUnlimited : extentsX;
    settings.availableHeight = in.verticalOverflow ? kUnlimited : extentsY;
    settings.verticalOverflow = in.verticalOverflow;
    settings.richText = in.richText;
    settings.lineSpacing = in.lineSpacing;
    settings.color = in.color;
    settings.sizeScale = scale;

    const UTF16String text(utf8Text);
    const int fontSize = font->IsDynamic() ? in.fontSize : 0;
    const int minSize = RoundToInt(scale * float(in.resizeMinSize));
    // The upper bound is never below the lower one, even when the settings have them swapped.
    const int maxSize = RoundToInt(scale * float(std::max(in.resizeMinSize, in.resizeMaxSize)));
    int size = RoundToInt(scale * float(fontSize != 0 ? fontSize : font->GetFontSize()));
    const bool bestFit = in.resizeForBestFit && font->IsDynamic();
    // The search needs a start within its bounds, since it narrows them from the first size tried.
    if (bestFit)
        size = std::clamp(size, minSize, std::max(minSize, maxSize));

    TextGeneratorOutput output;
    // A static font has its one size: asking for another would be refused glyph by glyph.
    auto run = [&](int runSize) {
        settings.fontSize = font->IsDynamic() ? runSize : 0;
        TextMeshGenerator::Generate(text.data, text.length, settings, output);
        return output.fits;
    };
    if (!bestFit)
        run(size);
    else
        size = GenerateBestFit(size, minSize, maxSize, run);
    result.fontSizeUsedForBestFit = size;

    // A first line taller than the extents is pinned to the top edge, whatever the anchor's row.
    if (!in.verticalOverflow && !output.lines.empty() && output.lines[0].height > extentsY)
        row = 0;
    // Lines run around x = 0 by their alignment, so the origin goes to the left edge, the middle
    // or the right edge. The middle is rounded to a whole unit: a width of 101 gives 51.
    const float x = column == 0 ? 0.0f : column == 1 ? float(RoundToInt(extentsX / 2)) : extentsX;
    const float freeHeight = extentsY - output.height;
    const float y = row == 0 ? 0.0f : row == 1 ? float(RoundToInt(freeHeight / 2)) : freeHeight;
    // Makes positions relative to the pivot, which counts from the bottom while the layout counts
    // from the top. With extents of 200 x 100, an upper left anchor and a central pivot, the shift
    // is about (-100, -50), and the layout's origin ends up at (-100, 50) once y is turned.
    const float dx = x - extentsX * in.pivot.x, dy = y - extentsY * (1.0f - in.pivot.y);

    CopyPlaced(output, dx, dy, result);
    return true;
}
