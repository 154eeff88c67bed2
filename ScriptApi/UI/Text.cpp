/*
 * Turns a string and font settings into the vertices of a label and refreshes them when the font's
 * glyph texture changes. Setters store a value and mark the label dirty; a later fill runs the
 * cached generator, scales its vertices to local units and adds them to the vertex list. Size
 * queries go through a second generator with settings built the same way. Labels are listed per
 * font in one static table, which the font's rebuild callback walks. A label must leave its old
 * font's list before its font field changes, because the table is looked up through that field.
 */
#include "ScriptApi/UI/Text.h"

#include <algorithm>
#include <vector>

#include "Platform/ScriptRuntime/Delegate.h"
#include "Platform/ScriptRuntime/Invocation.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/Attributes.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/TextureApi.h"
#include "ScriptApi/UI/LayoutRebuilder.h"

namespace ZanthEngine::UI
{
// Shared by all texts and filled on first demand by get_defaultMaterial.
Material* Text::s_DefaultText = nullptr;
// Keys are fonts and values are ObjectLists held as plain objects, hence the casts on the way out.
// Stays null until the first text with a live font is tracked.
System::Collections::Generic::Dictionary<System::Object*, System::Object*>* FontUpdateTracker::m_Tracked = nullptr;

namespace
{
// Asks the engine's equality operator instead of comparing pointers, so a reference that is not
// null but whose object the engine counts as gone is dead too.
bool Alive(Object* object)
{
    return !ZanthEngine::Object::op_Equality(object, nullptr);
}

// The target of a font's rebuild callback: the font it was made for.
struct FontRebuildCall : System::Object
{
    // Keeps the font with the callback, since Invoke takes no arguments and could not otherwise
    // tell which list to walk.
    Font* m_Font;
    void Invoke() { FontUpdateTracker::RebuildTexts(m_Font); }
};

// Gives null both when no table exists yet and when the font has never been tracked. An empty list
// is a different answer: the font is known and already has its callback.
ObjectList* TrackedList(Font* font)
{
    System::Object* found = nullptr;
    if (FontUpdateTracker::m_Tracked == nullptr || !FontUpdateTracker::m_Tracked->TryGetValue(font, &found))
        return nullptr;
    return static_cast<ObjectList*>(found);
}

// Clears the text's fill flag however the fill ends.
struct FillingText
{
    // While the flag is up, FontTextureChanged returns early. A font rebuild set off by the fill
    // itself therefore cannot invalidate the generator being read or start a nested fill of the
    // same text.
    explicit FillingText(Text* filling) : text(filling) { text->m_DisableFontTextureChangedCallback = true; }
    ~FillingText() { text->m_DisableFontTextureChangedCallback = false; }
    Text* text;
};
} // namespace

// ----- FontData -------------------------------------------------------------------------------------

FontData* FontData::get_defaultFontData()
{
    // Each call makes a new object, so texts built by Ctor never share settings and a setter on
    // one cannot alter another.
    FontData* data = Script::New<FontData>();
    data->m_FontSize = 14;
    data->m_FontStyle = FontStyle::Normal;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_Alignment = TextAnchor::UpperLeft;
    data->m_RichText = true;
    data->m_HorizontalOverflow = HorizontalWrapMode::Wrap;
    data->m_VerticalOverflow = VerticalWrapMode::Truncate;
    data->m_LineSpacing = 1;
    return data;
}

void FontData::OnAfterDeserialize()
{
    // Each size is clamped by itself: a loaded 500 becomes 300 and a loaded -3 becomes 0.
    m_FontSize = std::clamp(m_FontSize, 0, 300);
    m_MinSize = std::clamp(m_MinSize, 0, 300);
    m_MaxSize = std::clamp(m_MaxSize, 0, 300);
}

// ----- Text: properties -----------------------------------------------------------------------------

void Text::Ctor()
{
    MaskableGraphic::Ctor();
    // get_font and the other font getters dereference m_FontData without a check, so it has to be
    // set before any of them is called.
    m_FontData = FontData::get_defaultFontData();
    m_Text = Script::EmptyString();
}

void Text::set_font(Font* value)
{
    if (ZanthEngine::Object::op_Equality(m_FontData->m_Font, value))
        return;
    // UntrackText finds the list through get_font, so it has to run while the old font is still
    // stored. After the assignment it would search the new font's list and leave this text in the
    // old one.
    FontUpdateTracker::UntrackText(this);
    m_FontData->m_Font = value;
    FontUpdateTracker::TrackText(this);
    // A new font can change material and texture as well as glyph shapes and sizes, so everything
    // is marked, not only vertices and layout.
    VSetAllDirty();
}

void Text::set_text(System::String* value)
{
    if (System::String::IsNullOrEmpty(value))
    {
        // Going from empty to empty changes nothing, so no rebuild is asked for.
        if (System::String::IsNullOrEmpty(m_Text))
            return;
        m_Text = Script::EmptyString();
        VSetVerticesDirty();
        return;
    }
    // Compares contents, so assigning an equal string held in another object costs no rebuild.
    if (System::String::op_Equality(m_Text, value))
        return;
    m_Text = value;
    VSetVerticesDirty();
    VSetLayoutDirty();
}

namespace
{
// Common path of the font setters below. The field is a reference into the text's own FontData, so
// the write lands there directly. An unchanged value stops early; a changed one marks both
// vertices and layout. Writing through FontData's own setters skips this marking.
template<class T>
void SetFontValue(Text* text, T& field, T value)
{
    if (field == value)
        return;
    field = value;
    text->VSetVerticesDirty();
    text->VSetLayoutDirty();
}
} // namespace

void Text::set_supportRichText(bool value) { SetFontValue(this, m_FontData->m_RichText, value); }
void Text::set_resizeTextForBestFit(bool value) { SetFontValue(this, m_FontData->m_BestFit, value); }
void Text::set_resizeTextMinSize(int32_t value) { SetFontValue(this, m_FontData->m_MinSize, value); }
void Text::set_resizeTextMaxSize(int32_t value) { SetFontValue(this, m_FontData->m_MaxSize, value); }
void Text::set_alignment(TextAnchor value) { SetFontValue(this, m_FontData->m_Alignment, value); }
void Text::set_fontSize(int32_t value) { SetFontValue(this, m_FontData->m_FontSize, value); }
void Text::set_horizontalOverflow(HorizontalWrapMode value) { SetFontValue(this, m_FontData->m_HorizontalOverflow, value); }
void Text::set_verticalOverflow(VerticalWrapMode value) { SetFontValue(this, m_FontData->m_VerticalOverflow, value); }
void Text::set_lineSpacing(float value) { SetFontValue(this, m_FontData->m_LineSpacing, value); }
void Text::set_fontStyle(FontStyle value) { SetFontValue(this, m_FontData->m_FontStyle, value); }

// Made on first use with the current text's length, or 50 when the text is empty. Later text
// changes keep the same generator, and OnFillVBO hands it the new string.
TextGenerator* Text::get_cachedTextGenerator()
{
    if (m_TextCache == nullptr)
        m_TextCache = TextGenerator::New(!System::String::IsNullOrEmpty(m_Text) ? m_Text->get_Length() : 50);
    return m_TextCache;
}

// Kept apart from the drawing generator because size queries use other extents than the fill, such
// as zero width for the preferred width.
TextGenerator* Text::get_cachedTextGeneratorForLayout()
{
    if (m_TextCacheForLayout == nullptr)
        m_TextCacheForLayout = TextGenerator::New();
    return m_TextCacheForLayout;
}

Material* Text::get_defaultMaterial()
{
    if (s_DefaultText == nullptr)
        s_DefaultText = Canvas::GetDefaultCanvasTextMaterial();
    return s_DefaultText;
}

// Tries the font material's texture first, then this graphic's own material, then the shared white
// texture. Each link is checked because a font may lack a material and a material may lack a
// texture.
Texture* Text::get_mainTexture()
{
    Font* font = get_font();
    if (Alive(font))
    {
        Material* material = font->get_material();
        if (Alive(material))
        {
            Texture* texture = material->get_mainTexture();
            if (Alive(texture))
                return texture;
        }
    }
    if (Alive(m_Material))
        return m_Material->get_mainTexture();
    return s_WhiteTexture;
}

// Gives the number of generator pixels in one local unit. Fill and size queries divide by it, and
// it is also handed to the generator as the scale factor, so these uses have to stay in step.
float Text::get_pixelsPerUnit()
{
    Canvas* canvas = get_canvas();
    if (!Alive(canvas))
        return 1;
    Font* font = get_font();
    // Dynamic glyphs are generated at canvas resolution, so only the canvas scale counts. A
    // missing font takes the same path, which keeps the calls below off a dead font.
    if (!Alive(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    // Guards the ratio below against a zero divisor and against a zero result, which callers would
    // divide by.
    if (m_FontData->m_FontSize <= 0 || font->get_fontSize() <= 0)
        return 1;
    // A fixed font comes in one size and is stretched to the wanted one. With a font size of 16
    // and a wanted size of 32 this gives 0.5, and OnFillVBO then scales the vertices by 1 / 0.5 =
    // 2.
    return float(font->get_fontSize()) / float(m_FontData->m_FontSize);
}

TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    TextGenerationSettings settings{};
    settings.generationExtents = extents;
    Font* font = get_font();
    // Sizes are passed only for a dynamic font. For a fixed font they stay at the zero set by the
    // initialiser, and the wanted size acts through the scale factor instead.
    if (Alive(font) && font->get_dynamic())
    {
        settings.fontSize = m_FontData->m_FontSize;
        settings.resizeTextMinSize = m_FontData->m_MinSize;
        settings.resizeTextMaxSize = m_FontData->m_MaxSize;
    }
    settings.textAnchor = m_FontData->m_Alignment;
    settings.scaleFactor = get_pixelsPerUnit();
    settings.color = m_Color;
    settings.font = font;
    settings.pivot = get_rectTransform()->get_pivot();
    settings.richText = m_FontData->m_RichText;
    settings.lineSpacing = m_FontData->m_LineSpacing;
    settings.fontStyle = m_FontData->m_FontStyle;
    settings.resizeTextForBestFit = m_FontData->m_BestFit;
    settings.updateBounds = false;
    settings.horizontalOverflow = m_FontData->m_HorizontalOverflow;
    settings.verticalOverflow = m_FontData->m_VerticalOverflow;
    settings.generateOutOfBounds = false;
    return settings;
}

// Maps an anchor to a fraction of the rectangle, with x running from left to right and y from
// bottom to top, so UpperRight is (1, 1).
Vector2 Text::GetTextAnchorPivot(TextAnchor anchor)
{
    switch (anchor)
    {
    case TextAnchor::UpperLeft: return Vector2(0, 1);
    case TextAnchor::UpperCenter: return Vector2(0.5f, 1);
    case TextAnchor::UpperRight: return Vector2(1, 1);
    case TextAnchor::MiddleLeft: return Vector2(0, 0.5f);
    case TextAnchor::MiddleCenter: return Vector2(0.5f, 0.5f);
    case TextAnchor::MiddleRight: return Vector2(1, 0.5f);
    case TextAnchor::LowerLeft: return Vector2(0, 0);
    case TextAnchor::LowerCenter: return Vector2(0.5f, 0);
    case TextAnchor::LowerRight: return Vector2(1, 0);
    }
    // Reached only by a value outside the nine named anchors, which is treated like LowerLeft.
    return Vector2(0, 0);
}

void Text::FontTextureChanged()
{
    // The tracker's list can still hold a text whose engine object is gone. Such a text takes
    // itself off the list here and does nothing more.
    if (!ZanthEngine::Object::op_Implicit(this))
    {
        FontUpdateTracker::UntrackText(this);
        return;
    }
    if (m_DisableFontTextureChangedCallback)
        return;
    // The cached vertices point at places in the old glyph texture. They are dropped before the
    // active test, so an inactive text does not keep stale ones either.
    get_cachedTextGenerator()->Invalidate();
    if (!VIsActive())
        return;
    // Queued now the registry would not reach it this frame: the geometry is made at once instead.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        VUpdateGeometry();
    else
        VSetAllDirty();
}

// ----- Text: geometry -------------------------------------------------------------------------------

void Text::UpdateGeometry()
{
    // Without a font there is nothing to generate, so the base rebuild is not started at all.
    if (Alive(get_font()))
        Graphic::UpdateGeometry();
}

void Text::OnFillVBO(VertexList* vbo)
{
    if (!Alive(get_font()))
        return;
    // Lives until the function returns, so the flag covers both the generation and the reading of
    // its vertices.
    FillingText filling(this);
    const Rect r = get_rectTransform()->get_rect();
    const TextGenerationSettings settings = GetGenerationSettings(r.get_size());
    TextGenerator* generator = get_cachedTextGenerator();
    // Has to come before get_verts below, which reads the result of this run.
    generator->Populate(m_Text, settings);

    // The alignment corner lands on a pixel; the text moves with it as a whole.
    const Vector2 pivot = GetTextAnchorPivot(m_FontData->m_Alignment);
    // Middle and centre anchors have no corner of their own and fall back to the left and top
    // edges. MiddleCenter, with pivot (0.5, 0.5), uses xMin and yMax; LowerRight, with pivot (1,
    // 0), uses xMax and yMin.
    const Vector2 corner(pivot.x == 1 ? r.get_xMax() : r.get_xMin(), pivot.y == 0 ? r.get_yMin() : r.get_yMax());
    const Vector2 adjusted = PixelAdjustPoint(corner);
    const Vector2 offset(adjusted.x - corner.x, adjusted.y - corner.y);
    const bool shift = offset != Vector2(0, 0);
    // The generator works in scaled pixels. On a canvas with scale factor 2 and a dynamic font
    // this is 0.5, so a vertex at x = 100 lands at 50.
    const float unitsPerPixel = 1 / get_pixelsPerUnit();
    TextGenerator::VertexList* verts = generator->get_verts();
    const int32_t count = verts->get_Count();
    for (int32_t i = 0; i < count; ++i)
    {
        // Works on a copy, so the generator's cached vertices stay unscaled and another fill does
        // not scale them twice.
        UIVertex v = verts->get_Item(i);
        v.position = Vector3(v.position.x * unitsPerPixel, v.position.y * unitsPerPixel, v.position.z * unitsPerPixel);
        // The offset was measured in the rectangle's own units, so it is added after scaling. If
        // corner x moves from 10.3 to 10, every vertex moves by -0.3 and the spacing between
        // letters is kept.
        if (shift)
        {
            v.position.x += offset.x;
            v.position.y += offset.y;
        }
        vbo->Add(v);
    }
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // A disabled text is off the tracker's list and misses font rebuilds meanwhile, so whatever it
    // cached before may be out of date.
    get_cachedTextGenerator()->Invalidate();
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    FontUpdateTracker::UntrackText(this);
    MaskableGraphic::OnDisable();
}

float Text::get_preferredWidth()
{
    // Zero extents ask for the width without fitting the text to the current rectangle. The answer
    // comes in pixels: 300 at 2 pixels per unit gives 150.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(0, 0));
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

float Text::get_preferredHeight()
{
    // Height depends on where lines wrap, so the current width is passed in. The width therefore
    // has to be settled before this is asked.
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(get_rectTransform()->get_rect().get_width(), 0));
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}

// ----- FontUpdateTracker ----------------------------------------------------------------------------

void FontUpdateTracker::TrackText(Text* t)
{
    Font* font = t->get_font();
    if (!Alive(font))
        return;
    ObjectList* list = TrackedList(font);
    if (list == nullptr)
    {
        if (m_Tracked == nullptr)
            m_Tracked = Script::New<System::Collections::Generic::Dictionary<System::Object*, System::Object*>>();
        list = Script::New<ObjectList>();
        m_Tracked->Add(font, list);
        // Runs only when the font's list is first made. The list stays when its last text leaves,
        // so a font never gets a second callback from here. Combine keeps the callbacks other code
        // has installed.
        font->set_textureRebuildCallback(static_cast<Font::FontTextureRebuildCallback*>(
            System::Delegate::Combine(font->get_textureRebuildCallback(), RebuildForFont(font))));
    }
    // Tracking the same text twice is harmless: it is found here and not added again, so one
    // rebuild tells it once.
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (ZanthEngine::Object::op_Equality(static_cast<Object*>(list->get_Item(i)), t))
            return;
    list->Add(t);
}

void FontUpdateTracker::UntrackText(Text* t)
{
    Font* font = t->get_font();
    if (!Alive(font))
        return;
    // A font without a list is simply skipped, so untracking a text that was never tracked does
    // nothing.
    if (ObjectList* list = TrackedList(font))
        list->Remove(t);
}

Font::FontTextureRebuildCallback* FontUpdateTracker::RebuildForFont(Font* f)
{
    // Looked up once by name and argument count, so it has to match the Invoke registered for
    // FontRebuildCall below, and that class must be registered before the first font is tracked.
    static const Script::Method* s_Invoke = Script::FindMethod(Script::ClassOf<FontRebuildCall>(), "Invoke", 0);
    FontRebuildCall* call = Script::New<FontRebuildCall>();
    call->m_Font = f;
    return static_cast<Font::FontTextureRebuildCallback*>(
        Script::CreateDelegate(Script::ClassOf<Font::FontTextureRebuildCallback>(), call, s_Invoke));
}

void FontUpdateTracker::RebuildTexts(Font* f)
{
    ObjectList* list = TrackedList(f);
    if (list == nullptr)
        return;
    // A text may untrack itself while told: walk a snapshot of the list.
    const int32_t count = list->get_Count();
    std::vector<Text*> texts;
    texts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(static_cast<Text*>(list->get_Item(i)));
    for (Text* text : texts)
        text->FontTextureChanged();
}

// ----- registration ---------------------------------------------------------------------------------

// One table: the UI text's classes and their members, in registration order.
void RegisterTextClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    Script::RegisterClass<FontData>(image, [](ClassBuilder<FontData>& c) {
        c.Name("ZanthEngine.UI", "FontData").Serializable().Implements<ISerializationCallbackReceiver>();
        // The attribute marks a private field for saving, so the settings travel with the text
        // that owns them.
        ZANTH_PRIVATE_FIELD(m_Font).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FontSize).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_FontStyle).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_BestFit).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MinSize).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_MaxSize).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Alignment).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_RichText).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_HorizontalOverflow).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_VerticalOverflow).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_LineSpacing).Attribute(Script::New<SerializeField>());
        ZANTH_METHOD(get_defaultFontData);
        ZANTH_METHOD(get_font);
        ZANTH_METHOD(set_font);
        ZANTH_METHOD(get_fontSize);
        ZANTH_METHOD(set_fontSize);
        ZANTH_METHOD(get_fontStyle);
        ZANTH_METHOD(set_fontStyle);
        ZANTH_METHOD(get_bestFit);
        ZANTH_METHOD(set_bestFit);
        ZANTH_METHOD(get_minSize);
        ZANTH_METHOD(set_minSize);
        ZANTH_METHOD(get_maxSize);
        ZANTH_METHOD(set_maxSize);
        ZANTH_METHOD(get_alignment);
        ZANTH_METHOD(set_alignment);
        ZANTH_METHOD(get_richText);
        ZANTH_METHOD(set_richText);
        ZANTH_METHOD(get_horizontalOverflow);
        ZANTH_METHOD(set_horizontalOverflow);
        ZANTH_METHOD(get_verticalOverflow);
        ZANTH_METHOD(set_verticalOverflow);
        ZANTH_METHOD(get_lineSpacing);
        ZANTH_METHOD(set_lineSpacing);
        ZANTH_VIRTUAL(OnBeforeSerialize);
        ZANTH_VIRTUAL(OnAfterDeserialize);
    });
    Script::RegisterClass<Text>(image, [](ClassBuilder<Text>& c) {
        c.Name("ZanthEngine.UI", "Text").Parent<MaskableGraphic>().Implements<ILayoutElement>();
        c.StaticField("s_DefaultText", &Text::s_DefaultText, Script::kFieldPrivate);
        ZANTH_PRIVATE_FIELD(m_FontData).Attribute(Script::New<SerializeField>());
        ZANTH_PRIVATE_FIELD(m_Text).Attribute(Script::New<SerializeField>());
        // The generators and the fill flag carry no attribute: they are working state, and the
        // getters make the generators again on demand.
        ZANTH_PRIVATE_FIELD(m_TextCache);
        ZANTH_PRIVATE_FIELD(m_TextCacheForLayout);
        ZANTH_PRIVATE_FIELD(m_DisableFontTextureChangedCallback);
        ZANTH_METHOD_AS(".ctor", &Text::Ctor);
        ZANTH_METHOD(get_cachedTextGenerator);
        ZANTH_METHOD(get_cachedTextGeneratorForLayout);
        ZANTH_VIRTUAL(get_defaultMaterial);
        ZANTH_VIRTUAL(get_mainTexture);
        ZANTH_METHOD(get_font);
        ZANTH_METHOD(set_font);
        ZANTH_VIRTUAL(get_text);
        ZANTH_VIRTUAL(set_text);
        ZANTH_METHOD(get_supportRichText);
        ZANTH_METHOD(set_supportRichText);
        ZANTH_METHOD(get_resizeTextForBestFit);
        ZANTH_METHOD(set_resizeTextForBestFit);
        ZANTH_METHOD(get_resizeTextMinSize);
        ZANTH_METHOD(set_resizeTextMinSize);
        ZANTH_METHOD(get_resizeTextMaxSize);
        ZANTH_METHOD(set_resizeTextMaxSize);
        ZANTH_METHOD(get_alignment);
        ZANTH_METHOD(set_alignment);
        ZANTH_METHOD(get_fontSize);
        ZANTH_METHOD(set_fontSize);
        ZANTH_METHOD(get_horizontalOverflow);
        ZANTH_METHOD(set_horizontalOverflow);
        ZANTH_METHOD(get_verticalOverflow);
        ZANTH_METHOD(set_verticalOverflow);
        ZANTH_METHOD(get_lineSpacing);
        ZANTH_METHOD(set_lineSpacing);
        ZANTH_METHOD(get_fontStyle);
        ZANTH_METHOD(set_fontStyle);
        ZANTH_METHOD(get_pixelsPerUnit);
        ZANTH_METHOD(GetGenerationSettings);
        ZANTH_METHOD(GetTextAnchorPivot);
        ZANTH_METHOD(FontTextureChanged);
        ZANTH_VIRTUAL(UpdateGeometry);
        ZANTH_VIRTUAL(OnFillVBO);
        ZANTH_VIRTUAL(OnEnable);
        ZANTH_VIRTUAL(OnDisable);
        // From here to get_layoutPriority are the members that answer the ILayoutElement interface
        // named above.
        ZANTH_VIRTUAL(CalculateLayoutInputHorizontal);
        ZANTH_VIRTUAL(CalculateLayoutInputVertical);
        ZANTH_VIRTUAL(get_minWidth);
        ZANTH_VIRTUAL(get_preferredWidth);
        ZANTH_VIRTUAL(get_flexibleWidth);
        ZANTH_VIRTUAL(get_minHeight);
        ZANTH_VIRTUAL(get_preferredHeight);
        ZANTH_VIRTUAL(get_flexibleHeight);
        ZANTH_VIRTUAL(get_layoutPriority);
    });
    // Registered so that the runtime can create the call object and bind a delegate to its Invoke.
    Script::RegisterClass<FontRebuildCall>(image, [](ClassBuilder<FontRebuildCall>& c) {
        c.Name("ZanthEngine.UI", "FontUpdateTracker/RebuildCall").Sealed();
        ZANTH_PRIVATE_FIELD(m_Font);
        ZANTH_METHOD(Invoke);
    });
    Script::RegisterClass<FontUpdateTracker>(image, [](ClassBuilder<FontUpdateTracker>& c) {
        c.Name("ZanthEngine.UI", "FontUpdateTracker").Sealed();
        c.StaticField("m_Tracked", &FontUpdateTracker::m_Tracked, Script::kFieldPrivate);
        ZANTH_METHOD(TrackText);
        ZANTH_METHOD(UntrackText);
        ZANTH_METHOD(RebuildForFont);
    });
}
} // namespace ZanthEngine::UI
