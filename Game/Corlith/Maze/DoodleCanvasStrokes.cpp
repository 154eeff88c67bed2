// The drawing dialog's canvas paints with the item drawings' strokes, straight into the texture its
// image shows.

#include "Game/Corlith/Maze/Doodle.h"
#include "Game/Corlith/Services/Dialogs.h"
#include "ScriptApi/Colors.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/RawImage.h"
#include "ScriptApi/UIApi.h"

namespace Corlith
{
namespace ZE = ZanthEngine;

namespace
{
// Lives for a single touch event. The constructor loads the canvas's size and pen position into
// the inherited fields, the inherited stroke code runs on them, and the destructor stores the pen
// position. The inherited `texture` is not set here, so both overrides are needed: the base
// versions would go through a null pointer.
class CanvasStrokes : public DoodleStrokes
{
public:
    CanvasStrokes(DoodleCanvas& canvas, ZE::Texture2D& target) : m_canvas(canvas), m_target(target)
    {
        width = canvas.width;
        height = canvas.height;
        currentX = canvas.currentX;
        currentY = canvas.currentY;
    }
    // Without this the pen position would be lost with the object, and the next event would start
    // its line from an old point.
    ~CanvasStrokes() override
    {
        m_canvas.currentX = currentX;
        m_canvas.currentY = currentY;
    }

protected:
    void PaintPixel(int32_t x, int32_t y, const ColorRGBAf& ink) override { m_target.SetPixel(x, y, ZE::Color(ink.r, ink.g, ink.b, ink.a)); }
    void ApplyPixels() override { m_target.Apply(); }

private:
    // Neither is owned; the object must not outlive the call that made it.
    DoodleCanvas& m_canvas;
    ZE::Texture2D& m_target;
};

// The screen point in the canvas rectangle's own coordinates (origin at its centre), and its size.
bool LocalPoint(DoodleCanvas& canvas, ZE::Vector2 screen, Vector2f& local, Vector2f& size)
{
    // On this path `local` and `size` are left untouched, so callers must check the result first.
    if (canvas.image == nullptr)
        return false;
    ZE::RectTransform* rect = canvas.image->get_rectTransform();
    ZE::Vector2 point;
    ZE::RectTransformUtility::ScreenPointToLocalPointInRectangle(rect, screen, nullptr, point);
    const ZE::Vector2 delta = rect->get_sizeDelta();
    local = Vector2f(point.x, point.y);
    size = Vector2f(delta.x, delta.y);
    // A rectangle without area has no pixel to map to, so the touch is dropped.
    return size.x > 0 && size.y > 0;
}
} // namespace

void DoodleCanvas::TouchDown(ZE::Vector2 position)
{
    Vector2f local, size;
    ZE::Texture2D* texture = Texture();
    if (texture == nullptr || !LocalPoint(*this, position, local, size))
        return;
    // The temporary is destroyed at the end of this statement, so the canvas has its new pen
    // position before the method returns.
    CanvasStrokes(*this, *texture).TouchDown(local, size);
}

// The second argument is ignored: a line begins at the stored currentX and currentY.
void DoodleCanvas::Drag(ZE::Vector2 absolute, ZE::Vector2)
{
    Vector2f local, size;
    ZE::Texture2D* texture = Texture();
    if (texture == nullptr || !LocalPoint(*this, absolute, local, size))
        return;
    CanvasStrokes(*this, *texture).Drag(local, size);
}
} // namespace Corlith
