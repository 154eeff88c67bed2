#pragma once

// The GUI clips by texture: every GUI draw multiplies its alpha by a 16 x 16 clip texture whose border
// is transparent, sampled through a matrix that maps the visible clip rectangle onto the texture's opaque
// interior. Here: that texture and matrix, the two clip materials (textured quads and text), the
// nine-sliced texture and text draws, and the default skin. Created lazily, kept until clean-up.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingTypes.h"

class Font;
class Material;
class Shader;
class Texture;
class Texture2D;
class TextLayoutGenerator;

// The matrix that maps the rectangle (x, y, w, h) onto u, v in 0.0625 .. 0.9375; infinite scales for a
// rectangle without width or height.
Matrix4x4f ComputeClipTextureMatrix(const Rectf& rect);
// Remembers the rectangle as the current clip and writes its matrix ("_GUIClipTextureMatrix").
void SetClipTextureMatrix(const Rectf& rect);
const Rectf& GetCurrentClipRect();

Texture2D* GetGUIClipTexture();
// The clip materials of "Internal-GUITextureClip.shader" and "Internal-GUITextureClipText.shader"
// (null when the built-in shader is missing).
Material* GetGUIClipMaterial();
Material* GetGUIClipTextMaterial();
// Shaders to use in place of the built-in ones, where no built-in resources file exists (tests); null
// goes back to the built-in ones. Drops the materials made so far.
void SetGUIClipShaders(Shader* clip, Shader* text);

// A texture nine-sliced by the borders (pixels), tinted, in the current GUI coordinates; nothing inside
// an empty clip.
void DrawGUITextureClip(const Rectf& rect, Texture* texture, int left, int right, int top, int bottom,
                        const ColorRGBAf& color);
// A cached text layout placed in the rectangle; nothing inside an empty clip.
void DrawTextClip(TextLayoutGenerator* layout, Font* font, const Rectf& rect);

// The managed GUISkin of the built-in "GameSkin/GameSkin.guiskin" (reloaded when unloaded), null when
// missing; only slot 0 is ever filled.
ScriptingObjectPtr GetDefaultSkin(int index);
// Puts a skin object (a script object holding a GUISkin) in slot 0 until it is unloaded; for a GUI without
// the built-in resources.
void SetDefaultSkinObject(int32_t skinInstanceID);

// Frees the clip texture and materials.
void CleanupGUIClipResources();
