// The native halves of the UI text generator, font, text mesh and screen-space GUI element calls. They
// stand here until the canvas module that owns them arrives; it may take them over unchanged.

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cstring>
#include <vector>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/TextMesh.h"
#include "ScriptApi/BindingSupport.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextApi.h"
#include "ScriptApi/TextureApi.h"

namespace
{
// The form in which managed objects reach the native functions; each function turns it into the
// type it expects.
typedef ScriptingObjectPtr Ref;

// Raised by Init and lowered by Dispose_cpp; atomic, so that changes made on different threads are
// not lost.
std::atomic<int> s_LiveGenerators{0};

// The native generator behind a managed TextGenerator's m_Ptr.
struct NativeTextGenerator
{
    // Outlives the Populate call that fills it: the getters below read from it until the next
    // Populate or Dispose.
    TextPopulateResult result;
};

// Views the managed object directly as its C++ struct, which works because TextGenerator is a
// plain managed object and not a wrapper around an engine object. A null self raises.
ZanthEngine::TextGenerator& ManagedGenerator(Ref self)
{
    return *reinterpret_cast<ZanthEngine::TextGenerator*>(RaiseIfNull(self));
}

// The common entry to the native state. Before Init or after Dispose m_Ptr is null, and the calls
// that need a result raise here instead of reading freed memory.
TextPopulateResult& ResultOf(Ref self)
{
    void* native = ManagedGenerator(self).m_Ptr;
    if (native == nullptr)
        RaiseNullReferenceException("GetRef");
    return static_cast<NativeTextGenerator*>(native)->result;
}

// ----- TextGenerator ---------------------------------------------------------------------------------

void TextGenerator_Init(Ref self)
{
    ZanthEngine::TextGenerator& generator = ManagedGenerator(self);
    // A repeated Init keeps the existing generator and its result, so nothing leaks and the live
    // count stays right.
    if (generator.m_Ptr != nullptr)
        return;
    generator.m_Ptr = ZANTH_NEW(NativeTextGenerator, kMemFont)();
    ++s_LiveGenerators;
}

void TextGenerator_Dispose_cpp(Ref self)
{
    ZanthEngine::TextGenerator& generator = ManagedGenerator(self);
    auto* native = static_cast<NativeTextGenerator*>(generator.m_Ptr);
    if (native == nullptr)
        return;
    // Cleared first: the finalizer after an explicit Dispose frees nothing more.
    generator.m_Ptr = nullptr;
    // The memory label has to be the one given to ZANTH_NEW in Init.
    ZANTH_DELETE(native, kMemFont);
    --s_LiveGenerators;
}

// Clamps to 0..1 and then truncates: 0.5 gives 127.5 and so 127, while 1 gives exactly 255. The
// clamp must come before the cast, since converting a float outside the byte's range is undefined.
uint8_t ColorByte(float value)
{
    return value < 0 ? 0 : value > 1 ? 255 : uint8_t(value * 255.0f);
}

// Runs one generation and stores its outcome in the native generator. The enums arrive as plain
// integers, so the compiler would not notice two of them swapped; the order must follow the
// managed declaration, with vertical overflow before horizontal.
bool TextGenerator_Populate(Ref self, ScriptingStringPtr text, Ref font, ColorRGBAf& color, int32_t fontSize,
                            float scaleFactor, float lineSpacing, int32_t style, bool richText, bool bestFit,
                            int32_t minSize, int32_t maxSize, int32_t verticalOverflow, int32_t horizontalOverflow,
                            bool updateBounds, int32_t anchor, float extentsX, float extentsY, float pivotX,
                            float pivotY, bool generateOutOfBounds)
{
    // Fetched first, so that a disposed generator raises before any work is done.
    TextPopulateResult& result = ResultOf(self);
    TextPopulateSettings settings;
    settings.font = ScriptingObjectTo<Font>(font);
    settings.color = ColorRGBA32(ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a));
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    settings.richText = richText;
    settings.resizeForBestFit = bestFit;
    settings.resizeMinSize = minSize;
    settings.resizeMaxSize = maxSize;
    // Both wrap enums use 0 for the limiting mode, Truncate or Wrap, and 1 for Overflow, so any
    // non-zero value means overflow.
    settings.verticalOverflow = verticalOverflow != 0;
    settings.horizontalOverflow = horizontalOverflow != 0;
    settings.updateBounds = updateBounds;
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds;
    // Kept in a local so that the pointer from c_str stays valid throughout the generation.
    const EngineString utf8 = Script::ToUTF8(text);
    Populate(utf8.c_str(), settings, result);
    // When bounds were not requested or the generation failed, the extents stay as the generation
    // left them.
    if (updateBounds && result.valid)
    {
        // The extents of what was laid out, so that preferred sizes measure the text itself.
        float minX = FLT_MAX, maxX = -FLT_MAX;
        // Takes the span from the leftmost cursor to the rightmost character end over all lines.
        // Characters at 0 with width 10 and at 10 with width 8 give a width of 18.
        for (const UICharInfo& c : result.characters)
        {
            minX = std::min(minX, c.cursorPos.x);
            maxX = std::max(maxX, c.cursorPos.x + c.charWidth);
        }
        float height = 0;
        for (const UILineInfo& line : result.lines)
            height += float(line.height);
        // With no characters the two limits keep their starting values and maxX lies below minX;
        // the test turns that into 0 instead of a huge negative width.
        result.extentsWidth = maxX >= minX ? maxX - minX : 0.0f;
        result.extentsHeight = height;
    }
    return result.valid;
}

// Only the size carries information; the origin is always 0, 0, wherever the text was laid out.
Rectf TextGenerator_get_rectExtents(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return Rectf(0, 0, result.extentsWidth, result.extentsHeight);
}

// The counts report 0 for a failed generation, whatever the vectors still contain.
int32_t TextGenerator_get_vertexCount(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return result.valid ? int32_t(result.vertices.size()) : 0;
}

int32_t TextGenerator_get_characterCount(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return result.valid ? int32_t(result.characters.size()) : 0;
}

int32_t TextGenerator_get_lineCount(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return result.valid ? int32_t(result.lines.size()) : 0;
}

int32_t TextGenerator_get_fontSizeUsedForBestFit(Ref self)
{
    return ResultOf(self).fontSizeUsedForBestFit;
}

// The managed list gets the n results, in a new item array when its own is shorter.
template<class Managed, class Native>
void FillList(Ref list, const std::vector<Native>& results)
{
    // Only the sizes are checked. The fields must also keep the same order and types on both
    // sides, because the records are copied as raw bytes.
    static_assert(sizeof(Managed) == sizeof(Native), "result records cross byte for byte");
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    auto* target = reinterpret_cast<System::Collections::Generic::List<Managed>*>(list);
    const int32_t n = int32_t(results.size());
    // The array only ever grows. An array of 204 items receiving 100 results is kept, and _size
    // hides the stale items behind them.
    if (target->_items == nullptr || target->_items->get_Length() < n)
        target->_items = Script::NewArray<Managed>(n);
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (n != 0)
        std::memcpy(target->_items->Data(), results.data(), sizeof(Native) * size_t(n));
    target->_size = n;
    // List enumerators compare this number, so a loop still running over the old contents can
    // detect the change.
    ++target->_version;
}

// Returns a new array on each call, so the caller may keep or change it without affecting the
// generator. A failed generation gives an empty array, not null. FillList's size check covers the
// same record pairs.
template<class Managed, class Native>
ScriptingArrayPtr NewResultArray(const TextPopulateResult& result, const std::vector<Native>& results)
{
    const int32_t n = result.valid ? int32_t(results.size()) : 0;
    System::Array* array = Script::NewArray<Managed>(n);
    if (n != 0)
        std::memcpy(array->Data(), results.data(), sizeof(Native) * size_t(n));
    return array;
}

void TextGenerator_GetVerticesInternal(Ref self, Ref list)
{
    // ResultOf runs before FillList starts, so a disposed generator raises ahead of the check for
    // a null list.
    FillList<ZanthEngine::UIVertex>(list, ResultOf(self).vertices);
}

void TextGenerator_GetCharactersInternal(Ref self, Ref list)
{
    FillList<ZanthEngine::UICharInfo>(list, ResultOf(self).characters);
}

void TextGenerator_GetLinesInternal(Ref self, Ref list)
{
    FillList<ZanthEngine::UILineInfo>(list, ResultOf(self).lines);
}

ScriptingArrayPtr TextGenerator_GetVerticesArray(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return NewResultArray<ZanthEngine::UIVertex>(result, result.vertices);
}

ScriptingArrayPtr TextGenerator_GetCharactersArray(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return NewResultArray<ZanthEngine::UICharInfo>(result, result.characters);
}

ScriptingArrayPtr TextGenerator_GetLinesArray(Ref self)
{
    const TextPopulateResult& result = ResultOf(self);
    return NewResultArray<ZanthEngine::UILineInfo>(result, result.lines);
}

// ----- Font, TextMesh --------------------------------------------------------------------------------

Font& FontOf(Ref self)
{
    // Font here is the engine's class; the managed one is ZanthEngine::Font. ThisOrThrow deals
    // with an unusable self, so the callers use the reference without a check.
    return ScriptApiBindings::ThisOrThrow<Font>(self);
}

Ref Font_get_material(Ref self)
{
    return ObjectToScriptingObject(FontOf(self).GetMaterial());
}

bool Font_HasCharacter(Ref self, char16_t c)
{
    // The argument is a single UTF-16 unit, so a character that needs a surrogate pair cannot be
    // asked for in one call.
    return FontOf(self).HasCharacter(int(c));
}

bool Font_get_dynamic(Ref self)
{
    return FontOf(self).IsDynamic();
}

int32_t Font_get_fontSize(Ref self)
{
    return FontOf(self).GetFontSize();
}

void TextMesh_set_fontSize(Ref self, int32_t size)
{
    ScriptApiBindings::ThisOrThrow<TextMesh>(self).SetFontSize(size);
}

float TextMesh_get_characterSize(Ref self)
{
    return ScriptApiBindings::ThisOrThrow<TextMesh>(self).GetCharacterSize();
}

void TextMesh_set_characterSize(Ref self, float size)
{
    ScriptApiBindings::ThisOrThrow<TextMesh>(self).SetCharacterSize(size);
}

// ----- GUI elements ----------------------------------------------------------------------------------

bool GUIElement_HitTest(Ref self, Vector3f& position, Ref cameraRef)
{
    GUIElement& element = ScriptApiBindings::ThisOrThrow<GUIElement>(self);
    // Without a camera the element is tested against the whole window.
    Camera* camera = ScriptingObjectTo<Camera>(cameraRef);
    const Rectf cameraRect = camera != nullptr ? camera->GetCameraRect() : GetRenderManager().GetWindowRect();
    // Only x and y take part in the test; the z of the screen position is ignored.
    return element.HitTest(Vector2f(position.x, position.y), cameraRect);
}

void GUITexture_set_texture(Ref self, Ref texture)
{
    ScriptApiBindings::ThisOrThrow<GUITexture>(self).SetTexture(ScriptingObjectTo<Texture>(texture));
}

void GUIText_set_text(Ref self, ScriptingStringPtr text)
{
    // The converted string is a temporary that lives until the end of this statement, so the
    // pointer is good only during the SetText call.
    ScriptApiBindings::ThisOrThrow<GUIText>(self).SetText(Script::ToUTF8(text).c_str());
}

Ref GUILayer_HitTest(Ref self, Vector3f& position)
{
    GUILayer& layer = ScriptApiBindings::ThisOrThrow<GUILayer>(self);
    // The native element found is handed back as its managed object.
    return ObjectToScriptingObject(layer.HitTest(Vector2f(position.x, position.y)));
}
} // namespace

// Counts generators between Init and Dispose_cpp, including those that scripts have dropped but
// whose finalizer has not run yet.
int GetLiveTextGeneratorCount()
{
    return s_LiveGenerators.load();
}

namespace ZanthEngine
{
// This name has to agree with the namespace and class name given in RegisterTextApi.
ZANTH_MANAGED_CLASS_NAME(TextGenerator, "ZanthEngine.TextGenerator");
// For an instance member the parameter list leaves out self, which the native function still takes
// as its first argument.
ZANTH_NATIVE(TextGenerator, Init, (), &TextGenerator_Init);
ZANTH_NATIVE(TextGenerator, Dispose_cpp, (), &TextGenerator_Dispose_cpp);
// For a static member the generator is an ordinary first parameter and appears in the list. The
// types must match the header's declaration.
ZANTH_STATIC_NATIVE(TextGenerator, INTERNAL_CALL_Populate_Internal_cpp, (TextGenerator*, System::String*, Font*, Color&,
                     int32_t, float, float, FontStyle, bool, bool, int32_t, int32_t, VerticalWrapMode,
                     HorizontalWrapMode, bool, TextAnchor, float, float, float, float, bool), &TextGenerator_Populate);
ZANTH_NATIVE(TextGenerator, get_rectExtents, (), &TextGenerator_get_rectExtents);
ZANTH_NATIVE(TextGenerator, get_vertexCount, (), &TextGenerator_get_vertexCount);
ZANTH_NATIVE(TextGenerator, GetVerticesInternal, (System::Object*), &TextGenerator_GetVerticesInternal);
ZANTH_NATIVE(TextGenerator, GetVerticesArray, (), &TextGenerator_GetVerticesArray);
ZANTH_NATIVE(TextGenerator, get_characterCount, (), &TextGenerator_get_characterCount);
ZANTH_NATIVE(TextGenerator, GetCharactersInternal, (System::Object*), &TextGenerator_GetCharactersInternal);
ZANTH_NATIVE(TextGenerator, GetCharactersArray, (), &TextGenerator_GetCharactersArray);
ZANTH_NATIVE(TextGenerator, get_lineCount, (), &TextGenerator_get_lineCount);
ZANTH_NATIVE(TextGenerator, GetLinesInternal, (System::Object*), &TextGenerator_GetLinesInternal);
ZANTH_NATIVE(TextGenerator, GetLinesArray, (), &TextGenerator_GetLinesArray);
ZANTH_NATIVE(TextGenerator, get_fontSizeUsedForBestFit, (), &TextGenerator_get_fontSizeUsedForBestFit);

ZANTH_MANAGED_CLASS_NAME(Font, "ZanthEngine.Font");
ZANTH_NATIVE(Font, get_material, (), &Font_get_material);
ZANTH_NATIVE(Font, HasCharacter, (char16_t), &Font_HasCharacter);
ZANTH_NATIVE(Font, get_dynamic, (), &Font_get_dynamic);
ZANTH_NATIVE(Font, get_fontSize, (), &Font_get_fontSize);

ZANTH_MANAGED_CLASS_NAME(TextMesh, "ZanthEngine.TextMesh");
ZANTH_NATIVE(TextMesh, set_fontSize, (int32_t), &TextMesh_set_fontSize);
ZANTH_NATIVE(TextMesh, get_characterSize, (), &TextMesh_get_characterSize);
ZANTH_NATIVE(TextMesh, set_characterSize, (float), &TextMesh_set_characterSize);

ZANTH_MANAGED_CLASS_NAME(GUIElement, "ZanthEngine.GUIElement");
// Static as well, with the element passed explicitly; the inline HitTest in the header calls it
// with a null camera.
ZANTH_STATIC_NATIVE(GUIElement, INTERNAL_CALL_HitTest, (GUIElement*, Vector3&, Camera*), &GUIElement_HitTest);

ZANTH_MANAGED_CLASS_NAME(GUITexture, "ZanthEngine.GUITexture");
ZANTH_NATIVE(GUITexture, set_texture, (Texture*), &GUITexture_set_texture);

ZANTH_MANAGED_CLASS_NAME(GUIText, "ZanthEngine.GUIText");
ZANTH_NATIVE(GUIText, set_text, (System::String*), &GUIText_set_text);

ZANTH_MANAGED_CLASS_NAME(GUILayer, "ZanthEngine.GUILayer");
ZANTH_STATIC_NATIVE(GUILayer, INTERNAL_CALL_HitTest, (GUILayer*, Vector3&), &GUILayer_HitTest);
} // namespace ZanthEngine

void RegisterTextInternalCalls()
{
    // One line for each class named above; a class added there needs its line here too. Until its
    // function is registered, calling a native member raises a MissingMethodException.
    Script::RegisterNativeMembers<ZanthEngine::TextGenerator>();
    Script::RegisterNativeMembers<ZanthEngine::Font>();
    Script::RegisterNativeMembers<ZanthEngine::TextMesh>();
    Script::RegisterNativeMembers<ZanthEngine::GUIElement>();
    Script::RegisterNativeMembers<ZanthEngine::GUITexture>();
    Script::RegisterNativeMembers<ZanthEngine::GUIText>();
    Script::RegisterNativeMembers<ZanthEngine::GUILayer>();
}
