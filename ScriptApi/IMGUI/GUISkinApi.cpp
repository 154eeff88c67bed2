/*
 * Builds a skin's table of named styles and answers lookups from it. Setters and OnEnable go
 * through Apply, which rebuilds the table completely, while lookup and enumeration build it only
 * if it is still null. Built-in styles go in first and custom ones after them, under keys folded
 * to lower case. A failed GetStyle falls back to one error style shared by all skins. Changing an
 * element inside the custom array does not refresh the table; Apply has to be called afterwards.
 */
#include "ScriptApi/IMGUI/GUISkinApi.h"

#include <string>

#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/CollectionsRegistration.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/IMGUI/GUIPassApi.h"
#include "ScriptApi/IMGUI/GUIStyleApi.h"
#include "ScriptApi/InputApi.h"
#include "ScriptApi/SerializedValueClasses.h"
#include "ScriptApi/TextApi.h"

namespace ZanthEngine
{
GUISkin* GUISkin::current = nullptr;
GUISkin::SkinChangedDelegate* GUISkin::m_SkinChanged = nullptr;
GUIStyle* GUISkin::ms_Error = nullptr;

namespace
{
// Ordinal comparison without regard to case, for the names the skins use.
System::String* FoldedKey(System::String* name)
{
    // Only A to Z are folded, so "textField" becomes "textfield" while letters outside ASCII stay
    // as they are. A null name is treated as an empty one. Storing and looking up must both use
    // this function, or keys with capitals would not be found.
    std::string text = name != nullptr ? Script::ToUTF8(name).c_str() : "";
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return Script::NewString(text.c_str());
}

GUIStyle* NewStyle()
{
    GUIStyle* style = Script::New<GUIStyle>();
    style->Ctor();
    return style;
}
} // namespace

void GUISettings::Ctor()
{
    m_DoubleClickSelectsWord = true;
    m_TripleClickSelectsLine = true;
    m_CursorColor = Color(1, 1, 1, 1);
    m_CursorFlashSpeed = -1;
    m_SelectionColor = Color(0.5f, 0.5f, 1, 1);
}

void GUISkin::Ctor()
{
    // Each skin gets its own settings object, so changing one skin's settings leaves the others
    // alone.
    m_Settings = Script::New<GUISettings>();
    m_Settings->Ctor();
    ScriptableObject::Ctor();
    m_CustomStyles = Script::NewArray<GUIStyle*>(1);
}

void GUISkin::OnEnable()
{
    // Must come first: it creates the table that the loop below reads without a null check.
    Apply();
    GUIStyle** values = styles->_values != nullptr ? styles->_values->Elements<GUIStyle*>() : nullptr;
    const int32_t* hashes = styles->_hashes != nullptr ? styles->_hashes->Elements<int32_t>() : nullptr;
    // Walks the dictionary's raw entries. A hash of -1 marks a removed entry, whose value must not
    // be used.
    for (int32_t i = 0; i < styles->_count; ++i)
        if (hashes[i] != -1 && values[i] != nullptr)
            values[i]->CreateObjectReferences();
}

void GUISkin::set_font(Font* value)
{
    m_Font = value;
    // The default font follows the current skin only; changing the font of another skin leaves it
    // alone until that skin is made current.
    if (current == this)
        GUIStyle::SetDefaultFont(value);
    Apply();
}

void GUISkin::set_customStyles(System::Array* value)
{
    m_CustomStyles = value;
    Apply();
}

GUIStyle* GUISkin::get_error()
{
    // Created on first use and shared by all skins, so a caller that edits the returned style
    // changes it for everyone.
    if (ms_Error == nullptr)
        ms_Error = NewStyle();
    return ms_Error;
}

void GUISkin::Apply()
{
    // A missing array is only logged; the built-in styles are still cached, and BuildStyleCache
    // skips the custom part.
    if (m_CustomStyles == nullptr)
        Debug::Log(Script::NewString("The GUI skin has no custom style array."));
    BuildStyleCache();
}

void GUISkin::BuildStyleCache()
{
// Fills only the empty fields, so styles that were loaded or assigned are kept. Without this step
// the set_name calls below would run on null pointers.
#define ZANTH_SKIN_MAKE(field, property)                                                                  \
    if (field == nullptr)                                                                                 \
        field = NewStyle();
    ZANTH_SKIN_STYLES(ZANTH_SKIN_MAKE)
#undef ZANTH_SKIN_MAKE
    styles = Script::New<StyleTable>();
    // The table's order of keys (window before the text styles), each written into its style's name.
#define ZANTH_SKIN_KEY(field, key)                                                                        \
    {                                                                                                     \
        System::String* name = Script::NewString(#key);                                                   \
        styles->set_Item(FoldedKey(name), field);                                                         \
        field->set_name(name);                                                                            \
    }
    // For textField the key is "textfield", while the style's own name becomes "textField". This
    // list is written by hand, apart from ZANTH_SKIN_STYLES, so a new built-in style has to be
    // added to both. If one style object is assigned to two fields, it ends up with the name of
    // the later line.
    ZANTH_SKIN_KEY(m_box, box)
    ZANTH_SKIN_KEY(m_button, button)
    ZANTH_SKIN_KEY(m_toggle, toggle)
    ZANTH_SKIN_KEY(m_label, label)
    ZANTH_SKIN_KEY(m_window, window)
    ZANTH_SKIN_KEY(m_textField, textField)
    ZANTH_SKIN_KEY(m_textArea, textArea)
    ZANTH_SKIN_KEY(m_horizontalSlider, horizontalSlider)
    ZANTH_SKIN_KEY(m_horizontalSliderThumb, horizontalSliderThumb)
    ZANTH_SKIN_KEY(m_verticalSlider, verticalSlider)
    ZANTH_SKIN_KEY(m_verticalSliderThumb, verticalSliderThumb)
    ZANTH_SKIN_KEY(m_horizontalScrollbar, horizontalScrollbar)
    ZANTH_SKIN_KEY(m_horizontalScrollbarThumb, horizontalScrollbarThumb)
    ZANTH_SKIN_KEY(m_horizontalScrollbarLeftButton, horizontalScrollbarLeftButton)
    ZANTH_SKIN_KEY(m_horizontalScrollbarRightButton, horizontalScrollbarRightButton)
    ZANTH_SKIN_KEY(m_verticalScrollbar, verticalScrollbar)
    ZANTH_SKIN_KEY(m_verticalScrollbarThumb, verticalScrollbarThumb)
    ZANTH_SKIN_KEY(m_verticalScrollbarUpButton, verticalScrollbarUpButton)
    ZANTH_SKIN_KEY(m_verticalScrollbarDownButton, verticalScrollbarDownButton)
    ZANTH_SKIN_KEY(m_ScrollView, scrollView)
#undef ZANTH_SKIN_KEY
    if (m_CustomStyles != nullptr)
    {
        // Custom styles are added last, so one named "Button" replaces the built-in entry in the
        // table, while m_button and its getter still give the built-in style. Among custom styles
        // with the same folded name the last one wins. Null slots are skipped, and custom names
        // are read but not changed.
        GUIStyle** custom = m_CustomStyles->Elements<GUIStyle*>();
        for (int32_t i = 0; i < m_CustomStyles->get_Length(); ++i)
            if (custom[i] != nullptr)
                styles->set_Item(FoldedKey(custom[i]->get_name()), custom[i]);
    }
    // Applied on every rebuild, so the red text and the stretching come back even if the shared
    // style was edited.
    GUIStyle* error = get_error();
    error->set_stretchHeight(true);
    error->get_normal()->set_textColor(Color(1, 0, 0, 1));
}

GUIStyle* GUISkin::FindStyle(System::String* styleName)
{
    // A destroyed skin converts to false although its managed object still exists, so this check
    // runs before the table is touched.
    if (!Object::op_Implicit(this))
    {
        Debug::LogError(Script::NewString("The GUI skin was destroyed; its styles are gone."));
        return nullptr;
    }
    if (styles == nullptr)
        BuildStyleCache();
    // Stays null when the key is missing, which is how GetStyle recognises an unknown name.
    GUIStyle* style = nullptr;
    styles->TryGetValue(FoldedKey(styleName), &style);
    return style;
}

GUIStyle* GUISkin::GetStyle(System::String* styleName)
{
    if (GUIStyle* style = FindStyle(styleName))
        return style;
    Event* event = Event::get_current();
    // The message quotes the name as the caller wrote it, not the folded key. There may be no
    // current event outside a GUI pass, so that case has its own text.
    std::string text = std::string("Unable to find style '") + (styleName ? Script::ToUTF8(styleName).c_str() : "") +
                       "' in skin '" + Script::ToUTF8(get_name()).c_str() + "' " +
                       "during " + (event != nullptr ? GUIEventTypeName(event->get_rawType()) : "no event");
    Debug::LogWarning(Script::NewString(text.c_str()));
    return get_error();
}

GUIStyle* GUISkin::GetStyle(const char* styleName) { return GetStyle(Script::NewString(styleName)); }

void GUISkin::MakeCurrent()
{
    // Set before the delegate is invoked, so handlers that read the current skin or the default
    // font see the new ones.
    current = this;
    GUIStyle::SetDefaultFont(m_Font);
    if (m_SkinChanged != nullptr)
        Script::InvokeDelegate(m_SkinChanged, nullptr);
}

Script::Generator GUISkin::GetEnumerator()
{
    if (styles == nullptr)
        BuildStyleCache();
    // Held in a local because a setter called during the enumeration replaces styles with a new
    // table; the loop then carries on over the old one.
    StyleTable* table = styles;
    for (int32_t i = 0; i < table->_count; ++i)
        if (table->_hashes->Elements<int32_t>()[i] != -1)
            co_yield table->_values->Elements<GUIStyle*>()[i];
}

void RegisterGUISkinClasses(Script::Image* image)
{
    using Script::ClassBuilder;
    // The styles field registered below has this dictionary type.
    Script::RegisterDictionary<System::String*, GUIStyle*>(Script::GetCorlibImage());
    Script::RegisterClass<GUISettings>(image, [](ClassBuilder<GUISettings>& c) {
        c.Name("ZanthEngine", "GUISettings").Sealed().Serializable();
        ZANTH_FIELD(m_DoubleClickSelectsWord);
        ZANTH_FIELD(m_TripleClickSelectsLine);
        ZANTH_FIELD(m_CursorColor);
        ZANTH_FIELD(m_CursorFlashSpeed);
        ZANTH_FIELD(m_SelectionColor);
        ZANTH_METHOD_AS(".ctor", &GUISettings::Ctor);
    });
    Script::RegisterClass<GUISkin::SkinChangedDelegate>(image, [](ClassBuilder<GUISkin::SkinChangedDelegate>& c) {
        c.Name("ZanthEngine", "SkinChangedDelegate").Parent<System::MulticastDelegate>().Sealed();
    });
    Script::RegisterClass<GUISkin>(image, [](ClassBuilder<GUISkin>& c) {
        c.Name("ZanthEngine", "GUISkin").Parent<ScriptableObject>().Sealed();
        ZANTH_FIELD(m_Font);
// Expands the same list that declares the fields, so the registered order matches the declared
// one.
#define ZANTH_SKIN_REGISTER_FIELD(field, property) ZANTH_FIELD(field);
        ZANTH_SKIN_STYLES(ZANTH_SKIN_REGISTER_FIELD)
#undef ZANTH_SKIN_REGISTER_FIELD
        c.ArrayField<GUIStyle*>("m_CustomStyles", &GUISkin::m_CustomStyles);
        ZANTH_FIELD(m_Settings);
        // Not serialized, because the table can be rebuilt from the style fields and custom array;
        // OnEnable does so.
        c.Field("styles", &GUISkin::styles, Script::kFieldPrivate | Script::kFieldNotSerialized);
        c.StaticField("current", &GUISkin::current, Script::kFieldPrivate);
        c.StaticField("m_SkinChanged", &GUISkin::m_SkinChanged, Script::kFieldPrivate);
        c.StaticField("ms_Error", &GUISkin::ms_Error, Script::kFieldPrivate);
        ZANTH_METHOD_AS(".ctor", &GUISkin::Ctor);
        ZANTH_METHOD(OnEnable);
        ZANTH_METHOD(get_font);
        ZANTH_METHOD(set_font);
#define ZANTH_SKIN_REGISTER_ACCESSORS(field, property)                                                    \
    ZANTH_METHOD(get_##property);                                                                         \
    ZANTH_METHOD(set_##property);
        ZANTH_SKIN_STYLES(ZANTH_SKIN_REGISTER_ACCESSORS)
#undef ZANTH_SKIN_REGISTER_ACCESSORS
        ZANTH_METHOD(get_customStyles);
        ZANTH_METHOD(set_customStyles);
        ZANTH_METHOD(get_settings);
        ZANTH_METHOD(get_error);
        ZANTH_METHOD(Apply);
        ZANTH_METHOD(BuildStyleCache);
        ZANTH_METHOD(FindStyle);
        // The cast picks the overload taking a script string; the const char* one is for native
        // callers and is not registered.
        ZANTH_METHOD_AS("GetStyle", static_cast<GUIStyle* (GUISkin::*)(System::String*)>(&GUISkin::GetStyle));
        ZANTH_METHOD(MakeCurrent);
        ZANTH_METHOD(GetEnumerator);
    });
}
} // namespace ZanthEngine
