/*
 * Picks the look of a GUI style, lays out its text and image, draws them in the visible clip and
 * measures them. DrawGUIStyleForControl derives hover, active and focus from the mouse and the hot
 * and keyboard controls; DrawGUIStyle then picks a state, paints the background and leaves text
 * and image to DrawContent. The measuring functions build their text through the same
 * StyleTextLayout as drawing, so both follow one set of text rules. Drawing sets the clip matrix
 * before it paints and puts the visible clip back after a narrower one.
 */
#include "Runtime/IMGUI/GUIStyleDrawing.h"

#include <algorithm>
#include <cmath>

#include "Runtime/IMGUI/GUIClipDrawing.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Player/InputEvent.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
int gDefaultFont = 0;

Texture2D* Background(const GUIStyleState& state) { return ObjectCast<Texture2D>(InstanceIDToObject(state.background)); }
// A state takes part in the choice through a background that resolves to a texture; a text colour
// alone does not make it count.
bool Counts(const GUIStyleState& state) { return state.background != 0 && Background(state) != nullptr; }
Texture* Image(const GUIContent& content)
{
    return content.image != 0 ? ObjectCast<Texture>(InstanceIDToObject(content.image)) : nullptr;
}

float Snap(float v) { return std::floor(v + 0.5f); }

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b) { return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

Rectf Inset(const Rectf& r, const RectOffset& o)
{
    return Rectf(r.x + float(o.left), r.y + float(o.top), r.width - float(o.left + o.right),
                 r.height - float(o.top + o.bottom));
}

uint8_t ToByte(float v) { return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f)); }

// The colour that measuring uses: the normal state's text colour, so that measuring and drawing a
// control in its normal state share one cache entry.
ColorRGBAf MeasureColor(const GUIStyle& style, const GUIState& gui)
{
    ColorRGBAf color = Multiply(Multiply(style.states[0].textColor, gui.contentColor), gui.color);
    // Must match the dimming in DrawContent, or a disabled control would be measured and drawn
    // under two colour keys.
    if (!gui.enabled)
        color.a *= 0.5f;
    return color;
}

// Fit ratio of an image next to (or above) text.
float ImageScale(float ratioA, float ratioB)
{
    // A ratio is negative when the text is wider than the rectangle: 50 wide with text of 60
    // leaves -10, and the image shrinks to nothing. The cap at 1 keeps small images from being
    // enlarged.
    float scale = std::min(ratioA, ratioB);
    if (scale < 0)
        scale = 0;
    return std::min(scale, 1.0f);
}

TextLayoutGenerator* StyleTextLayout(const GUIStyle& style, const GUIContent& content, const Rectf& contentRect,
                                  const ColorRGBAf& color, bool wrap, int anchor)
{
    if (!content.HasText() || style.imagePosition == kImageOnly)
        return nullptr;
    float wrapWidth = 0;
    if (wrap && style.wordWrap)
    {
        wrapWidth = contentRect.width;
        Texture* image = Image(content);
        if (style.imagePosition == kImageLeft && image != nullptr && image->GetWidth() > 0 && image->GetHeight() > 0)
        {
            const float iw = float(image->GetWidth()), ih = float(image->GetHeight());
            const float scale = ImageScale(contentRect.height / ih, contentRect.width / iw);
            // The text wraps in what the image leaves. Its width is not known yet, so the image is
            // fitted to the whole rectangle: in 200 by 20, a 40 by 40 image scales by 0.5 to 20,
            // and the text wraps at 180.
            wrapWidth -= Snap(iw * scale);
        }
    }
    Font* font = GetGUIStyleCurrentFont(style);
    // The colour is part of the cache key, rounded to bytes so that tiny float differences do not
    // make new layouts.
    const ColorRGBA32 key{ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)};
    return TextLayoutGenerator::Get(content.text, font, anchor, 3, wrapWidth, 16, 1.0f, style.richText != 0, true, key,
                                    style.fontSize, style.fontStyle);
}

Vector2f LayoutSize(const TextLayoutGenerator* layout) { return layout != nullptr ? layout->GetSize() : Vector2f(0, 0); }

// Where image and text go in the content rectangle.
struct ContentPlacement
{
    Rectf image;
    Rectf text;
    float width = 0, height = 0; // of image and text together
};

ContentPlacement PlaceContent(const GUIStyle& style, const Rectf& r, float iw, float ih, float tw, float th)
{
    const int position = style.imagePosition;
    if (iw > 0 && ih > 0)
    {
        float scale = 1;
        if (position == kImageLeft)
            scale = ImageScale(r.height / ih, (r.width - tw) / iw);
        else if (position == kImageAbove)
            scale = ImageScale(r.width / iw, (r.height - th) / ih);
        else if (position == kImageOnly)
            scale = ImageScale(r.width / iw, r.height / ih);
        iw = Snap(iw * scale);
        ih = Snap(ih * scale);
    }
    float cw = 0, ch = 0;
    switch (position)
    {
    case kImageLeft: cw = tw + iw; ch = std::max(ih, th); break;
    case kImageAbove: cw = std::max(iw, tw); ch = ih + th; break;
    case kImageOnly: cw = iw; ch = ih; break;
    default: cw = tw; ch = th; break;
    }
    float h = 0, v = 0;
    // Alignment counts row by row: 5 is column 2 of row 1, so h is 1 and v is 0.5, right and
    // middle. Values outside 0 to 8 fall to the upper left.
    if (style.alignment >= 0 && style.alignment <= 8)
    {
        h = float(style.alignment % 3) * 0.5f;
        v = float(style.alignment / 3) * 0.5f;
    }
    // Content larger than the rectangle leaves a negative remainder and spills according to the
    // alignment: 120 in 100 starts at -10 when centred and at -20 when right-aligned.
    const float x0 = Snap(r.x + (r.width - cw) * h + style.contentOffset.x);
    const float y0 = Snap(r.y + (r.height - ch) * v + style.contentOffset.y);
    ContentPlacement placed;
    placed.width = cw;
    placed.height = ch;
    switch (position)
    {
    case kImageLeft:
        placed.image = Rectf(x0, y0 + (ch - ih) * 0.5f, iw, ih);
        placed.text = iw > 0 ? Rectf(x0 + iw + 1, y0 + (ch - th) * 0.5f, tw, th) : Rectf(x0, y0 + (ch - th) * 0.5f, tw, th);
        break;
    case kImageAbove:
        placed.image = Rectf(Snap(x0 + (cw - iw) * 0.5f), y0, iw, ih);
        placed.text = Rectf(Snap(x0 + (cw - tw) * 0.5f), y0 + ih, tw, th);
        break;
    case kImageOnly:
        placed.image = Rectf(Snap(x0 + (cw - iw) * 0.5f), y0, iw, ih);
        break;
    default:
        placed.text = Rectf(x0, y0, tw, th);
        break;
    }
    return placed;
}

Rectf Intersect(const Rectf& a, const Rectf& b)
{
    const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const float x1 = std::min(a.GetXMax(), b.GetXMax()), y1 = std::min(a.GetYMax(), b.GetYMax());
    // Clamped so that rectangles lying apart give a size of 0, which DrawContent takes as nothing
    // to draw.
    return Rectf(x0, y0, std::max(x1 - x0, 0.0f), std::max(y1 - y0, 0.0f));
}

void DrawContent(const GUIStyle& style, GUIState& gui, const Rectf& drawRect, const GUIContent& content,
                 const GUIStyleState& state)
{
    ColorRGBAf textColor = Multiply(Multiply(state.textColor, gui.contentColor), gui.color);
    ColorRGBAf imageColor = Multiply(gui.contentColor, gui.color);
    if (!gui.enabled)
    {
        textColor.a *= 0.5f;
        imageColor.a *= 0.5f;
    }
    const Rectf contentRect = Inset(drawRect, style.padding);
    TextLayoutGenerator* layout = StyleTextLayout(style, content, contentRect, textColor, true, style.alignment);
    const Vector2f textSize = LayoutSize(layout);
    Texture* image = style.imagePosition != kTextOnly ? Image(content) : nullptr;
    const float iw = image != nullptr ? float(image->GetWidth()) : 0, ih = image != nullptr ? float(image->GetHeight()) : 0;
    const ContentPlacement placed = PlaceContent(style, contentRect, iw, ih, textSize.x, textSize.y);

    const Rectf& visible = gui.clip.GetVisibleRect();
    const bool overflows = placed.width > contentRect.width || placed.height > contentRect.height;
    bool clipped = false;
    if (style.textClipping != 0 && overflows)
    {
        // The content itself moves with contentOffset but not with clipOffset, so clipOffset
        // shifts the cut-out against the text.
        const Rectf area(contentRect.x + style.clipOffset.x + style.contentOffset.x,
                         contentRect.y + style.clipOffset.y + style.contentOffset.y, contentRect.width, contentRect.height);
        const Rectf clip = Intersect(area, visible);
        if (clip.width <= 0 || clip.height <= 0)
            return;
        SetClipTextureMatrix(clip);
        clipped = true;
    }
    else
        SetClipTextureMatrix(visible);
    if (layout != nullptr && placed.text.width > 0)
        DrawTextClip(layout, GetGUIStyleCurrentFont(style), placed.text);
    if (image != nullptr && placed.image.width > 0)
        DrawGUITextureClip(placed.image, image, 0, 0, 0, 0, imageColor);
    // Later drawing would otherwise be cut to the content area of this control.
    if (clipped)
        SetClipTextureMatrix(visible);
}
} // namespace

GUIStyle* GetNativeGUIStyle(ScriptingObjectPtr managedStyle)
{
    if (managedStyle == nullptr)
        return nullptr;
    // The native pointer is read one pointer size into the managed object. The managed class has
    // to keep that field there, or other data would be taken for a style.
    return *reinterpret_cast<GUIStyle**>(reinterpret_cast<char*>(managedStyle) + sizeof(void*));
}

// Later tests override earlier ones: hover, then focus, then active, which also needs hover. A
// focused control without a focused background takes the hover look even when the mouse is
// elsewhere. With on set, the states four places further on are used, and if none of them has a
// background, the answer is the plain normal state.
const GUIStyleState& GetGUIStyleState(const GUIStyle& style, const GUIState& gui, bool hover, bool active, bool on,
                                      bool focus)
{
    const int base = on ? 4 : 0;
    const GUIStyleState& normal = style.states[base + 0];
    const GUIStyleState& hoverState = style.states[base + 1];
    const GUIStyleState& activeState = style.states[base + 2];
    const GUIStyleState& focused = style.states[base + 3];
    const GUIStyleState* chosen = nullptr;
    if (hover && Counts(hoverState))
        chosen = &hoverState;
    if (focus)
        chosen = Counts(focused) ? &focused : Counts(hoverState) ? &hoverState : nullptr;
    if (active && hover && Counts(activeState))
        chosen = &activeState;
    if (!on)
    {
        if (!gui.enabled)
            chosen = &normal;
        return chosen != nullptr && Counts(*chosen) ? *chosen : normal;
    }
    if (chosen != nullptr && Counts(*chosen) && gui.enabled)
        return *chosen;
    return Counts(normal) ? normal : style.states[0];
}

void DrawGUIStyle(const GUIStyle& style, GUIState& gui, const Rectf& position, const GUIContent& content, bool hover,
                  bool active, bool on, bool focus)
{
    const float width = style.fixedWidth != 0 ? style.fixedWidth : position.width;
    const float height = style.fixedHeight != 0 ? style.fixedHeight : position.height;
    // Edges are snapped rather than the size, so neighbours that share an edge meet without a gap:
    // x 10.4 and width 20.3 give edges 10 and 31, a width of 21, and a control placed at 30.7
    // starts at 31 as well.
    const float x0 = Snap(position.x), x1 = Snap(position.x + width);
    const float y0 = Snap(position.y), y1 = Snap(position.y + height);
    const Rectf drawRect(x0, y0, x1 - x0, y1 - y0);
    const Rectf& visible = gui.clip.GetVisibleRect();
    // Wholly above or below the visible clip: no device work at all.
    if (y1 < visible.y || y0 > visible.GetYMax())
        return;
    const GUIStyleState& state = GetGUIStyleState(style, gui, hover && gui.controlState->hoverAllowed, active, on, focus);

    SetClipTextureMatrix(visible);
    if (Texture2D* background = Background(state))
    {
        ColorRGBAf color = Multiply(gui.color, gui.backgroundColor);
        if (!gui.enabled)
            color.a *= 0.5f;
        const RectOffset& o = style.overflow;
        const Rectf grown(drawRect.x - float(o.left), drawRect.y - float(o.top), drawRect.width + float(o.left + o.right),
                          drawRect.height + float(o.top + o.bottom));
        DrawGUITextureClip(grown, background, style.border.left, style.border.right, style.border.top,
                           style.border.bottom, color);
    }
    DrawContent(style, gui, drawRect, content, state);
}

void DrawGUIStyleForControl(const GUIStyle& style, GUIState& gui, const Rectf& position, const GUIContent& content,
                            int controlID, bool on)
{
    const InputEvent& event = gui.GetEvent();
    const int hot = gui.controlState->hotControl;
    const bool inside = position.Contains(event.mousePosition[0], event.mousePosition[1]);
    bool hover = false;
    if (inside && gui.clip.IsMouseInClip())
    {
        // Set for a control under the mouse even while another one is hot; DoGUIEvent copies it
        // into the manager's mouse-used flag when the passes are done.
        gui.mouseUsed = 1;
        // While one control is hot the others get no hover: with hot 5, control 6 under the mouse
        // has hover false.
        hover = hot == controlID || hot == 0;
    }
    const bool active = controlID == hot && inside && gui.enabled;
    const bool focus = controlID == gui.keyboardControl && gui.enabled && gui.showKeyboardControl;
    DrawGUIStyle(style, gui, position, content, hover, active, on, focus);
}

// The natural size, with text unwrapped and the image unscaled. Text of 60 by 16 with a 32 by 32
// image at its left and padding 4 on each side gives 60 + 32 + 8 = 100 by 32 + 8 = 40. A fixed
// dimension replaces the padded one and gets no padding added.
Vector2f CalcGUIStyleSize(const GUIStyle& style, const GUIState& gui, const GUIContent& content)
{
    if (style.fixedWidth != 0 && style.fixedHeight != 0)
        return Vector2f(style.fixedWidth, style.fixedHeight);
    const Vector2f text = LayoutSize(StyleTextLayout(style, content, Rectf(), MeasureColor(style, gui), false, style.alignment));
    Texture* image = style.imagePosition != kTextOnly ? Image(content) : nullptr;
    const float iw = image != nullptr ? float(image->GetWidth()) : 0, ih = image != nullptr ? float(image->GetHeight()) : 0;
    float width = 0, height = 0;
    switch (style.imagePosition)
    {
    case kImageLeft: width = text.x + iw; height = std::max(text.y, ih); break;
    case kImageAbove: width = std::max(text.x, iw); height = text.y + ih; break;
    case kImageOnly: width = iw; height = ih; break;
    default: width = text.x; height = text.y; break;
    }
    // Empty content still gets one line of height, so that an empty text control does not collapse
    // to its padding.
    if (style.imagePosition != kImageOnly && content.image == 0 && !content.HasText())
        height = GetGUIStyleLineHeight(style);
    return Vector2f(style.fixedWidth != 0 ? style.fixedWidth : width + float(style.padding.left + style.padding.right),
                    style.fixedHeight != 0 ? style.fixedHeight : height + float(style.padding.top + style.padding.bottom));
}

float CalcGUIStyleHeight(const GUIStyle& style, const GUIState& gui, const GUIContent& content, float width)
{
    if (style.fixedHeight != 0)
        return style.fixedHeight;
    // The 1000 is not part of the result. It is merely roomy, so that normally the width governs
    // the image scale StyleTextLayout uses for the wrap width.
    const Rectf area = Inset(Rectf(0, 0, width, 1000), style.padding);
    const float th = LayoutSize(StyleTextLayout(style, content, area, MeasureColor(style, gui), true, style.alignment)).y;
    Texture* image = Image(content);
    const float ih = image != nullptr ? float(image->GetHeight()) : 0;
    float height = 0;
    switch (style.imagePosition)
    {
    case kImageLeft: height = std::max(th, ih); break;
    case kImageAbove: height = th + ih; break;
    case kImageOnly: height = ih; break;
    default: height = th; break;
    }
    return height + float(style.padding.top + style.padding.bottom);
}

void CalcGUIStyleMinMaxWidth(const GUIStyle& style, const GUIState& gui, const GUIContent& content, float& minWidth,
                             float& maxWidth)
{
    (void)gui;
    if (style.fixedWidth != 0)
    {
        minWidth = maxWidth = style.fixedWidth;
        return;
    }
    // A plain white non-wrapping layout; the default size and style unless the style has its own font.
    GUIStyle measured = style;
    if (style.font == 0)
    {
        measured.fontSize = 0;
        measured.fontStyle = 0;
    }
    const Vector2f text = LayoutSize(StyleTextLayout(measured, content, Rectf(), ColorRGBAf(1, 1, 1, 1), false, style.alignment));
    maxWidth = text.x;
    // Wrapping text may shrink to 32, but shorter text is not widened: 140 gives a range of 32 to
    // 140, and 20 gives 20 to 20.
    minWidth = style.wordWrap && maxWidth >= 32 ? 32 : maxWidth;
    // Beside the text the image adds to both limits; above it, it raises them to at least its own
    // width. Text of 32 to 140 with an image of 20 at its left and padding of 8 in total gives 60
    // to 168.
    if (Texture* image = Image(content))
    {
        const float iw = float(image->GetWidth());
        switch (style.imagePosition)
        {
        case kImageOnly: minWidth = maxWidth = iw; break;
        case kImageAbove: minWidth = std::max(minWidth, iw); maxWidth = std::max(maxWidth, iw); break;
        case kImageLeft: minWidth += iw; maxWidth += iw; break;
        default: break;
        }
    }
    const float padding = float(style.padding.left + style.padding.right);
    minWidth += padding;
    maxWidth += padding;
}

Vector2f GetGUIStyleCursorPixelPosition(const GUIStyle& style, const GUIState& gui, const Rectf& position,
                                        const GUIContent& content, int index)
{
    // Inset, wrapping and alignment follow DrawContent; otherwise lines could break elsewhere than
    // in the drawn text and the index would land in the wrong place.
    const Rectf area = Inset(position, style.padding);
    const TextLayoutGenerator* layout = StyleTextLayout(style, content, area, MeasureColor(style, gui), true, style.alignment);
    const Vector2f cursor = layout != nullptr ? layout->GetCursorPosition(area, index) : Vector2f(0, 0);
    return Vector2f(cursor.x + style.contentOffset.x + style.clipOffset.x, cursor.y + style.contentOffset.y + style.clipOffset.y);
}

float GetGUIStyleLineHeight(const GUIStyle& style)
{
    Font* font = GetGUIStyleCurrentFont(style);
    return font != nullptr ? font->GetLineSpacing(style.fontSize) : 0.0f;
}

// Tries the style's own font, then the one set by SetGUIStyleDefaultFont, then the built-in one;
// an id that does not resolve to a font falls through to the next. Null remains possible, and
// GetGUIStyleLineHeight answers it with 0.
Font* GetGUIStyleCurrentFont(const GUIStyle& style)
{
    if (Font* own = style.font != 0 ? ObjectCast<Font>(InstanceIDToObject(style.font)) : nullptr)
        return own;
    if (Font* chosen = gDefaultFont != 0 ? ObjectCast<Font>(InstanceIDToObject(gDefaultFont)) : nullptr)
        return chosen;
    Font* builtin = GetBuiltinFont();
    // Static because text layout comes through here again and again; the message is logged once
    // per process.
    static bool reported = false;
    if (builtin == nullptr && !reported)
    {
        reported = true;
        LogMessage("Couldn't load default font or font material!", 0, __FILE__, __LINE__, kLogModeLog);
    }
    return builtin;
}

// Stored as an id and looked up at each use; 0 goes back to the built-in font.
void SetGUIStyleDefaultFont(int fontInstanceID) { gDefaultFont = fontInstanceID; }
