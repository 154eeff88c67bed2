#pragma once

// RawImage (ZanthEngine.UI): a whole texture, or a rectangle of it, as one quad over the element's rect.

#include "ScriptApi/Geometry.h"
#include "ScriptApi/UI/Mask.h"

namespace ZanthEngine::UI
{
struct RawImage : MaskableGraphic
{
    Texture* m_Texture;
    Rect m_UVRect;

    void Ctor();
    Texture* get_texture() { return m_Texture; }
    void set_texture(Texture* value);
    Rect get_uvRect() { return m_UVRect; }
    void set_uvRect(Rect value);
    Texture* get_mainTexture();
    void SetNativeSize();
    void OnFillVBO(VertexList* vbo);
};

void RegisterRawImage(Script::Image* image);
} // namespace ZanthEngine::UI
