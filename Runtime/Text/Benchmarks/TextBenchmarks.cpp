// Laying out 2,000 wrapped characters with two colour tags, against a loop that writes four vertices a
// character from an array of the same glyph records; and caching the 95 printable ASCII glyphs at 16
// pixels, against the font library loading and rendering them bare.

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Foundation/Utilities/FoundationModule.h"
#include "Runtime/GfxDevice/GfxDeviceModule.h"
#include "Runtime/Materials/MaterialsModule.h"
#include "Runtime/Meshes/MeshesModule.h"
#include "Runtime/ObjectModel/ObjectModelModule.h"
#include "Runtime/ObjectModel/Testing/EngineTestSetup.h"
#include "Runtime/Player/PlayerModule.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Text/TextModule.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TexturesModule.h"

namespace
{
// A fixed system path, so the glyph benchmarks depend on this font being installed there.
const char* const kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Reads the whole font file in binary mode. A file that does not open gives an empty vector rather
// than an error.
std::vector<char> FontBytes()
{
    std::ifstream file(kDejaVuSans, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The engine and the font are set up once, on the first call, and shared by the benchmarks that
// ask for them. Glyphs cached by one benchmark can therefore still be in the font when the next
// one starts.
Font& BenchmarkFont()
{
    static Font* font = [] {
        static const EngineModule* const kModules[] = {&kFoundationModule, &kObjectModelModule, &kGfxDeviceModule,
                                                       &kTexturesModule,   &kMeshesModule,      &kPlayerModule,
                                                       &kMaterialsModule,  &kTextModule};
        StartEngineForTests(kModules);
        Font* made = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        made->Reset();
        // The dynamic setting must be in place before AwakeFromLoad, which loads the face and
        // builds the texture only for a dynamic font.
        made->SetConvertCase(Font::kDynamicFont);
        made->SetFontSize(16);
        made->SetLineSpacing(19);
        made->SetAscent(15);
        made->GetFontData() = FontBytes();
        // AwakeFromLoad logs an error for a dynamic font with an empty name list, so one name is
        // given.
        made->GetFontNames() = {"Arial"};
        made->SetTexture(NewTexture2DObject());
        // Comes last because it reads what the setters above stored: the font bytes, the names,
        // the size and the texture.
        made->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        return made;
    }();
    return *font;
}

// Builds the same text on each call: a first coloured stretch of words up to at least 1,000
// characters, then a second up to at least 2,040, then the closing tag. With these words the
// stretches end at 1,001 and 2,041 characters, and the closing tag makes 2,049.
std::vector<uint16_t> WrappedText()
{
    std::string text = "<color=#ff8000>";
    const char* words[] = {"maze ", "tile ", "hero ", "coin ", "gem ", "wall "};
    for (int i = 0; text.size() < 1000; ++i)
        text += words[i % 6];
    text += "</color><color=#00ff00ff>";
    // Stepping by five modulo six takes the words in the order 0, 5, 4, 3, 2, 1, so the second
    // stretch differs from the first.
    for (int i = 0; text.size() < 2040; ++i)
        text += words[(i * 5) % 6];
    text += "</color>";
    return std::vector<uint16_t>(text.begin(), text.end());
}

void LayOutWrappedText(benchmark::State& state)
{
    Font& font = BenchmarkFont();
    const std::vector<uint16_t> text = WrappedText();
    TextGenerationSettings settings;
    settings.font = &font;
    settings.wrapWidth = 400;
    // Declared outside the loop, so the passes all write to the same output object.
    TextGeneratorOutput output;
    for (auto _ : state)
    {
        TextMeshGenerator::Generate(text.data(), int(text.size()), settings, output);
        benchmark::DoNotOptimize(output.vertices.data());
    }
    // The count includes the characters of the colour tags, as in the loop benchmark below, so the
    // two rates compare directly.
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(LayOutWrappedText);

// The floor: every character's quad from an array of its glyph record, pens advanced, no tags or wrap.
void WriteFourVerticesACharacter(benchmark::State& state)
{
    Font& font = BenchmarkFont();
    const std::vector<uint16_t> text = WrappedText();
    // Size 0 and the 16 used below both mean the font's own size here, so the records read back
    // are the ones this call fills.
    font.EnsureCharactersCached(text.data(), int(text.size()), 0, 0, {});
    // Indexed directly by character code. The entries below 32 keep their zero defaults.
    std::vector<CharacterInfo> records(128);
    for (int code = 32; code < 128; ++code)
    {
        font.GetCharacterRects(code, 16, 0, records[size_t(code)].vert, records[size_t(code)].uv, records[size_t(code)].flipped);
        records[size_t(code)].width = font.GetCharacterWidth(code, 16, 0);
    }
    std::vector<TextVertex> vertices(text.size() * 4 + 4);
    std::vector<uint16_t> indices(text.size() * 6);
    const ColorRGBA32 color(255, 255, 255, 255);
    for (auto _ : state)
    {
        float x = 0, y = 0;
        for (size_t i = 0; i < text.size(); ++i)
        {
            // The mask keeps the index within the 128 records whatever the character is.
            const CharacterInfo& r = records[text[i] & 127];
            TextVertex* quad = &vertices[i * 4];
            const float x0 = x + r.vert.x, y0 = y - r.vert.y, x1 = x0 + r.vert.width, y1 = y0 - r.vert.height;
            quad[0] = TextVertex{Vector3f(x0, y0, 0), color, Vector2f(r.uv.x, r.uv.y + r.uv.height)};
            quad[1] = TextVertex{Vector3f(x1, y0, 0), color, Vector2f(r.uv.x + r.uv.width, r.uv.y + r.uv.height)};
            quad[2] = TextVertex{Vector3f(x1, y1, 0), color, Vector2f(r.uv.x + r.uv.width, r.uv.y)};
            quad[3] = TextVertex{Vector3f(x0, y1, 0), color, Vector2f(r.uv.x, r.uv.y)};
            // The text's last character, number 2,048, starts at vertex 8,192, so its corners
            // still fit 16-bit indices.
            const uint16_t n = uint16_t(i * 4);
            uint16_t* index = &indices[i * 6];
            index[0] = uint16_t(n + 1), index[1] = uint16_t(n + 2), index[2] = n;
            index[3] = uint16_t(n + 2), index[4] = uint16_t(n + 3), index[5] = n;
            x += r.width;
            // The pen returns to the left edge after whichever character passes 400, with no
            // search for a word boundary.
            if (x > 400)
                x = 0, y += 19;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(WriteFourVerticesACharacter);

// Codes 32 to 126, the space included, which makes 95.
std::vector<uint16_t> PrintableAscii()
{
    std::vector<uint16_t> codes;
    for (uint16_t code = 32; code < 127; ++code)
        codes.push_back(code);
    return codes;
}

void CachePrintableGlyphs(benchmark::State& state)
{
    Font& font = BenchmarkFont();
    const std::vector<uint16_t> codes = PrintableAscii();
    for (auto _ : state)
    {
        // The texture is rebuilt before each pass with the clock stopped, so only the caching call
        // is timed.
        state.PauseTiming();
        font.RebuildDynamicTexture();
        state.ResumeTiming();
        benchmark::DoNotOptimize(font.EnsureCharactersCached(codes.data(), int(codes.size()), 16, 0, {}));
    }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
}
BENCHMARK(CachePrintableGlyphs);

// Library, face and size are prepared before the loop, so the timing covers just loading and
// rendering each glyph.
void LoadAndRenderGlyphsBare(benchmark::State& state)
{
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    // FreeType does not copy a memory face's data, so these bytes have to outlive the face.
    const std::vector<char> bytes = FontBytes();
    FT_Face face = nullptr;
    FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), FT_Long(bytes.size()), 0, &face);
    // The size is in 64ths of a point. At 72 dots per inch a point is one pixel, so 16 * 64 gives
    // 16 pixels.
    FT_Set_Char_Size(face, 0, 16 * 64, 72, 72);
    const std::vector<uint16_t> codes = PrintableAscii();
    for (auto _ : state)
        for (uint16_t code : codes)
        {
            FT_Load_Char(face, code, FT_LOAD_NO_HINTING);
            // Renders into the face's single glyph slot, which the next load overwrites.
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    state.SetItemsProcessed(state.iterations() * int64_t(codes.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(LoadAndRenderGlyphsBare);
} // namespace
