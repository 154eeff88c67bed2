#pragma once

// The default skin's twenty styles over the built-in GameSkin pictures: the data builder writes a skin
// filled by this, and tests fill one with pictures of their own.

#include <cstdint>
#include <functional>

namespace ZanthEngine
{
struct Font;
struct GUISkin;

// picture gives the instance id of the Texture2D of a built-in picture name ("GameSkin/button.png"),
// 0 for none. The font is the skin's (the built-in "Arial.ttf").
void FillGameSkin(GUISkin* skin, const std::function<int32_t(const char*)>& picture, Font* font);
} // namespace ZanthEngine
