// The native halves of the canvas module's script calls. `this` converts with the raising conversions;
// optional engine objects (cameras, materials, textures) with the plain ones.

#include "Runtime/UI/UIBindings.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/List.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/GUILayer/GUITexture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptBehaviours/CommonScriptingClasses.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/RectTransform.h"

namespace
{
typedef ScriptingObjectPtr Ref;
typedef System::Collections::Generic::List<UIVertex> VertexList;

Canvas& CanvasOf(Ref self) { return *ScriptingObjectToOrThrow<Canvas>(self); }
RectTransform& RectOf(Ref self) { return *ScriptingObjectToOrThrow<RectTransform>(self); }
CanvasGroup& GroupOf(Ref self) { return *ScriptingObjectToOrThrow<CanvasGroup>(self); }
CanvasRenderer& RendererOf(Ref self) { return *ScriptingObjectToOrThrow<CanvasRenderer>(self); }

// ----- Canvas -----

int32_t Canvas_get_renderMode(Ref self) { return CanvasOf(self).GetRenderMode(); }
bool Canvas_get_isRootCanvas(Ref self) { return CanvasOf(self).IsRootCanvas(); }
Ref Canvas_get_worldCamera(Ref self) { return ObjectToScriptingObject(CanvasOf(self).GetRootCanvas().GetCamera()); }
float Canvas_get_scaleFactor(Ref self) { return CanvasOf(self).GetScaleFactor(); }
void Canvas_set_scaleFactor(Ref self, float value) { CanvasOf(self).SetScaleFactor(value); }
float Canvas_get_referencePixelsPerUnit(Ref self) { return CanvasOf(self).GetReferencePixelsPerUnit(); }
void Canvas_set_referencePixelsPerUnit(Ref self, float value) { CanvasOf(self).SetReferencePixelsPerUnit(value); }
bool Canvas_get_pixelPerfect(Ref self) { return CanvasOf(self).GetPixelPerfect(); }
int32_t Canvas_get_renderOrder(Ref self) { return CanvasOf(self).GetRenderOrder(); }
int32_t Canvas_get_sortingOrder(Ref self) { return int32_t(int16_t(CanvasOf(self).GetSortingOrder())); }
int32_t Canvas_get_cachedSortingLayerValue(Ref self) { return int32_t(int16_t(CanvasOf(self).GetCachedSortingLayerValue())); }
Ref Canvas_GetDefaultCanvasMaterial() { return ObjectToScriptingObject(GetDefaultCanvasMaterial()); }
Ref Canvas_GetDefaultCanvasTextMaterial() { return ObjectToScriptingObject(GetDefaultCanvasTextMaterial()); }

// ----- RectTransform -----

void RectTransform_get_rect(Ref self, Rectf& value) { value = RectOf(self).GetRect(); }
void RectTransform_get_anchorMin(Ref self, Vector2f& value) { value = RectOf(self).GetAnchorMin(); }
void RectTransform_set_anchorMin(Ref self, Vector2f& value) { RectOf(self).SetAnchorMin(value); }
void RectTransform_get_anchorMax(Ref self, Vector2f& value) { value = RectOf(self).GetAnchorMax(); }
void RectTransform_set_anchorMax(Ref self, Vector2f& value) { RectOf(self).SetAnchorMax(value); }
void RectTransform_get_anchoredPosition(Ref self, Vector2f& value) { value = RectOf(self).GetAnchoredPosition(); }
void RectTransform_set_anchoredPosition(Ref self, Vector2f& value) { RectOf(self).SetAnchoredPosition(value); }
void RectTransform_get_sizeDelta(Ref self, Vector2f& value) { value = RectOf(self).GetSizeDelta(); }
void RectTransform_set_sizeDelta(Ref self, Vector2f& value) { RectOf(self).SetSizeDelta(value); }
void RectTransform_get_pivot(Ref self, Vector2f& value) { value = RectOf(self).GetPivot(); }
void RectTransform_set_pivot(Ref self, Vector2f& value) { RectOf(self).SetPivot(value); }

// ----- RectTransformUtility -----

bool Utility_RectangleContainsScreenPoint(Ref rect, Vector2f& screenPoint, Ref camera)
{
    return RectTransformUtility::RectangleContainsScreenPoint(screenPoint, ScriptingObjectTo<RectTransform>(rect),
                                                              ScriptingObjectTo<Camera>(camera));
}

void Utility_PixelAdjustPoint(Vector2f& point, Ref elementTransform, Ref canvas, Vector2f& output)
{
    output = RectTransformUtility::PixelAdjustPoint(point, ScriptingObjectToTransform(elementTransform),
                                                    ScriptingObjectTo<Canvas>(canvas));
}

Rectf Utility_PixelAdjustRect(Ref rectTransform, Ref canvas)
{
    return RectTransformUtility::PixelAdjustRect(ScriptingObjectTo<RectTransform>(rectTransform),
                                                 ScriptingObjectTo<Canvas>(canvas));
}

// ----- CanvasGroup -----

float CanvasGroup_get_alpha(Ref self) { return GroupOf(self).GetAlpha(); }
void CanvasGroup_set_alpha(Ref self, float value) { GroupOf(self).SetAlpha(value); }
bool CanvasGroup_get_interactable(Ref self) { return GroupOf(self).GetInteractable(); }
bool CanvasGroup_get_blocksRaycasts(Ref self) { return GroupOf(self).GetBlocksRaycasts(); }
void CanvasGroup_set_blocksRaycasts(Ref self, bool value) { GroupOf(self).SetBlocksRaycasts(value ? 1 : 0); }
bool CanvasGroup_get_ignoreParentGroups(Ref self) { return GroupOf(self).GetIgnoreParentGroups(); }

// ----- CanvasRenderer -----

void CanvasRenderer_SetColor(Ref self, ColorRGBAf& color) { RendererOf(self).SetColor(color); }
ColorRGBAf CanvasRenderer_GetColor(Ref self) { return RendererOf(self).GetColor(); }
void CanvasRenderer_set_isMask(Ref self, bool value) { RendererOf(self).SetIsMask(value); }

void CanvasRenderer_SetMaterial(Ref self, Ref material, Ref texture)
{
    RendererOf(self).SetMaterial(ScriptingObjectTo<Material>(material), ScriptingObjectTo<Texture>(texture));
}

Ref CanvasRenderer_GetMaterial(Ref self) { return ObjectToScriptingObject(RendererOf(self).GetMaterial()); }

void CanvasRenderer_SetVerticesInternal(Ref self, Ref vertices)
{
    CanvasRenderer& renderer = RendererOf(self);
    auto* list = reinterpret_cast<VertexList*>(vertices);
    if (list == nullptr || list->_items == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    // A count the backing array cannot hold, or a negative one, reaches no copy.
    const int count = std::clamp(list->_size, 0, list->_items->get_Length());
    renderer.SetVertices(list->_items->Elements<UIVertex>(), count);
}

void CanvasRenderer_SetVerticesInternalArray(Ref self, System::Array* vertices, int32_t size)
{
    CanvasRenderer& renderer = RendererOf(self);
    if (vertices == nullptr)
    {
        renderer.SetVertices(nullptr, 0);
        return;
    }
    const int count = std::clamp(size, 0, vertices->get_Length());
    renderer.SetVertices(vertices->Elements<UIVertex>(), count);
}

void CanvasRenderer_Clear(Ref self) { RendererOf(self).Clear(); }
int32_t CanvasRenderer_get_absoluteDepth(Ref self) { return RendererOf(self).GetAbsoluteDepth(); }

// ----- TextGenerator -----

// The native record of a managed TextGenerator (its m_Ptr).
struct TextGeneratorRecord
{
    TextPopulateResult result;
};

// The managed generator's one field after the object header.
struct ManagedTextGenerator : System::Object
{
    TextGeneratorRecord* m_Ptr;
};

TextGeneratorRecord& RecordOf(Ref self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    TextGeneratorRecord* record = reinterpret_cast<ManagedTextGenerator*>(self)->m_Ptr;
    if (record == nullptr)
        RaiseNullReferenceException("GetRef");
    return *record;
}

void TextGenerator_Init(Ref self)
{
    if (self == nullptr)
        RaiseNullExceptionObject(self);
    auto* generator = reinterpret_cast<ManagedTextGenerator*>(self);
    if (generator->m_Ptr == nullptr)
        generator->m_Ptr = new TextGeneratorRecord;
}

void TextGenerator_Dispose_cpp(Ref self)
{
    if (self == nullptr)
        return;
    auto* generator = reinterpret_cast<ManagedTextGenerator*>(self);
    delete generator->m_Ptr;
    generator->m_Ptr = nullptr;
}

uint8_t ColorByte(float x)
{
    if (x < 0)
        return 0;
    if (x > 1)
        return 255;
    return uint8_t(x * 255.0f);
}

bool TextGenerator_Populate_Internal_cpp(Ref self, System::String* text, Ref font, ColorRGBAf& color, int32_t fontSize,
                                        float scaleFactor, float lineSpacing, int32_t fontStyle, bool richText,
                                        bool resizeTextForBestFit, int32_t resizeTextMinSize,
                                        int32_t resizeTextMaxSize, int32_t verticalOverflow,
                                        int32_t horizontalOverflow, bool updateBounds, int32_t anchor,
                                        float extentsX, float extentsY, float pivotX, float pivotY,
                                        bool generateOutOfBounds)
{
    TextGeneratorRecord& record = RecordOf(self);
    const EngineString utf8 = text != nullptr ? Script::ToUTF8(text) : EngineString();
    TextPopulateSettings settings;
    settings.font = ScriptingObjectTo<Font>(font);
    settings.color = ColorRGBA32(ColorByte(color.r), ColorByte(color.g), ColorByte(color.b), ColorByte(color.a));
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = fontStyle;
    settings.richText = richText;
    settings.resizeForBestFit = resizeTextForBestFit;
    settings.resizeMinSize = resizeTextMinSize;
    settings.resizeMaxSize = resizeTextMaxSize;
    settings.verticalOverflow = verticalOverflow != 0;
    settings.horizontalOverflow = horizontalOverflow != 0;
    settings.updateBounds = updateBounds;
    settings.anchor = anchor;
    settings.extents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds;
    return Populate(utf8.c_str(), settings, record.result);
}

Rectf TextGenerator_get_rectExtents(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    return Rectf(0, 0, r.extentsWidth, r.extentsHeight);
}

int32_t TextGenerator_get_vertexCount(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    return r.valid ? r.vertexCount : 0;
}
int32_t TextGenerator_get_characterCount(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    return r.valid ? int32_t(r.characters.size()) : 0;
}
int32_t TextGenerator_get_lineCount(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    return r.valid ? int32_t(r.lines.size()) : 0;
}
int32_t TextGenerator_get_fontSizeUsedForBestFit(Ref self) { return RecordOf(self).result.fontSizeUsedForBestFit; }

template<class T>
void FillList(Ref list, const std::vector<T>& values, ScriptingClassPtr elementClass)
{
    if (list == nullptr)
        RaiseArgumentException("The results list cannot be null");
    auto* managed = reinterpret_cast<System::Collections::Generic::List<T>*>(list);
    const int32_t n = int32_t(values.size());
    if (managed->_items == nullptr || managed->_items->get_Length() < n)
        managed->_items = Script::NewArray(elementClass, n);
    if (n > 0)
        std::memcpy(managed->_items->Data(), values.data(), sizeof(T) * size_t(n));
    managed->_size = n;
    ++managed->_version;
}

template<class T>
System::Array* NewResultArray(const std::vector<T>& values, bool valid, ScriptingClassPtr elementClass)
{
    const int32_t n = valid ? int32_t(values.size()) : 0;
    System::Array* array = Script::NewArray(elementClass, n);
    if (n > 0)
        std::memcpy(array->Data(), values.data(), sizeof(T) * size_t(n));
    return array;
}

void TextGenerator_GetVerticesInternal(Ref self, Ref list)
{
    FillList(list, RecordOf(self).result.vertices, GetCommonScriptingClasses().uiVertex);
}
void TextGenerator_GetCharactersInternal(Ref self, Ref list)
{
    FillList(list, RecordOf(self).result.characters, GetCommonScriptingClasses().uiCharInfo);
}
void TextGenerator_GetLinesInternal(Ref self, Ref list)
{
    FillList(list, RecordOf(self).result.lines, GetCommonScriptingClasses().uiLineInfo);
}
System::Array* TextGenerator_GetVerticesArray(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    std::vector<UIVertex> vertices(r.vertices.begin(), r.vertices.begin() + std::min<size_t>(size_t(std::max(r.vertexCount, 0)), r.vertices.size()));
    return NewResultArray(vertices, r.valid, GetCommonScriptingClasses().uiVertex);
}
System::Array* TextGenerator_GetCharactersArray(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    return NewResultArray(r.characters, r.valid, GetCommonScriptingClasses().uiCharInfo);
}
System::Array* TextGenerator_GetLinesArray(Ref self)
{
    const TextPopulateResult& r = RecordOf(self).result;
    return NewResultArray(r.lines, r.valid, GetCommonScriptingClasses().uiLineInfo);
}

// ----- Font -----

Font& FontOf(Ref self) { return *ScriptingObjectToOrThrow<Font>(self); }
Ref Font_get_material(Ref self) { return ObjectToScriptingObject(FontOf(self).GetMaterial()); }
bool Font_HasCharacter(Ref self, uint16_t character) { return FontOf(self).HasCharacter(character); }
bool Font_get_dynamic(Ref self) { return FontOf(self).IsDynamic(); }
int32_t Font_get_fontSize(Ref self) { return FontOf(self).GetFontSize(); }

// ----- GUI elements -----

bool GUIElement_HitTest(Ref self, Vector2f& screenPosition, Ref camera)
{
    GUIElement& element = *ScriptingObjectToOrThrow<GUIElement>(self);
    Camera* cam = ScriptingObjectTo<Camera>(camera);
    Rectf reference;
    if (cam != nullptr)
        reference = cam->GetCameraRect();
    else
    {
        const Rectf& window = GetRenderManager().GetWindowRect();
        reference = Rectf(0, 0, window.width, window.height);
    }
    return element.HitTest(screenPosition, reference);
}

void GUITexture_set_texture(Ref self, Ref texture)
{
    ScriptingObjectToOrThrow<GUITexture>(self)->SetTexture(ScriptingObjectTo<Texture>(texture));
}

void GUIText_set_text(Ref self, System::String* text)
{
    GUIText& element = *ScriptingObjectToOrThrow<GUIText>(self);
    element.SetText(text != nullptr ? std::string(Script::ToUTF8(text).c_str()) : std::string());
}

Ref GUILayer_HitTest(Ref self, Vector2f& screenPosition)
{
    return ObjectToScriptingObject(ScriptingObjectToOrThrow<GUILayer>(self)->HitTest(screenPosition));
}
} // namespace

void RegisterUIInternalCalls()
{
    RegisterInternalCall("ZanthEngine.Canvas::get_renderMode", &Canvas_get_renderMode);
    RegisterInternalCall("ZanthEngine.Canvas::get_isRootCanvas", &Canvas_get_isRootCanvas);
    RegisterInternalCall("ZanthEngine.Canvas::get_worldCamera", &Canvas_get_worldCamera);
    RegisterInternalCall("ZanthEngine.Canvas::get_scaleFactor", &Canvas_get_scaleFactor);
    RegisterInternalCall("ZanthEngine.Canvas::set_scaleFactor", &Canvas_set_scaleFactor);
    RegisterInternalCall("ZanthEngine.Canvas::get_referencePixelsPerUnit", &Canvas_get_referencePixelsPerUnit);
    RegisterInternalCall("ZanthEngine.Canvas::set_referencePixelsPerUnit", &Canvas_set_referencePixelsPerUnit);
    RegisterInternalCall("ZanthEngine.Canvas::get_pixelPerfect", &Canvas_get_pixelPerfect);
    RegisterInternalCall("ZanthEngine.Canvas::get_renderOrder", &Canvas_get_renderOrder);
    RegisterInternalCall("ZanthEngine.Canvas::get_sortingOrder", &Canvas_get_sortingOrder);
    RegisterInternalCall("ZanthEngine.Canvas::get_cachedSortingLayerValue", &Canvas_get_cachedSortingLayerValue);
    RegisterInternalCall("ZanthEngine.Canvas::GetDefaultCanvasMaterial", &Canvas_GetDefaultCanvasMaterial);
    RegisterInternalCall("ZanthEngine.Canvas::GetDefaultCanvasTextMaterial", &Canvas_GetDefaultCanvasTextMaterial);

    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_rect", &RectTransform_get_rect);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_anchorMin", &RectTransform_get_anchorMin);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_anchorMin", &RectTransform_set_anchorMin);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_anchorMax", &RectTransform_get_anchorMax);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_anchorMax", &RectTransform_set_anchorMax);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_anchoredPosition", &RectTransform_get_anchoredPosition);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_anchoredPosition", &RectTransform_set_anchoredPosition);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_sizeDelta", &RectTransform_get_sizeDelta);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_sizeDelta", &RectTransform_set_sizeDelta);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_get_pivot", &RectTransform_get_pivot);
    RegisterInternalCall("ZanthEngine.RectTransform::INTERNAL_set_pivot", &RectTransform_set_pivot);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint",
                         &Utility_RectangleContainsScreenPoint);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint", &Utility_PixelAdjustPoint);
    RegisterInternalCall("ZanthEngine.RectTransformUtility::PixelAdjustRect", &Utility_PixelAdjustRect);

    RegisterInternalCall("ZanthEngine.CanvasGroup::get_alpha", &CanvasGroup_get_alpha);
    RegisterInternalCall("ZanthEngine.CanvasGroup::set_alpha", &CanvasGroup_set_alpha);
    RegisterInternalCall("ZanthEngine.CanvasGroup::get_interactable", &CanvasGroup_get_interactable);
    RegisterInternalCall("ZanthEngine.CanvasGroup::get_blocksRaycasts", &CanvasGroup_get_blocksRaycasts);
    RegisterInternalCall("ZanthEngine.CanvasGroup::set_blocksRaycasts", &CanvasGroup_set_blocksRaycasts);
    RegisterInternalCall("ZanthEngine.CanvasGroup::get_ignoreParentGroups", &CanvasGroup_get_ignoreParentGroups);

    RegisterInternalCall("ZanthEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &CanvasRenderer_SetColor);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::GetColor", &CanvasRenderer_GetColor);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::set_isMask", &CanvasRenderer_set_isMask);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::SetMaterial", &CanvasRenderer_SetMaterial);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::GetMaterial", &CanvasRenderer_GetMaterial);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::SetVerticesInternal", &CanvasRenderer_SetVerticesInternal);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::SetVerticesInternalArray", &CanvasRenderer_SetVerticesInternalArray);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::Clear", &CanvasRenderer_Clear);
    RegisterInternalCall("ZanthEngine.CanvasRenderer::get_absoluteDepth", &CanvasRenderer_get_absoluteDepth);

    RegisterInternalCall("ZanthEngine.TextGenerator::Init", &TextGenerator_Init);
    RegisterInternalCall("ZanthEngine.TextGenerator::Dispose_cpp", &TextGenerator_Dispose_cpp);
    RegisterInternalCall("ZanthEngine.TextGenerator::INTERNAL_CALL_Populate_Internal_cpp", &TextGenerator_Populate_Internal_cpp);
    RegisterInternalCall("ZanthEngine.TextGenerator::get_rectExtents", &TextGenerator_get_rectExtents);
    RegisterInternalCall("ZanthEngine.TextGenerator::get_vertexCount", &TextGenerator_get_vertexCount);
    RegisterInternalCall("ZanthEngine.TextGenerator::GetVerticesInternal", &TextGenerator_GetVerticesInternal);
    RegisterInternalCall("ZanthEngine.TextGenerator::GetVerticesArray", &TextGenerator_GetVerticesArray);
    RegisterInternalCall("ZanthEngine.TextGenerator::get_characterCount", &TextGenerator_get_characterCount);
    RegisterInternalCall("ZanthEngine.TextGenerator::GetCharactersInternal", &TextGenerator_GetCharactersInternal);
    RegisterInternalCall("ZanthEngine.TextGenerator::GetCharactersArray", &TextGenerator_GetCharactersArray);
    RegisterInternalCall("ZanthEngine.TextGenerator::get_lineCount", &TextGenerator_get_lineCount);
    RegisterInternalCall("ZanthEngine.TextGenerator::GetLinesInternal", &TextGenerator_GetLinesInternal);
    RegisterInternalCall("ZanthEngine.TextGenerator::GetLinesArray", &TextGenerator_GetLinesArray);
    RegisterInternalCall("ZanthEngine.TextGenerator::get_fontSizeUsedForBestFit", &TextGenerator_get_fontSizeUsedForBestFit);

    RegisterInternalCall("ZanthEngine.Font::get_material", &Font_get_material);
    RegisterInternalCall("ZanthEngine.Font::HasCharacter", &Font_HasCharacter);
    RegisterInternalCall("ZanthEngine.Font::get_dynamic", &Font_get_dynamic);
    RegisterInternalCall("ZanthEngine.Font::get_fontSize", &Font_get_fontSize);

    RegisterInternalCall("ZanthEngine.GUIElement::INTERNAL_CALL_HitTest", &GUIElement_HitTest);
    RegisterInternalCall("ZanthEngine.GUITexture::set_texture", &GUITexture_set_texture);
    RegisterInternalCall("ZanthEngine.GUIText::set_text", &GUIText_set_text);
    RegisterInternalCall("ZanthEngine.GUILayer::INTERNAL_CALL_HitTest", &GUILayer_HitTest);
}
