/*
 * Draws text as a mesh in world space. The setters store values and raise havePropertiesChanged;
 * OnWillRenderObject later copies the settings into the layout core and has it rebuild the mesh.
 * The core works through GlyphTextWorldArrays, which answers its questions about container, scale
 * and material and uploads the finished quads. Awake has to run first, because it finds or adds
 * the components and creates the mesh and the native part; without that part or a font,
 * OnWillRenderObject returns at once. OnDestroy deletes both mesh and native part.
 */
#include "Game/GlyphKit/GlyphText.h"

#include <algorithm>
#include <type_traits>

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphKitEvents.h"
#include "Game/GlyphKit/GlyphTextArrays.h"
#include "Game/GlyphKit/GlyphTextCore.h"
#include "Game/GlyphKit/TextSettingsCopy.h"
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
#include "ScriptApi/TextureApi.h"

namespace GlyphKit
{
// The world text's arrays and core over its container: the container's corners and margins; a
// container of default width or height sets no limit there, so the text fits it.
class GlyphTextWorldArrays : public WorldMeshArrays
{
public:
    // m_owner is declared ahead of core and is therefore bound before the core's constructor
    // receives this object. Keep the two members in that order.
    explicit GlyphTextWorldArrays(GlyphText& owner) : m_owner(owner), core(*this) {}

    void GetCorners(Vector3 corners[4]) const override
    {
        const TextContainer* container = m_owner.m_textContainer;
        // Without a container all four corners fall on the origin. IsDefaultWidth and
        // IsDefaultHeight answer true in that case, so the zero size is not meant as a limit.
        for (int i = 0; i < 4; ++i)
            corners[i] = container != nullptr ? container->m_corners[i] : Vector3(0, 0, 0);
    }
    Vector4 GetMargins() const override
    {
        return m_owner.m_textContainer != nullptr ? m_owner.m_textContainer->m_margins : Vector4(0, 0, 0, 0);
    }
    // The packed scale is the world scale along z, the same axis whose old and new values
    // OnWillRenderObject passes on when it rescales kept vertices.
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
    void EnableMasking() override
    {
        // The owner leaves its flag alone when the material has no mask property. The core
        // therefore copies the flag that results and does not assume that the call succeeded.
        m_owner.EnableMasking();
        core.m_isMaskingEnabled = m_owner.m_isMaskingEnabled;
    }
    void DisableMasking() override
    {
        m_owner.DisableMasking();
        core.m_isMaskingEnabled = m_owner.m_isMaskingEnabled;
    }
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
        // A count out of range is cut to fit: -4 becomes 0, and a count above the capacity becomes
        // the capacity.
        const size_t count = size_t(std::clamp(vertexCount, 0, VertexCapacity()));
        // Copies the first n values into a new script array. The element type is taken from the
        // container, with the const reference of its operator[] stripped by decay.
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
        // The division comes before the multiplication so that only whole quads get indices: 8
        // vertices give 12 indices, and 10 would give 12 as well.
        mesh->set_triangles(array(m_triangles, count / 4 * 6));
        // Without quads the fixed bounds: a text's renderer must reach the render loop, which lays it out,
        // before it has any vertices. With them their own box, so that the loop knows where the text draws
        // (a kept frame draws again only there).
        if (count == 0)
        {
            mesh->set_bounds(GlyphText::DefaultBounds());
            return;
        }
        // The box starts at the first vertex and not at zero, otherwise it would stretch to the
        // origin for text that lies away from it.
        Vector3 low = m_vertices[0], high = m_vertices[0];
        for (size_t i = 1; i < count; ++i)
        {
            const Vector3& v = m_vertices[i];
            low = Vector3(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
            high = Vector3(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
        }
        // Bounds takes a centre and a full size: corners (0, 0, 0) and (4, 2, 0) give centre (2,
        // 1, 0) and size (4, 2, 0).
        mesh->set_bounds(ZanthEngine::Bounds((low + high) * 0.5f, high - low));
    }

    // The owner creates this object in Awake and deletes it in OnDestroy, so the reference holds
    // for as long as the object lives.
    GlyphText& m_owner;
    GlyphTextCore core;
};

// The box is flat and reaches 500 units from the origin to each side in x and y. It stands in
// until a layout has uploaded quads and again after each set_text.
ZanthEngine::Bounds GlyphText::DefaultBounds()
{
    return ZanthEngine::Bounds(Vector3(0, 0, 0), Vector3(1000, 1000, 0));
}

void GlyphText::Ctor()
{
    ScriptBehaviour::Ctor();
    m_text = Script::NewString("");
    // Both forms of the colour start white, so the takeover in Awake does not fire for a text that
    // keeps the defaults.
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
    m_faceColor = Color32(255, 255, 255, 255);
    m_outlineColor = Color32(0, 0, 0, 255);
    m_fontColorGradient = VertexGradient(Color(1, 1, 1, 1));
    m_ignoreCulling = true;
    m_maxVisibleCharacters = -1;
    m_maxVisibleLines = -1;
    m_maskType = 0; // MaskOff
}

// Finds or adds the components, creates what is still missing, loads the font and lays the text
// out. It can run more than once, since Reset calls it again; the mesh and the native part are
// made only while their pointers are null.
void GlyphText::Awake()
{
    // A colour kept only as 32 bits (older texts) is taken over while the float colour is white.
    const Color from32(m_fontColor32);
    // With a red 32-bit colour and a white float colour the float one turns red. A float colour
    // other than white wins over whatever the 32-bit field holds.
    if (m_fontColor == Color(1, 1, 1, 1) && from32 != Color(1, 1, 1, 1))
    {
        ZanthEngine::Debug::LogWarning(Script::NewString(colorConversionWarning));
        m_fontColor = from32;
    }
    m_textContainer = GetComponent<TextContainer>();
    if (m_textContainer == nullptr)
        m_textContainer = get_gameObject()->AddComponent<TextContainer>();
    m_renderer = GetComponent<ZanthEngine::Renderer>();
    // A text with nothing to draw its mesh gets a mesh renderer, which draws the filter's mesh.
    if (m_renderer == nullptr)
        m_renderer = get_gameObject()->AddComponent<ZanthEngine::MeshRenderer>();
    m_meshFilter = GetComponent<ZanthEngine::MeshFilter>();
    if (m_meshFilter == nullptr)
        m_meshFilter = get_gameObject()->AddComponent<ZanthEngine::MeshFilter>();
    if (m_mesh == nullptr)
    {
        // The mesh belongs to this component, and OnDestroy and Reset destroy it explicitly.
        m_mesh = ZanthEngine::Mesh::New();
        m_mesh->set_hideFlags(ZanthEngine::kHideAndDontSave);
        m_mesh->set_bounds(DefaultBounds());
        if (m_meshFilter != nullptr)
        {
            m_meshFilter->set_mesh(m_mesh);
            m_meshFilter->set_hideFlags(ZanthEngine::kHideInInspector);
        }
    }
    // This has to precede LoadFontAsset, which writes the padding and the underline glyph into the
    // core and skips both while there is no native part.
    if (m_native == nullptr)
        m_native = new GlyphTextWorldArrays(*this);
    LoadFontAsset();
    // Without a font nothing is laid out. OnWillRenderObject also returns early until a font is
    // assigned.
    if (m_fontAsset == nullptr)
        return;
    // A limit of zero counts as not set and is derived from the font size: size 36 gives 18 and
    // 72, the same limits that Ctor sets.
    if (m_fontSizeMin == 0)
        m_fontSizeMin = m_fontSize * 0.5f;
    if (m_fontSizeMax == 0)
        m_fontSizeMax = m_fontSize * 2;
    havePropertiesChanged = true;
    isInputParsingRequired = true;
    // Called directly so that the first layout does not wait for a render call.
    OnWillRenderObject();
}

// Recomputes the quads' padding from the materials and the core's bold state. When the renderer
// returns a material array the padding takes in all of it; m_sharedMaterial alone serves only
// without one. The font extent comes from m_sharedMaterial in both cases.
void GlyphText::UpdatePadding()
{
    if (m_native == nullptr)
        return;
    GlyphTextCore& core = m_native->core;
    System::Array* shared = m_renderer != nullptr ? m_renderer->get_sharedMaterials() : nullptr;
    core.m_padding = shared != nullptr ? ShaderUtilities::GetPadding(shared->Elements<ZanthEngine::Material*>(), shared->get_Length(),
                                                                     m_enableExtraPadding, core.m_isUsingBold)
                                       : ShaderUtilities::GetPadding(m_sharedMaterial, m_enableExtraPadding, core.m_isUsingBold);
    core.m_alignmentPadding = ShaderUtilities::GetFontExtent(m_sharedMaterial);
}

// Settles the font, the material and the renderer's state together. Without a font it loads the
// default one along with that font's material; with one it checks whether the current material
// still fits. Awake, set_font and a font that reports changes all come through here.
void GlyphText::LoadFontAsset()
{
    // This comes first because the code below and UpdatePadding work with the shader property IDs.
    ShaderUtilities::GetShaderPropertyIDs();
    const int32_t zTest = ZanthEngine::Shader::PropertyToID(Script::NewString(ShaderUtilities::ShaderTag_ZTestMode));
    if (m_fontAsset == nullptr)
    {
        ZanthEngine::Object* loaded = ZanthEngine::Resources::Load(Script::NewString(defaultFontAssetPath));
        m_fontAsset = Script::As<GlyphTextFont>(loaded);
        if (m_fontAsset == nullptr)
        {
            const std::string message = "There is no font asset to load at \"" + std::string(defaultFontAssetPath) + "\".";
            ZanthEngine::Debug::LogWarning(Script::NewString(message.c_str()));
            // m_fontAsset stays null on this path, which is why Awake and OnWillRenderObject test
            // it after the call.
            return;
        }
        // Every load builds the font's tables (a loaded asset may not have built them yet).
        m_fontAsset->ReadFontDefinition();
        m_sharedMaterial = m_fontAsset->material;
        if (m_renderer != nullptr)
        {
            m_renderer->set_sharedMaterial(m_sharedMaterial);
            m_renderer->set_castShadows(false);
        }
        if (m_sharedMaterial != nullptr)
        {
            // These writes go to the font's shared material and so show on everything drawn with
            // it.
            m_sharedMaterial->SetFloat(ZanthEngine::Shader::PropertyToID(Script::NewString(ShaderUtilities::ShaderTag_CullMode)), 0);
            m_sharedMaterial->SetFloat(zTest, 4);
        }
    }
    else
    {
        m_fontAsset->ReadFontDefinition();
        // The renderer keeps its material only while that draws the font's own atlas.
        ZanthEngine::Material* current = m_renderer != nullptr ? m_renderer->get_sharedMaterial() : m_sharedMaterial;
        ZanthEngine::Texture* main = current != nullptr ? current->GetTexture(ShaderUtilities::ID_MainTex) : nullptr;
        // The textures are compared by instance. A material variant on the same atlas survives a
        // reload, while a font with another atlas, or a material or font without a texture, brings
        // in the font's own material.
        if (current == nullptr || main == nullptr || m_fontAsset->atlas == nullptr ||
            main->GetInstanceID() != m_fontAsset->atlas->GetInstanceID())
            current = m_fontAsset->material;
        if (m_renderer != nullptr)
            m_renderer->set_sharedMaterial(current);
        m_sharedMaterial = current;
        if (m_sharedMaterial != nullptr)
            m_sharedMaterial->SetFloat(zTest, 4);
        // Shadows depend on the number of passes: a material with one pass casts none, one with
        // two does.
        if (m_renderer != nullptr)
            m_renderer->set_castShadows(m_sharedMaterial != nullptr && m_sharedMaterial->get_passCount() > 1);
    }
    if (m_renderer != nullptr)
        m_renderer->set_receiveShadows(false);
    // The padding depends on the material, so it is computed after the branches above have chosen
    // one.
    UpdatePadding();
    m_isMaskingEnabled = ShaderUtilities::IsMaskingEnabled(m_sharedMaterial);
    // 95 is the character code of the underscore. The font's tables have just been built, so the
    // glyph is looked up anew on every load; a font without it gives a warning and leaves a null
    // pointer in the core.
    GlyphInfo* underline = m_fontAsset->FindGlyph(95);
    if (underline == nullptr)
        ZanthEngine::Debug::LogWarning(Script::NewString(underlineGlyphMissingWarning));
    if (m_native != nullptr)
        m_native->core.m_cached_Underline_GlyphInfo = underline;
}

namespace
{
// The event takes a plain function and a target, and this one casts the target back to the text.
// OnEnable and OnDisable have to pass the same pair so that Remove matches what Add stored.
void GlyphTextPreRender(void* target)
{
    static_cast<GlyphText*>(target)->OnPreRenderObject();
}
} // namespace

void GlyphText::OnEnable()
{
    // A filter that has lost its mesh gets this one again; any other mesh found there is left in
    // place.
    if (m_meshFilter != nullptr && m_mesh != nullptr && m_meshFilter->get_sharedMesh() == nullptr)
        m_meshFilter->set_mesh(m_mesh);
    GlyphKit_EventManager::OnPreRenderObject_Event.Add(this, &GlyphTextPreRender);
}

void GlyphText::OnDisable()
{
    GlyphKit_EventManager::OnPreRenderObject_Event.Remove(this, &GlyphTextPreRender);
}

// A text that was disabled first runs OnDisable a second time here, so Remove is called again for
// a pair that is already gone.
void GlyphText::OnDestroy()
{
    // A destroyed text never stays subscribed (it may be destroyed without being disabled first).
    OnDisable();
    if (m_mesh != nullptr)
        ZanthEngine::Object::DestroyImmediate(m_mesh, false);
    m_mesh = nullptr;
    // With the pointer cleared, a late OnWillRenderObject returns at once and the layout getters
    // answer zero.
    delete m_native;
    m_native = nullptr;
}

// Replaces the mesh and sets the component up again. The pointer has to be cleared, because Awake
// creates a mesh only when there is none; the native part is kept and reused.
void GlyphText::Reset()
{
    if (m_mesh != nullptr)
        ZanthEngine::Object::DestroyImmediate(m_mesh, false);
    m_mesh = nullptr;
    Awake();
}

// Expects m_native to exist, which OnWillRenderObject has checked by then.
void GlyphText::CopySettingsToCore()
{
    GlyphTextCore& core = m_native->core;
    CopyCommonTextSettings(*this, core);
    // Awake, set_text, set_font and set_richText raise this flag. After a change of colour or size
    // the core goes on with the text it already has.
    if (isInputParsingRequired)
        core.set_text(m_text);
    // Raised without a test, because the caller has already decided that a layout is due.
    core.havePropertiesChanged = true;
}

// Polls the transform, the container and the font for changes and lays the text out if any of
// them, or a setter, asks for it. The steps depend on their order: the font and its material are
// settled first, then the mask, then the settings are copied and the mesh is built.
void GlyphText::OnWillRenderObject()
{
    if (m_native == nullptr || m_fontAsset == nullptr)
        return;
    ZanthEngine::Transform* transform = get_transform();
    // The flag also goes up when the object merely moves or turns. Comparing the scale keeps such
    // changes from causing a layout.
    if (transform != nullptr && transform->get_hasChanged())
    {
        transform->set_hasChanged(false);
        const Vector3 scale = transform->get_lossyScale();
        // If z goes from 1 to 2 and nothing else is pending, the core rescales with 1 and 2. A
        // former z of 0 gives no base to rescale from, so that case takes a full layout, as do a
        // pending change and an empty text.
        if (scale != m_previousLossyScale)
        {
            // Only the scale changed: the kept vertices are rescaled, with no new layout.
            if (!havePropertiesChanged && m_previousLossyScale.z != 0 && m_text != nullptr && m_text->get_Length() != 0)
                m_native->core.UpdateSDFScale(m_previousLossyScale.z, scale.z);
            else
                havePropertiesChanged = true;
            // Stored on both paths, so the next comparison starts from the scale the vertices were
            // last brought to.
            m_previousLossyScale = scale;
        }
    }
    // The container's changes are polled whether or not the transform moved.
    if (m_textContainer != nullptr && m_textContainer->m_hasChanged)
    {
        m_textContainer->m_hasChanged = false;
        // The mask is computed from the container's rectangle, pivot and margins, so a changed
        // container makes it stale along with the layout.
        isMaskUpdateRequired = true;
        havePropertiesChanged = true;
    }
    // Nothing is pending, so the mesh of the last layout stays as it is.
    if (!havePropertiesChanged && !m_fontAsset->propertiesChanged)
        return;
    if (m_fontAsset->propertiesChanged)
    {
        LoadFontAsset();
        if (m_fontAsset == nullptr || m_renderer == nullptr || m_renderer->get_sharedMaterial() == nullptr)
            return;
        // Cleared only once a font and a material are in place; after an early return above, the
        // next call tries the load again.
        m_fontAsset->propertiesChanged = false;
    }
    if (isMaskUpdateRequired)
    {
        UpdateMask();
        isMaskUpdateRequired = false;
    }
    CopySettingsToCore();
    m_native->core.checkPaddingRequired = true;
    m_native->core.UpdateMesh();
    // The flags fall only after the layout, so an early return before this point leaves the work
    // pending.
    havePropertiesChanged = false;
    isInputParsingRequired = false;
}

// Lays the text out now and not at the next render call, so get_bounds and GetPreferredValues can
// be read right after a change. Without a font or native part the request stays pending.
void GlyphText::ForceMeshUpdate()
{
    havePropertiesChanged = true;
    OnWillRenderObject();
}

// Null is stored as an empty string. There is no comparison with the old text, so assigning an
// equal string also parses and lays out again.
void GlyphText::set_text(System::String* value)
{
    m_text = value != nullptr ? value : Script::NewString("");
    havePropertiesChanged = true;
    isInputParsingRequired = true;
    // the new text reaches the render loop that lays it out, wherever the old one lay
    if (m_mesh != nullptr)
        m_mesh->set_bounds(DefaultBounds());
}

// Null is ignored, so a font cannot be removed this way.
void GlyphText::set_font(GlyphTextFont* value)
{
    if (value == m_fontAsset || value == nullptr)
        return;
    m_fontAsset = value;
    // Drops the old font's material, so that it cannot be picked again when there is no renderer
    // to ask.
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

// Returns on an equal value, as several setters below do, so a script that assigns the same size
// every frame causes no layout.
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

// The argument is ignored and only a message is logged; the width of the text comes from its
// container.
void GlyphText::set_lineLength(float)
{
    ZanthEngine::Debug::Log(Script::NewString(lineLengthMessage));
}

// ----- materials ------------------------------------------------------------------------------------------


void GlyphText::CreateMaterialInstance()
{
    if (m_sharedMaterial == nullptr)
        return;
    m_fontMaterial = ZanthEngine::Material::New(m_sharedMaterial);
    // The keywords carry the mask switches that SetMaskKeywords sets, so the copy has to start
    // with the same ones to draw alike.
    m_fontMaterial->set_shaderKeywords(m_sharedMaterial->get_shaderKeywords());
    const std::string name = std::string(Script::ToUTF8(m_fontMaterial->get_name()).c_str()) + worldMaterialInstanceSuffix;
    m_fontMaterial->set_name(Script::NewString(name.c_str()));
}

// Gives the renderer a private copy of the material. Both fields are read back from the renderer
// after the assignment, so they point to that copy and not to the argument.
void GlyphText::SetFontMaterial(ZanthEngine::Material* mat)
{
    // The renderer is looked up here for calls that come before Awake has stored it.
    if (m_renderer == nullptr)
        m_renderer = GetComponent<ZanthEngine::Renderer>();
    if (m_renderer == nullptr)
        return;
    m_renderer->set_material(mat);
    m_fontMaterial = m_sharedMaterial = m_renderer->get_material();
    UpdatePadding();
}

// Unlike SetFontMaterial, this keeps the material shared with its other users and leaves
// m_fontMaterial as it is.
void GlyphText::SetSharedFontMaterial(ZanthEngine::Material* mat)
{
    if (m_renderer == nullptr)
        m_renderer = GetComponent<ZanthEngine::Renderer>();
    if (m_renderer == nullptr)
        return;
    m_renderer->set_sharedMaterial(mat);
    m_sharedMaterial = m_renderer->get_sharedMaterial();
    UpdatePadding();
}

namespace
{
// The renderer's own material (a private copy, made on first use); null without a renderer.
ZanthEngine::Material* OwnMaterial(ZanthEngine::Renderer* renderer)
{
    return renderer != nullptr ? renderer->get_material() : nullptr;
}
} // namespace

void GlyphText::SetShaderType()
{
    ZanthEngine::Material* own = OwnMaterial(m_renderer);
    if (own == nullptr)
        return;
    // Depth test and render queue change as a pair: 8 with 4000 for an overlay, 4 with -1
    // otherwise, so switching back rewrites both.
    own->SetFloat(ShaderUtilities::PropertyID(ShaderUtilities::ShaderTag_ZTestMode), m_isOverlay ? 8.0f : 4.0f);
    own->set_renderQueue(m_isOverlay ? 4000 : -1);
    m_sharedMaterial = own;
}

void GlyphText::SetOutlineThickness(float thickness)
{
    ZanthEngine::Material* own = OwnMaterial(m_renderer);
    if (own == nullptr)
        return;
    // The shader gets a value from 0 to 1, so a thickness of 1.5 is written as 1.
    own->SetFloat(ShaderUtilities::ID_OutlineWidth, std::clamp(thickness, 0.0f, 1.0f));
    // Remembering the copy keeps get_fontMaterial and UpdateMask from creating another one.
    if (m_fontMaterial == nullptr)
        m_fontMaterial = own;
}

void GlyphText::SetFaceColor(Color32 color)
{
    ZanthEngine::Material* own = OwnMaterial(m_renderer);
    if (own == nullptr)
        return;
    // The material takes the float form of the colour, in which a byte of 255 becomes 1.
    own->SetColor(ShaderUtilities::ID_FaceColor, Color(color));
    if (m_fontMaterial == nullptr)
        m_fontMaterial = own;
}

void GlyphText::SetOutlineColor(Color32 color)
{
    ZanthEngine::Material* own = OwnMaterial(m_renderer);
    if (own == nullptr)
        return;
    own->SetColor(ShaderUtilities::ID_OutlineColor, Color(color));
    if (m_fontMaterial == nullptr)
        m_fontMaterial = own;
}

// Writes to the renderer's own copy, so other texts with the same font keep their culling. The 0
// for culling off is also what LoadFontAsset writes for the default font.
void GlyphText::SetCulling()
{
    if (ZanthEngine::Material* own = OwnMaterial(m_renderer))
        own->SetFloat(ShaderUtilities::PropertyID(ShaderUtilities::ShaderTag_CullMode), m_isCullingEnabled ? 2.0f : 0.0f);
}

void GlyphText::SetPerspectiveCorrection()
{
    // This writes through m_sharedMaterial, so the value reaches other users of the material
    // unless the text already has a copy of its own.
    if (m_sharedMaterial != nullptr)
        m_sharedMaterial->SetFloat(ShaderUtilities::ID_PerspectiveFilter, m_isOrthographic ? 0.0f : 0.875f);
}

// For use after the material has been changed directly: the quads contain the padding, so a new
// value also needs a layout.
void GlyphText::UpdateMeshPadding()
{
    UpdatePadding();
    havePropertiesChanged = true;
}

void GlyphText::EnableMasking()
{
    // A shader without the mask property cannot clip, so the call changes nothing and the flag
    // keeps its value.
    if (m_sharedMaterial == nullptr || !m_sharedMaterial->HasProperty(ShaderUtilities::ID_MaskCoord))
        return;
    ShaderUtilities::SetMaskKeywords(m_sharedMaterial, true);
    // The flag has to be up before UpdateMask, which returns at once while it is down.
    m_isMaskingEnabled = true;
    UpdateMask();
}

void GlyphText::DisableMasking()
{
    if (m_sharedMaterial == nullptr || !m_sharedMaterial->HasProperty(ShaderUtilities::ID_MaskCoord))
        return;
    // The keywords do the switching off. With the flag down, the closing UpdateMask returns early
    // and leaves the mask values as they were.
    ShaderUtilities::SetMaskKeywords(m_sharedMaterial, false);
    m_isMaskingEnabled = false;
    UpdateMask();
}

// Computes the clipping box as a centre and half sizes. Take a 10 by 4 rectangle, pivot (0.5,
// 0.5), margins x 1 and z 3, the others 0, and a horizontal softness of 2. The centre is (-1, 0),
// softX is cut to 1, the half width is 3 + 1 = 4 and the half height is 2.
void GlyphText::UpdateMask()
{
    if (!m_isMaskingEnabled || m_textContainer == nullptr)
        return;
    if (m_fontMaterial == nullptr)
        CreateMaterialInstance();
    if (m_fontMaterial == nullptr || m_sharedMaterial == nullptr)
        return;
    const ZanthEngine::Rect R = m_textContainer->m_rect;
    const Vector2 P = m_textContainer->m_pivot;
    const Vector4 M = m_textContainer->m_margins;
    // Negative margins count as zero here, so they do not widen the box beyond the container.
    const Vector4 Mp(std::max(M.x, 0.0f), std::max(M.y, 0.0f), std::max(M.z, 0.0f), std::max(M.w, 0.0f));
    // The soft edge lies in the margin outside the box, so it can be no wider than the smaller of
    // the two margins. A negative margin brings it to 0.
    const float softX = std::max(0.0f, std::min(std::min(M.x, M.z), m_sharedMaterial->GetFloat(ShaderUtilities::ID_MaskSoftnessX)));
    const float softY = std::max(0.0f, std::min(std::min(M.y, M.w), m_sharedMaterial->GetFloat(ShaderUtilities::ID_MaskSoftnessY)));
    // In the object's own space: no position term.
    const float cx = R.get_width() * (0.5f - P.x) + (Mp.x - Mp.z) * 0.5f;
    // The order is w minus y where the line above has x minus z, because a larger y margin moves
    // the centre down.
    const float cy = R.get_height() * (0.5f - P.y) + (Mp.w - Mp.y) * 0.5f;
    m_fontMaterial->SetVector(ShaderUtilities::ID_MaskCoord,
                              Vector4(cx, cy, (R.get_width() - Mp.x - Mp.z) * 0.5f + softX,
                                      (R.get_height() - Mp.y - Mp.w) * 0.5f + softY));
    // The softness is written in its cut form, since the half sizes above were widened by exactly
    // these amounts.
    m_fontMaterial->SetFloat(ShaderUtilities::ID_MaskSoftnessX, softX);
    m_fontMaterial->SetFloat(ShaderUtilities::ID_MaskSoftnessY, softY);
}

// ----- further properties -------------------------------------------------------------------------------------

ZanthEngine::Material* GlyphText::get_fontMaterial()
{
    // The first read has a side effect: it gives the renderer a private copy, and m_sharedMaterial
    // then points to it. Without a renderer the shared material is returned unchanged.
    if (m_fontMaterial == nullptr)
        SetFontMaterial(m_sharedMaterial);
    return m_sharedMaterial;
}

void GlyphText::set_fontMaterial(ZanthEngine::Material* value)
{
    SetFontMaterial(value);
    havePropertiesChanged = true;
}

ZanthEngine::Material* GlyphText::get_fontSharedMaterial()
{
    // The renderer is preferred to the field, so a material assigned directly to the renderer is
    // reported too.
    return m_renderer != nullptr ? m_renderer->get_sharedMaterial() : m_sharedMaterial;
}

void GlyphText::set_fontSharedMaterial(ZanthEngine::Material* value)
{
    if (value == m_sharedMaterial)
        return;
    SetSharedFontMaterial(value);
    havePropertiesChanged = true;
}

void GlyphText::set_isOverlay(bool value)
{
    // No comparison: the same value rewrites the material too.
    m_isOverlay = value;
    SetShaderType();
    havePropertiesChanged = true;
}

void GlyphText::set_faceColor(Color32 value)
{
    // An equal colour stops here, before SetFaceColor would make the renderer create its private
    // material.
    if (GlyphKit_ExtensionMethods::Compare(value, m_faceColor))
        return;
    SetFaceColor(value);
    havePropertiesChanged = true;
    m_faceColor = value;
}

void GlyphText::set_outlineColor(Color32 value)
{
    if (GlyphKit_ExtensionMethods::Compare(value, m_outlineColor))
        return;
    SetOutlineColor(value);
    havePropertiesChanged = true;
    m_outlineColor = value;
}

void GlyphText::set_outlineWidth(float value)
{
    SetOutlineThickness(value);
    havePropertiesChanged = true;
    // The outline's width enters into the padding, so the core has to check it again before it
    // builds the quads.
    if (m_native != nullptr)
        m_native->core.checkPaddingRequired = true;
    m_outlineWidth = value;
}

void GlyphText::set_colorGradient(VertexGradient value)
{
    // There is no comparison here or in the next setter, so an equal value causes a layout as
    // well.
    havePropertiesChanged = true;
    m_fontColorGradient = value;
}

void GlyphText::set_enableVertexGradient(bool value)
{
    havePropertiesChanged = true;
    m_enableVertexGradient = value;
}

void GlyphText::set_fontStyle(int32_t value)
{
    m_fontStyle = value;
    havePropertiesChanged = true;
    // Bold text has its own padding, so a change of style needs the check too.
    if (m_native != nullptr)
        m_native->core.checkPaddingRequired = true;
}

namespace
{
// Stores a value and raises the flag only when it differs. The flag is never lowered here, so a
// change that is already pending survives an equal assignment.
template<class T>
void SetIfChanged(T& field, T value, bool& flag)
{
    if (value == field)
        return;
    flag = true;
    field = value;
}
} // namespace

void GlyphText::set_characterSpacing(float value)
{
    SetIfChanged(m_characterSpacing, value, havePropertiesChanged);
}

void GlyphText::set_lineSpacing(float value)
{
    SetIfChanged(m_lineSpacing, value, havePropertiesChanged);
}

void GlyphText::set_paragraphSpacing(float value)
{
    SetIfChanged(m_paragraphSpacing, value, havePropertiesChanged);
}

void GlyphText::set_richText(bool value)
{
    m_isRichText = value;
    // Whether tags count is settled when the text is parsed, so a new layout alone would not be
    // enough.
    isInputParsingRequired = true;
    havePropertiesChanged = true;
}

void GlyphText::set_OverflowMode(int32_t value)
{
    m_overflowMode = value;
    havePropertiesChanged = true;
}

void GlyphText::set_enableKerning(bool value)
{
    SetIfChanged(m_enableKerning, value, havePropertiesChanged);
}

void GlyphText::set_anchorDampening(bool value)
{
    SetIfChanged(m_anchorDampening, value, havePropertiesChanged);
}

void GlyphText::set_extraPadding(bool value)
{
    if (value == m_enableExtraPadding)
        return;
    havePropertiesChanged = true;
    // The switch is one of the inputs of GetPadding, so the stored padding no longer holds.
    if (m_native != nullptr)
        m_native->core.checkPaddingRequired = true;
    m_enableExtraPadding = value;
}

void GlyphText::set_overrideColorTags(bool value)
{
    SetIfChanged(m_overrideHtmlColors, value, havePropertiesChanged);
}

void GlyphText::set_enableCulling(bool value)
{
    m_isCullingEnabled = value;
    // SetCulling reads the field, so the field has to be stored first.
    SetCulling();
    havePropertiesChanged = true;
}

void GlyphText::set_maskType(int32_t value)
{
    m_maskType = value;
    havePropertiesChanged = true;
    // OnWillRenderObject looks at this flag only after its early return, so it takes effect only
    // together with havePropertiesChanged.
    isMaskUpdateRequired = true;
}

int32_t GlyphText::get_sortingLayerID()
{
    // The sorting values live in the renderer alone. Without one, reads give 0 and writes are
    // dropped.
    return m_renderer != nullptr ? m_renderer->get_sortingLayerID() : 0;
}

void GlyphText::set_sortingLayerID(int32_t value)
{
    if (m_renderer != nullptr)
        m_renderer->set_sortingLayerID(value);
}

int32_t GlyphText::get_sortingOrder()
{
    return m_renderer != nullptr ? m_renderer->get_sortingOrder() : 0;
}

void GlyphText::set_sortingOrder(int32_t value)
{
    if (m_renderer != nullptr)
        m_renderer->set_sortingOrder(value);
}

float GlyphText::get_fontScale() const
{
    // This and the preferred sizes are results of the last layout; a pending change shows only
    // after OnWillRenderObject or ForceMeshUpdate.
    return m_native != nullptr ? m_native->core.m_fontScale : 0;
}

float GlyphText::get_preferredWidth() const
{
    return m_native != nullptr ? m_native->core.m_preferredWidth : 0;
}

// Between set_text and the next layout this returns the large default box and not the extent of
// the text.
ZanthEngine::Bounds GlyphText::get_bounds() const
{
    if (m_mesh == nullptr)
        return ZanthEngine::Bounds(Vector3(0, 0, 0), Vector3(0, 0, 0));
    return m_mesh->get_bounds();
}

Vector2 GlyphText::GetPreferredValues() const
{
    if (m_native == nullptr)
        return Vector2(0, 0);
    return Vector2(m_native->core.m_preferredWidth, m_native->core.m_preferredHeight);
}

// The pointer is only lent: it is null before Awake, and OnDestroy deletes the object behind it.
// The same holds for the core returned below.
const WorldMeshArrays* GlyphText::Arrays() const
{
    return m_native;
}

GlyphTextCore* GlyphText::Core() const
{
    return m_native != nullptr ? &m_native->core : nullptr;
}

// Makes the class, its fields and its methods known to the script runtime by name. m_native is not
// among the fields, since it is plain C++ memory released in OnDestroy.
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
    ZANTH_FIELD(m_isOverlay);
    ZANTH_FIELD(m_enableVertexGradient);
    ZANTH_FIELD(m_anchorDampening);
    ZANTH_FIELD(m_overrideHtmlColors);
    ZANTH_FIELD(m_enableExtraPadding);
    ZANTH_FIELD(m_ignoreCulling);
    ZANTH_FIELD(m_isCullingEnabled);
    ZANTH_FIELD(m_faceColor);
    ZANTH_FIELD(m_outlineColor);
    ZANTH_FIELD(m_outlineWidth);
    ZANTH_FIELD(m_maskType);
    ZANTH_FIELD(m_horizontalMapping);
    ZANTH_FIELD(m_verticalMapping);
    ZANTH_FIELD(m_maxVisibleCharacters);
    ZANTH_FIELD(m_maxVisibleLines);
    ZANTH_FIELD(m_pageToDisplay);
    // These five are not settings but references that Awake and the material methods fill in at
    // run time.
    ZANTH_PRIVATE_FIELD(m_fontMaterial);
    ZANTH_PRIVATE_FIELD(m_renderer);
    ZANTH_PRIVATE_FIELD(m_meshFilter);
    ZANTH_PRIVATE_FIELD(m_mesh);
    ZANTH_PRIVATE_FIELD(m_textContainer);
    // The runtime knows constructors by the name .ctor, so Ctor is registered under it.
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
    ZANTH_METHOD(get_font);
    ZANTH_METHOD(set_font);
    ZANTH_METHOD(get_fontMaterial);
    ZANTH_METHOD(set_fontMaterial);
    ZANTH_METHOD(get_fontSharedMaterial);
    ZANTH_METHOD(set_fontSharedMaterial);
    ZANTH_METHOD(get_alignment);
    ZANTH_METHOD(set_alignment);
    ZANTH_METHOD(get_isOverlay);
    ZANTH_METHOD(set_isOverlay);
    ZANTH_METHOD(get_faceColor);
    ZANTH_METHOD(set_faceColor);
    ZANTH_METHOD(get_outlineColor);
    ZANTH_METHOD(set_outlineColor);
    ZANTH_METHOD(get_outlineWidth);
    ZANTH_METHOD(set_outlineWidth);
    ZANTH_METHOD(get_enableWordWrapping);
    ZANTH_METHOD(set_enableWordWrapping);
    ZANTH_METHOD(get_lineLength);
    ZANTH_METHOD(set_lineLength);
    ZANTH_METHOD(get_sortingOrder);
    ZANTH_METHOD(set_sortingOrder);
    ZANTH_METHOD(get_textContainer);
    ZANTH_METHOD(get_mesh);
    ZANTH_METHOD(get_bounds);
}

// StartupGlyphKit calls this after registering the font classes, to which m_fontAsset refers.
void RegisterGlyphTextClasses(Script::Image* image)
{
    // The container first: the text holds one.
    RegisterTextContainerClasses(image);
    Script::RegisterClass<GlyphText>(image);
}
} // namespace GlyphKit
