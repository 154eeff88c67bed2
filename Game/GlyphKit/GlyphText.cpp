#include "Game/GlyphKit/GlyphText.h"

#include <algorithm>
#include <type_traits>

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphKitEvents.h"
#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/ShaderUtilities.h"
#include "Game/GlyphKit/TextContainer.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "ScriptApi/ApplicationServices.h"
#include "ScriptApi/Geometry.h"
#include "ScriptApi/MeshBindings.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/Resources.h"

namespace GlyphKit
{
// The world text's arrays and core over its container: the container's corners and margins; a
// container of default width or height sets no limit there, so the text fits it.
class GlyphTextWorldArrays : public WorldMeshArrays
{
public:
    explicit GlyphTextWorldArrays(GlyphText& owner) : m_owner(owner), core(*this) {}

    void GetCorners(Vector3 corners[4]) const override
    {
        const TextContainer* container = m_owner.m_textContainer;
        for (int i = 0; i < 4; ++i)
            corners[i] = container != nullptr ? container->m_corners[i] : Vector3(0, 0, 0);
    }
    Vector4 GetMargins() const override
    {
        return m_owner.m_textContainer != nullptr ? m_owner.m_textContainer->m_margins : Vector4(0, 0, 0, 0);
    }
    float PackedScaleFactor() const override { return LossyScaleZ(); }
    float LossyScaleZ() const override
    {
        ZanthEngine::Transform* transform = m_owner.get_transform();
        return transform != nullptr ? transform->get_lossyScale().z : 1.0f;
    }
    float GetPadding(bool extra, bool bold) override
    {
        return ShaderUtilities::GetPadding(m_owner.m_sharedMaterial, extra, bold);
    }
    Vector4 GetFontExtent() override { return ShaderUtilities::GetFontExtent(m_owner.m_sharedMaterial); }
    bool IsMaskingEnabled() override { return ShaderUtilities::IsMaskingEnabled(m_owner.m_sharedMaterial); }
    bool HasWeightProperty() override
    {
        return m_owner.m_sharedMaterial != nullptr && m_owner.m_sharedMaterial->HasProperty(ShaderUtilities::ID_WeightNormal);
    }
    bool IsDefaultWidth() const override
    {
        return m_owner.m_textContainer == nullptr || m_owner.m_textContainer->m_isDefaultWidth;
    }
    bool IsDefaultHeight() const override
    {
        return m_owner.m_textContainer == nullptr || m_owner.m_textContainer->m_isDefaultHeight;
    }

    // The mesh gets the handed-over quads only: 4 vertices and 6 indices a visible character.
    void Upload(int32_t vertexCount) override
    {
        ZanthEngine::Mesh* mesh = m_owner.m_mesh;
        if (mesh == nullptr)
            return;
        const size_t count = size_t(std::clamp(vertexCount, 0, VertexCapacity()));
        auto array = [](const auto& values, size_t n) {
            typedef std::decay_t<decltype(values[0])> T;
            System::Array* out = Script::NewArray<T>(int32_t(n));
            std::copy(values.begin(), values.begin() + std::ptrdiff_t(n), out->Elements<T>());
            return out;
        };
        // Triangles first go empty so that shrinking vertices never leaves indices past the end.
        mesh->set_triangles(Script::NewArray<int32_t>(0));
        mesh->set_vertices(array(m_vertices, count));
        mesh->set_uv(array(m_uvs, count));
        mesh->set_uv2(array(m_uv2s, count));
        mesh->set_colors32(array(m_vertColors, count));
        mesh->set_normals(array(m_normals, count));
        mesh->set_tangents(array(m_tangents, count));
        mesh->set_triangles(array(m_triangles, count / 4 * 6));
        // Fixed bounds: a text's renderer must reach the render loop before it has any vertices.
        mesh->set_bounds(GlyphText::DefaultBounds());
    }

    GlyphText& m_owner;
    GlyphTextCore core;
};

ZanthEngine::Bounds GlyphText::DefaultBounds()
{
    return ZanthEngine::Bounds(Vector3(0, 0, 0), Vector3(1000, 1000, 0));
}

void GlyphText::Ctor()
{
    ScriptBehaviour::Ctor();
    m_text = Script::NewString("");
    m_fontColor32 = Color32(255, 255, 255, 255);
    m_fontColor = Color(1, 1, 1, 1);
    m_fontSize = 36;
    m_fontSizeMin = 18;
    m_fontSizeMax = 72;
    m_textAlignment = int32_t(TextAlignmentOptions::TopLeft);
    m_enableWordWrapping = true;
    m_isRichText = true;
    m_isOrthographic = false;
    m_overflowMode = int32_t(TextOverflowModes::Overflow);
}

void GlyphText::Awake()
{
    m_renderer = GetComponent<ZanthEngine::Renderer>();
    m_meshFilter = GetComponent<ZanthEngine::MeshFilter>();
    m_textContainer = GetComponent<TextContainer>();
    if (m_textContainer == nullptr)
        m_textContainer = get_gameObject()->AddComponent<TextContainer>();
    if (m_mesh == nullptr)
    {
        m_mesh = ZanthEngine::Mesh::New();
        m_mesh->set_bounds(DefaultBounds());
    }
    // The 32-bit colour is taken over while the float colour is still white.
    if (m_fontColor == Color(1, 1, 1, 1))
        m_fontColor = Color(float(m_fontColor32.r) / 255, float(m_fontColor32.g) / 255, float(m_fontColor32.b) / 255,
                            float(m_fontColor32.a) / 255);
    if (m_native == nullptr)
        m_native = new GlyphTextWorldArrays(*this);
    LoadFontAsset();
    havePropertiesChanged = true;
    isInputParsingRequired = true;
}

void GlyphText::LoadFontAsset()
{
    if (m_fontAsset == nullptr)
    {
        ZanthEngine::Object* loaded = ZanthEngine::Resources::Load(Script::NewString(defaultFontAssetPath));
        m_fontAsset = Script::As<GlyphTextFont>(loaded);
        if (m_fontAsset == nullptr)
        {
            const std::string message = "There is no font asset to load at \"" + std::string(defaultFontAssetPath) + "\".";
            ZanthEngine::Debug::LogWarning(Script::NewString(message.c_str()));
            return;
        }
    }
    // Every load builds the font's tables (a loaded asset may not have built them yet).
    m_fontAsset->ReadFontDefinition();
    if (m_sharedMaterial == nullptr)
        m_sharedMaterial = m_renderer != nullptr && m_renderer->get_sharedMaterial() != nullptr
                               ? m_renderer->get_sharedMaterial()
                               : m_fontAsset->material;
    if (m_renderer != nullptr && m_renderer->get_sharedMaterial() == nullptr && m_sharedMaterial != nullptr)
        m_renderer->set_sharedMaterial(m_sharedMaterial);
}

namespace
{
void GlyphTextPreRender(void* target)
{
    static_cast<GlyphText*>(target)->OnPreRenderObject();
}
} // namespace

void GlyphText::OnEnable()
{
    if (m_meshFilter != nullptr && m_mesh != nullptr && m_meshFilter->get_sharedMesh() == nullptr)
        m_meshFilter->set_mesh(m_mesh);
    GlyphKit_EventManager::OnPreRenderObject_Event.Add(this, &GlyphTextPreRender);
}

void GlyphText::OnDisable()
{
    GlyphKit_EventManager::OnPreRenderObject_Event.Remove(this, &GlyphTextPreRender);
}

void GlyphText::OnDestroy()
{
    // A destroyed text never stays subscribed (it may be destroyed without being disabled first).
    OnDisable();
    if (m_mesh != nullptr)
        ZanthEngine::Object::DestroyImmediate(m_mesh, false);
    m_mesh = nullptr;
    delete m_native;
    m_native = nullptr;
}

void GlyphText::Reset()
{
    if (m_mesh != nullptr)
        ZanthEngine::Object::DestroyImmediate(m_mesh, false);
    m_mesh = nullptr;
    Awake();
}

void GlyphText::CopySettingsToCore()
{
    GlyphTextCore& core = m_native->core;
    core.m_fontAsset = m_fontAsset;
    core.m_fontSize = m_fontSize;
    core.m_fontSizeMin = m_fontSizeMin;
    core.m_fontSizeMax = m_fontSizeMax;
    core.m_fontStyle = m_fontStyle;
    core.m_fontColor = m_fontColor;
    core.m_characterSpacing = m_characterSpacing;
    core.m_lineSpacing = m_lineSpacing;
    core.m_paragraphSpacing = m_paragraphSpacing;
    core.m_textAlignment = TextAlignmentOptions(m_textAlignment);
    core.m_enableKerning = m_enableKerning;
    core.m_enableWordWrapping = m_enableWordWrapping;
    core.m_enableAutoSizing = m_enableAutoSizing;
    core.m_isRichText = m_isRichText;
    core.m_isOrthographic = m_isOrthographic;
    core.m_overflowMode = TextOverflowModes(m_overflowMode);
    if (isInputParsingRequired)
        core.set_text(m_text);
    core.havePropertiesChanged = true;
}

void GlyphText::OnWillRenderObject()
{
    if (m_textContainer != nullptr && m_textContainer->m_hasChanged)
    {
        m_textContainer->m_hasChanged = false;
        havePropertiesChanged = true;
    }
    if (havePropertiesChanged)
        ForceMeshUpdate();
}

void GlyphText::ForceMeshUpdate()
{
    if (m_native == nullptr || m_fontAsset == nullptr)
        return;
    CopySettingsToCore();
    m_native->core.UpdateMesh();
    havePropertiesChanged = false;
    isInputParsingRequired = false;
}

void GlyphText::set_text(System::String* value)
{
    m_text = value != nullptr ? value : Script::NewString("");
    havePropertiesChanged = true;
    isInputParsingRequired = true;
}

void GlyphText::set_font(GlyphTextFont* value)
{
    if (value == m_fontAsset || value == nullptr)
        return;
    m_fontAsset = value;
    m_sharedMaterial = nullptr;
    LoadFontAsset();
    havePropertiesChanged = true;
    isInputParsingRequired = true;
}

void GlyphText::set_color(Color value)
{
    // World space: any exact difference counts.
    if (GlyphKit_ExtensionMethods::Compare(value, m_fontColor))
        return;
    m_fontColor = value;
    havePropertiesChanged = true;
}

void GlyphText::set_fontSize(float value)
{
    if (value == m_fontSize)
        return;
    m_fontSize = value;
    havePropertiesChanged = true;
}

void GlyphText::set_alignment(int32_t value)
{
    if (value == m_textAlignment)
        return;
    m_textAlignment = value;
    havePropertiesChanged = true;
}

void GlyphText::set_enableWordWrapping(bool value)
{
    if (value == m_enableWordWrapping)
        return;
    m_enableWordWrapping = value;
    havePropertiesChanged = true;
}

void GlyphText::set_isOrthographic(bool value)
{
    if (value == m_isOrthographic)
        return;
    m_isOrthographic = value;
    havePropertiesChanged = true;
}

void GlyphText::set_lineLength(float)
{
    ZanthEngine::Debug::Log(Script::NewString(lineLengthMessage));
}

Vector2 GlyphText::GetPreferredValues() const
{
    if (m_native == nullptr)
        return Vector2(0, 0);
    return Vector2(m_native->core.m_preferredWidth, m_native->core.m_preferredHeight);
}

GlyphTextCore* GlyphText::Core() const
{
    return m_native != nullptr ? &m_native->core : nullptr;
}

ZANTH_REGISTER(GlyphText)
{
    c.Name("GlyphKit", "GlyphText").Parent<ZanthEngine::ScriptBehaviour>();
    ZANTH_FIELD(m_text);
    ZANTH_FIELD(m_fontAsset);
    ZANTH_FIELD(m_sharedMaterial);
    ZANTH_FIELD(m_fontStyle);
    ZANTH_FIELD(m_fontColor32);
    ZANTH_FIELD(m_fontColor);
    ZANTH_FIELD(m_fontSize);
    ZANTH_FIELD(m_fontSizeMin);
    ZANTH_FIELD(m_fontSizeMax);
    ZANTH_FIELD(m_characterSpacing);
    ZANTH_FIELD(m_lineSpacing);
    ZANTH_FIELD(m_paragraphSpacing);
    ZANTH_FIELD(m_lineLength);
    ZANTH_FIELD(m_anchor);
    ZANTH_FIELD(m_textAlignment);
    ZANTH_FIELD(m_enableKerning);
    ZANTH_FIELD(m_enableWordWrapping);
    ZANTH_FIELD(m_enableAutoSizing);
    ZANTH_FIELD(m_isRichText);
    ZANTH_FIELD(m_isOrthographic);
    ZANTH_FIELD(m_overflowMode);
    ZANTH_PRIVATE_FIELD(m_renderer);
    ZANTH_PRIVATE_FIELD(m_meshFilter);
    ZANTH_PRIVATE_FIELD(m_mesh);
    ZANTH_PRIVATE_FIELD(m_textContainer);
    ZANTH_METHOD_AS(".ctor", &GlyphText::Ctor);
    ZANTH_METHOD(Awake);
    ZANTH_METHOD(OnEnable);
    ZANTH_METHOD(OnDisable);
    ZANTH_METHOD(OnDestroy);
    ZANTH_METHOD(Reset);
    ZANTH_METHOD(OnWillRenderObject);
    ZANTH_METHOD(OnDidApplyAnimationProperties);
    ZANTH_METHOD(ForceMeshUpdate);
    ZANTH_METHOD(get_text);
    ZANTH_METHOD(set_text);
    ZANTH_METHOD(get_color);
    ZANTH_METHOD(set_color);
    ZANTH_METHOD(get_fontSize);
    ZANTH_METHOD(set_fontSize);
}

void RegisterGlyphTextClasses(Script::Image* image)
{
    // The container first: the text holds one.
    RegisterTextContainerClasses(image);
    Script::RegisterClass<GlyphText>(image);
}
} // namespace GlyphKit
