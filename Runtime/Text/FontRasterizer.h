#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Math/Rect.h"

class Font;
struct FontFaceMap;

// Dynamic fonts draw their glyphs through the font library (kept out of this header). The library lives
// from the Font class's registration to its clean-up.

// Starts the library on the engine's allocator ("Could not initialize FreeType" on failure) and makes the
// empty globals (font folders, system font table, fallback names).
void InitializeFontLibrary();
// Releases the library, the conversion bitmap, the system font map and the globals.
void ShutdownFontLibrary();
bool IsFontLibraryInitialized();

FontFaceMap* CreateFontFaceMap();
// Closes every face of the map and frees it; null is ignored.
void DestroyFontFaceMap(FontFaceMap* map);
// Opens the font's embedded file as its own face (also under style 0 when the face is bold or italic),
// and puts the face's family first in the font's names.
void LoadFaceFromFontData(Font& font);

// One rasterised glyph: 8-bit coverage rows (valid until the next call), its metrics and its quad
// relative to the pen (left bearing, top − ascent, width, −rows).
struct RasterizedGlyph
{
    const uint8_t* pixels = nullptr;
    int width = 0;
    int rows = 0;
    int pitch = 0;
    Rectf vert{0, 0, 0, 0};
    float advance = 0;
};
// The glyph of the code at the size (0: the font's) in the style bits, from the first face that has it:
// the font's names and fallback fonts, the platform's fonts, the fixed fallback families, then the
// built-in "Arial.ttf". Null pixels for a blank glyph (metrics kept) or when no face has the code.
const uint8_t* RasterizeGlyph(Font& font, int code, int size, int style, RasterizedGlyph& out);

// The library's load flags for a rendering mode (an unknown mode logs "Unknown font rendering mode.").
int GetFontLoadFlags(int renderingMode);

// Which file and face index the platform's fonts give for a family and style; false when none. Builds the
// system font map on first use.
bool FindSystemFontFace(const std::string& family, int style, std::string& path, int& faceIndex);
// The ascent and line spacing (pixels) of the face in a font file's bytes at a size; false when the bytes
// are no font.
bool MeasureFontFace(const std::vector<char>& bytes, int size, float& ascent, float& lineSpacing);

// Forgets the platform's folders, table, fallback names and the map built from them.
void ResetSystemFontGlobals();
