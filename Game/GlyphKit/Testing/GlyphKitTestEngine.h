#pragma once

// For the kit's benchmark and fuzz target: the engine parts the kit's managed classes need, started
// once from a module list, and a small font on a grid atlas.

#include <string>

namespace GlyphKit
{
struct GlyphTextFont;

namespace Testing
{
// The script runtime and the modules up to the kit's (the canvases and the scripts' UI among them);
// false when the runtime did not start.
bool StartGlyphKitEngineOnce();
// 64 glyphs (a-z, A-Z, 0-9, space, point, X among them) of 10 x 12 texels on an 8 x 8 grid of a
// 128 x 128 atlas, at 12 points, loaded. The caller keeps it where the collector sees it.
GlyphTextFont* MakeGridFont();
// The same font's tables written into a font made elsewhere (one with an engine object, to stand as
// a resource), for the given characters: eight to a row of 16 x 16 texels, the atlas as tall as they
// need (128 at least).
void FillGridFont(GlyphTextFont* font, const std::string& codes);
} // namespace Testing
} // namespace GlyphKit
