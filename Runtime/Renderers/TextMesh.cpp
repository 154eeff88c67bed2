/*
 * Turns a string and a font into a mesh that the MeshRenderer on the same game object draws.
 * Setters store a changed value and call RebuildMesh, which gets a layout from
 * TextLayoutGenerator, scales and places it, and copies the result into a mesh owned by the
 * component. That mesh is created once and refilled, so a renderer that joins later needs only to
 * be connected to it.
 */
#include "Runtime/Renderers/TextMesh.h"

#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/ClassRegistration.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/MessageHandler.h"
#include "Runtime/ObjectModel/MessageIdentifier.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Serialize/ObjectTransfer.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextLayoutGenerator.h"
#include "Runtime/Text/UTF16String.h"

namespace
{
// The message data is ignored: whichever component was added, ConnectMeshRenderer looks the
// renderer up itself, and repeating that does no harm.
void HandleDidAddComponent(Object* receiver, int, MessageData&) { static_cast<TextMesh*>(receiver)->ConnectMeshRenderer(); }
} // namespace

void TextMesh::RegisterClass() { RegisterObjectClass<TextMesh>(kConcreteClass); }

TextMesh::TextMesh(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}

// The mesh exists only if GetMesh was called, hence the null check.
TextMesh::~TextMesh()
{
    if (m_Mesh != nullptr)
        Object::DestroyObject(m_Mesh);
}

void TextMesh::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnDidAddComponent, &HandleDidAddComponent, ClassID(Component));
}

void TextMesh::Reset()
{
    Super::Reset();
    m_OffsetZ = 0;
    m_CharacterSize = 1;
    m_LineSpacing = 1;
    m_Anchor = 0;
    m_Alignment = 0;
    m_TabSize = 4;
}

// Reading and writing share this field order, so moving a line would misread binary data already
// written. The Align calls pad after the text and after the flag, so the next field starts on a
// boundary.
template<class TransferFunction>
void TextMesh::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    TRANSFER(m_Text);
    transfer.Align();
    TRANSFER(m_OffsetZ);
    TRANSFER(m_CharacterSize);
    TRANSFER(m_LineSpacing);
    TRANSFER(m_Anchor);
    TRANSFER(m_Alignment);
    TRANSFER(m_TabSize);
    TRANSFER(m_FontSize);
    TRANSFER(m_FontStyle);
    TRANSFER(m_RichText);
    transfer.Align();
    TRANSFER(m_Font);
    TRANSFER(m_Color);
}

ZANTH_IMPLEMENT_OBJECT_TRANSFER(TextMesh)

void TextMesh::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* gameObject = GetGameObjectPtr();
    // On an inactive or missing game object no layout is made here.
    if (gameObject != nullptr && gameObject->IsActive())
    {
        ConnectMeshRenderer();
        RebuildMesh();
    }
}

Mesh& TextMesh::GetMesh()
{
    if (m_Mesh == nullptr)
    {
        m_Mesh = NewMeshObject();
        m_Mesh->SetHideFlags(13);
    }
    return *m_Mesh;
}

// The built-in font is only returned, not stored, so m_Font stays unset. The result can still be
// null, which RebuildMesh allows for.
Font* TextMesh::GetFont() const
{
    if (Font* font = m_Font)
        return font;
    return GetBuiltinFont();
}

void TextMesh::ConnectMeshRenderer()
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActive())
        return;
    if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClassID(ClassID(MeshRenderer))))
        renderer->SetSharedMesh(PPtr<Mesh>(&GetMesh()));
}

void TextMesh::RebuildMesh()
{
    Mesh& mesh = GetMesh();
    const UTF16String text(m_Text.c_str(), int(m_Text.size()));
    Font* font = GetFont();
    TextLayoutGenerator* layout = TextLayoutGenerator::Get(text, font, m_Anchor, m_Alignment, 0, m_TabSize, m_LineSpacing,
                                                           m_RichText, false, m_Color, m_FontSize, m_FontStyle);
    const float w = layout->GetSize().x, h = layout->GetSize().y;
    Vector2f offset = layout->GetAlignmentOffset(Rectf(0, 0, -w, 2 * h));
    // Makes up for where aligned lines start in the layout. With w = 20 and an anchor offset of
    // -10, alignment 1 gives 0 and alignment 2 gives 10.
    if (m_Alignment == 1)
        offset.x += w / 2;
    else if (m_Alignment == 2)
        offset.x += w;
    // Object units per layout pixel: character size 2 with a pixel scale of 0.1 gives 0.2.
    const float k = m_CharacterSize * (font != nullptr ? font->GetPixelScale() : 1.0f);
    Matrix4x4f translate, scale;
    // The translation applies after the scale, so x and y are multiplied by k here, while
    // m_OffsetZ is already in object units.
    translate.SetTranslate(Vector3f(offset.x * k, offset.y * k, m_OffsetZ));
    // The negative y turns the layout's downward axis up.
    scale.SetScale(Vector3f(k, -k, k));
    Matrix4x4f matrix = translate;
    matrix *= scale;
    if (Mesh* source = layout->GetMesh())
    {
        mesh.CopyTransformed(*source, matrix);
        // The bounds go through the same matrix as the vertices, so the two stay in step.
        mesh.SetBounds(TransformAABB(source->GetBounds(), matrix));
    }
    if (GameObject* gameObject = GetGameObjectPtr())
        if (auto* renderer = static_cast<MeshRenderer*>(gameObject->FindComponentExactClassID(ClassID(MeshRenderer))))
            renderer->SetSharedMesh(PPtr<Mesh>(&mesh));
}

// Calls RebuildMesh directly because a rebuilt font texture changes no property that the setters
// could notice.
void TextMesh::RebuildAllTextMeshes()
{
    DynamicArray<Object*, alignof(Object*)> meshes(kMemTempAlloc);
    Object::FindObjectsOfType(kClassID, &meshes, false);
    for (Object* object : meshes)
        static_cast<TextMesh*>(object)->RebuildMesh();
}

void TextMesh::SetText(const std::string& text)
{
    if (text == m_Text)
        return;
    m_Text = text;
    RebuildMesh();
}

void TextMesh::SetFont(Font* font)
{
    if (PPtr<Font>(font) == m_Font)
        return;
    m_Font = font;
    RebuildMesh();
}

void TextMesh::SetFontSize(int size)
{
    if (size == m_FontSize)
        return;
    m_FontSize = size;
    RebuildMesh();
}

// The size affects only the matrix, not the arguments of the layout.
void TextMesh::SetCharacterSize(float size)
{
    if (size == m_CharacterSize)
        return;
    m_CharacterSize = size;
    RebuildMesh();
}
