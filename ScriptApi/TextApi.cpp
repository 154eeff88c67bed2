/*
 * Implements the script-side logic of text generation and registers the text classes with the
 * script runtime. Populate compares the string and settings with those of the last generation and
 * either returns the stored verdict or hands over to PopulateAlways, which validates a copy of the
 * settings and makes the native call. The result lists are then copied from the native generator
 * on first access, under one flag per list that each new generation clears. Init must have created
 * the native generator before a generation or a result getter runs; Ctor sees to that.
 */
#include "ScriptApi/TextApi.h"

#include <algorithm>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/ListRegistration.h"
#include "Platform/ScriptRuntime/NativeMembers.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/InternalCallValues.h"
#include "ScriptApi/Mathf.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextureApi.h"

namespace ZanthEngine
{
// ----- Font ------------------------------------------------------------------------------------------

void Font::InvokeTextureRebuilt_Internal(Font* font)
{
    // A font with no callback set is an ordinary case, so both null checks end quietly and raise
    // nothing.
    if (font != nullptr && font->m_FontTextureRebuildCallback != nullptr)
        Script::InvokeDelegate(font->m_FontTextureRebuildCallback, nullptr);
}

// ----- TextGenerationSettings ------------------------------------------------------------------------

bool TextGenerationSettings::Equals(const TextGenerationSettings& o) const
{
    // Both colours are reduced to bytes before the comparison, so a difference too small to change
    // a byte does not cause a new generation.
    const Color32 mine(color), theirs(o.color);
    if (mine.r != theirs.r || mine.g != theirs.g || mine.b != theirs.b || mine.a != theirs.a)
        return false;
    // Since generateOutOfBounds is not compared, changing that flag alone lets Populate return the
    // earlier result; Invalidate or PopulateAlways makes the change take effect.
    return fontSize == o.fontSize && Mathf::Approximately(scaleFactor, o.scaleFactor) &&
           resizeTextMinSize == o.resizeTextMinSize && resizeTextMaxSize == o.resizeTextMaxSize &&
           Mathf::Approximately(lineSpacing, o.lineSpacing) && fontStyle == o.fontStyle && richText == o.richText &&
           textAnchor == o.textAnchor && resizeTextForBestFit == o.resizeTextForBestFit &&
           updateBounds == o.updateBounds && horizontalOverflow == o.horizontalOverflow &&
           verticalOverflow == o.verticalOverflow &&
           Mathf::Approximately(generationExtents.x, o.generationExtents.x) &&
           Mathf::Approximately(generationExtents.y, o.generationExtents.y) &&
           Mathf::Approximately(pivot.x, o.pivot.x) && Mathf::Approximately(pivot.y, o.pivot.y) &&
           Object::op_Equality(font, o.font);
}

// ----- TextGenerator ---------------------------------------------------------------------------------

void TextGenerator::Ctor(int32_t initialCapacity)
{
    // Room for one character more than asked, at four vertices each: the default capacity of 50
    // gives 204 vertices and 51 characters. These are only starting sizes, as the native fill
    // replaces an item array that is too short. The lists must exist before the getters run,
    // because the native side raises an argument exception for a null list.
    m_Verts = Script::New<VertexList>();
    m_Verts->Ctor((initialCapacity + 1) * 4);
    m_Characters = Script::New<CharacterList>();
    m_Characters->Ctor(initialCapacity + 1);
    m_Lines = Script::New<LineList>();
    m_Lines->Ctor(20);
    // Creates the native generator behind m_Ptr; the result calls raise a null reference exception
    // while it is absent.
    Init();
}

// Allocation and construction are separate steps: the lists and the native generator come from
// Ctor, not from Script::New.
TextGenerator* TextGenerator::New(int32_t initialCapacity)
{
    TextGenerator* generator = Script::New<TextGenerator>();
    generator->Ctor(initialCapacity);
    return generator;
}

// Frees the native generator of an object that nobody disposed. A managed exception stops here and
// does not reach the code that runs finalizers; other C++ exceptions still pass through.
void TextGenerator::Finalize()
{
    try
    {
        Dispose();
    }
    catch (System::Exception*)
    {
        // The base finalizer still runs; System.Object's does nothing.
    }
}

// Works on its own copy, so neither the caller's settings nor the remembered ones change. A
// missing font is treated like a non-dynamic one.
TextGenerationSettings TextGenerator::ValidatedSettings(TextGenerationSettings settings)
{
    // The font test comes first so that get_dynamic is not called on a font that op_Implicit
    // rejects.
    if (ZanthEngine::Object::op_Implicit(settings.font) && settings.font->get_dynamic())
        return settings;
    // Size 0 with the Normal style means no override and passes without a warning. Size 14 with
    // Bold gives one warning and resets both fields.
    if (settings.fontSize != 0 || settings.fontStyle != FontStyle::Normal)
    {
        Debug::LogWarning(Script::NewString("Font size and style overrides are only supported for dynamic fonts."));
        settings.fontSize = 0;
        settings.fontStyle = FontStyle::Normal;
    }
    // Checked independently of the override above, so one call can log both warnings.
    if (settings.resizeTextForBestFit)
    {
        Debug::LogWarning(Script::NewString("BestFit is only supported for dynamic fonts."));
        settings.resizeTextForBestFit = false;
    }
    return settings;
}

// Reuses the last generation when nothing relevant has changed. A failed generation is remembered
// too: the same input returns false again without another native call. The m_HasGenerated test
// comes first because the remembered string and settings mean nothing before the first generation,
// and Invalidate clears only that flag.
bool TextGenerator::Populate(System::String* str, TextGenerationSettings settings)
{
    if (m_HasGenerated && System::String::op_Equality(str, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastValid;
    return PopulateAlways(str, settings);
}

bool TextGenerator::PopulateAlways(System::String* str, TextGenerationSettings settings)
{
    m_LastString = str;
    m_HasGenerated = true;
    // The lists still hold the previous text; clearing the flags makes each getter copy again on
    // its next use.
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // The settings are remembered as the caller gave them, before validation. With a non-dynamic
    // font and size 14, storing the validated size 0 would make every later comparison fail, so
    // each Populate would generate and warn again.
    m_LastSettings = settings;
    TextGenerationSettings s = ValidatedSettings(settings);
    // Vertical overflow goes before horizontal here, and the extents and pivot travel as single
    // floats; the order has to match the native function's parameters.
    m_LastValid = INTERNAL_CALL_Populate_Internal_cpp(
        this, str, s.font, s.color, s.fontSize, s.scaleFactor, s.lineSpacing, s.fontStyle, s.richText,
        s.resizeTextForBestFit, s.resizeTextMinSize, s.resizeTextMaxSize, s.verticalOverflow, s.horizontalOverflow,
        s.updateBounds, s.textAnchor, s.generationExtents.x, s.generationExtents.y, s.pivot.x, s.pivot.y,
        s.generateOutOfBounds);
    return m_LastValid;
}

// Measures by generating with both overflow modes on, so the given extents do not limit the text.
// This replaces the remembered generation: the lists read afterwards belong to the measured
// layout.
float TextGenerator::GetPreferredWidth(System::String* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = HorizontalWrapMode::Overflow;
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    // Without this flag the native side skips the step that measures the characters and lines.
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().get_width();
}

// Leaves the horizontal mode to the caller, so wrapping counts: three lines of height 20 give 60.
// Asking for width and then height with Wrap generates twice, because the two settings differ.
float TextGenerator::GetPreferredHeight(System::String* str, TextGenerationSettings settings)
{
    settings.verticalOverflow = VerticalWrapMode::Overflow;
    settings.updateBounds = true;
    Populate(str, settings);
    return get_rectExtents().get_height();
}

// Hands out the same list object each time; the first access after a later generation overwrites
// its contents, so a caller that needs them longer must copy them.
TextGenerator::VertexList* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the copy, so a copy that raises is tried again on the next access.
        m_CachedVerts = true;
    }
    return m_Verts;
}

TextGenerator::CharacterList* TextGenerator::get_characters()
{
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

TextGenerator::LineList* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Leaves one group of four vertices out of the count: 24 vertices give (24 - 4) / 4 = 5
// characters. No vertices give -1, raised to 0, and the string length caps the result.
int32_t TextGenerator::get_characterCountVisible()
{
    if (m_LastString == nullptr || m_LastString->get_Length() == 0)
        return 0;
    // Integer division truncates toward zero, so 3 vertices give 0.
    return std::min(m_LastString->get_Length(), std::max(0, (get_vertexCount() - 4) / 4));
}

// ----- TextMesh, GUI elements ------------------------------------------------------------------------

// ----- registration ----------------------------------------------------------------------------------

// One table: the text classes and their members, in registration order.
void RegisterTextApi(Script::Image* image)
{
    using Script::ClassBuilder;
    // The enums are registered by name alone; their values are not listed.
    Script::RegisterClass<FontStyle>(image, [](ClassBuilder<FontStyle>& c) { c.Name("ZanthEngine", "FontStyle"); });
    Script::RegisterClass<TextAnchor>(image, [](ClassBuilder<TextAnchor>& c) { c.Name("ZanthEngine", "TextAnchor"); });
    Script::RegisterClass<VerticalWrapMode>(image,
                                            [](ClassBuilder<VerticalWrapMode>& c) { c.Name("ZanthEngine", "VerticalWrapMode"); });
    Script::RegisterClass<HorizontalWrapMode>(
        image, [](ClassBuilder<HorizontalWrapMode>& c) { c.Name("ZanthEngine", "HorizontalWrapMode"); });
    // The fields of the records and settings are listed in the order in which their structs
    // declare them.
    Script::RegisterClass<UIVertex>(image, [](ClassBuilder<UIVertex>& c) {
        c.Name("ZanthEngine", "UIVertex");
        ZANTH_FIELD(position);
        ZANTH_FIELD(normal);
        ZANTH_FIELD(color);
        ZANTH_FIELD(uv0);
        ZANTH_FIELD(uv1);
        ZANTH_FIELD(tangent);
    });
    Script::RegisterClass<UICharInfo>(image, [](ClassBuilder<UICharInfo>& c) {
        c.Name("ZanthEngine", "UICharInfo");
        ZANTH_FIELD(cursorPos);
        ZANTH_FIELD(charWidth);
    });
    Script::RegisterClass<UILineInfo>(image, [](ClassBuilder<UILineInfo>& c) {
        c.Name("ZanthEngine", "UILineInfo");
        ZANTH_FIELD(startCharIdx);
        ZANTH_FIELD(height);
    });
    // The list types behind VertexList, CharacterList and LineList, registered once their element
    // types are known.
    Script::RegisterList<UIVertex>(image);
    Script::RegisterList<UICharInfo>(image);
    Script::RegisterList<UILineInfo>(image);

    // Nested in Font in C++, but registered directly under the namespace.
    Script::RegisterClass<Font::FontTextureRebuildCallback>(image, [](ClassBuilder<Font::FontTextureRebuildCallback>& c) {
        c.Name("ZanthEngine", "FontTextureRebuildCallback").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<Font>(image, [](ClassBuilder<Font>& c) {
        c.Name("ZanthEngine", "Font").Parent<Object>().Sealed();
        c.Field("m_FontTextureRebuildCallback", &Font::m_FontTextureRebuildCallback, Script::kFieldPrivate);
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(get_textureRebuildCallback);
        ZANTH_METHOD(set_textureRebuildCallback);
        // Must stay registered under this name, since the engine looks the method up by it.
        ZANTH_METHOD(InvokeTextureRebuilt_Internal);
    });
    Script::RegisterClass<TextGenerationSettings>(image, [](ClassBuilder<TextGenerationSettings>& c) {
        c.Name("ZanthEngine", "TextGenerationSettings");
        ZANTH_FIELD(font);
        ZANTH_FIELD(color);
        ZANTH_FIELD(fontSize);
        ZANTH_FIELD(lineSpacing);
        ZANTH_FIELD(richText);
        ZANTH_FIELD(scaleFactor);
        ZANTH_FIELD(fontStyle);
        ZANTH_FIELD(textAnchor);
        ZANTH_FIELD(resizeTextForBestFit);
        ZANTH_FIELD(resizeTextMinSize);
        ZANTH_FIELD(resizeTextMaxSize);
        ZANTH_FIELD(updateBounds);
        ZANTH_FIELD(verticalOverflow);
        ZANTH_FIELD(horizontalOverflow);
        ZANTH_FIELD(generationExtents);
        ZANTH_FIELD(pivot);
        ZANTH_FIELD(generateOutOfBounds);
    });
    Script::RegisterClass<TextGenerator>(image, [](ClassBuilder<TextGenerator>& c) {
        c.Name("ZanthEngine", "TextGenerator").Sealed();
        c.Field("m_Ptr", &TextGenerator::m_Ptr, Script::kFieldPrivate);
        c.Field("m_LastString", &TextGenerator::m_LastString, Script::kFieldPrivate);
        c.Field("m_LastSettings", &TextGenerator::m_LastSettings, Script::kFieldPrivate);
        c.Field("m_HasGenerated", &TextGenerator::m_HasGenerated, Script::kFieldPrivate);
        c.Field("m_LastValid", &TextGenerator::m_LastValid, Script::kFieldPrivate);
        c.Field("m_Verts", &TextGenerator::m_Verts, Script::kFieldPrivate);
        c.Field("m_Characters", &TextGenerator::m_Characters, Script::kFieldPrivate);
        c.Field("m_Lines", &TextGenerator::m_Lines, Script::kFieldPrivate);
        c.Field("m_CachedVerts", &TextGenerator::m_CachedVerts, Script::kFieldPrivate);
        c.Field("m_CachedCharacters", &TextGenerator::m_CachedCharacters, Script::kFieldPrivate);
        c.Field("m_CachedLines", &TextGenerator::m_CachedLines, Script::kFieldPrivate);
        // Ctor is overloaded, so each cast selects the overload whose address is taken.
        ZANTH_METHOD_AS(".ctor", static_cast<void (TextGenerator::*)()>(&TextGenerator::Ctor));
        ZANTH_METHOD_AS(".ctor", static_cast<void (TextGenerator::*)(int32_t)>(&TextGenerator::Ctor));
        ZANTH_METHOD(Dispose);
        ZANTH_METHOD(Invalidate);
        ZANTH_METHOD(Populate);
        ZANTH_METHOD(GetPreferredWidth);
        ZANTH_METHOD(GetPreferredHeight);
        ZANTH_NATIVE_METHODS();
        ZANTH_METHOD(get_verts);
        ZANTH_METHOD(get_characters);
        ZANTH_METHOD(get_lines);
        ZANTH_METHOD(get_characterCountVisible);
        // Ties native memory to the managed object's life: without it, a generator dropped without
        // Dispose would keep its native half.
        c.Finalizer<&TextGenerator::Finalize>();
    });
    Script::RegisterClass<TextMesh>(image, [](ClassBuilder<TextMesh>& c) {
        c.Name("ZanthEngine", "TextMesh").Parent<Component>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    // Not sealed, unlike its neighbours, because GUITexture and GUIText below derive from it.
    Script::RegisterClass<GUIElement>(image, [](ClassBuilder<GUIElement>& c) {
        c.Name("ZanthEngine", "GUIElement").Parent<Behaviour>();
        ZANTH_METHOD(HitTest);
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<GUITexture>(image, [](ClassBuilder<GUITexture>& c) {
        c.Name("ZanthEngine", "GUITexture").Parent<GUIElement>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<GUIText>(image, [](ClassBuilder<GUIText>& c) {
        c.Name("ZanthEngine", "GUIText").Parent<GUIElement>().Sealed();
        ZANTH_NATIVE_METHODS();
    });
    Script::RegisterClass<GUILayer>(image, [](ClassBuilder<GUILayer>& c) {
        c.Name("ZanthEngine", "GUILayer").Parent<Behaviour>().Sealed();
        ZANTH_METHOD(HitTest);
        ZANTH_NATIVE_METHODS();
    });
}
} // namespace ZanthEngine
