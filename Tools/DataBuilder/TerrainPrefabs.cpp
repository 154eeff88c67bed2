#include "Tools/DataBuilder/TerrainPrefabs.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFile.h"

namespace
{
Texture2D& PaintTexture(MadeObjects& scene, DataFile& file, const char* name, int size,
                        const std::function<ColorRGBA32(float u, float v)>& paint)
{
    Texture2D* texture = scene.Keep(NewTexture2DObject());
    texture->SetName(name);
    texture->InitTexture(size, size, RGBA32, Texture2D::kMipMapFlag, 1);
    uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            const ColorRGBA32 color = paint((float(x) + 0.5f) / float(size), (float(y) + 0.5f) / float(size));
            std::memcpy(data + (size_t(y) * size_t(size) + size_t(x)) * 4, &color, 4);
        }
    texture->RebuildMipMap();
    file.Add(*texture);
    return *texture;
}
} // namespace

GameObject& MakeTreePrefab(MadeObjects& scene, DataFile& file, Shader& leaves)
{
    // The crown is a disc over the upper two thirds, the trunk a strip below it; the rest is cut out.
    Texture2D& picture = PaintTexture(scene, file, "Tree", 64, [](float u, float v) {
        const float du = u - 0.5f, dv = v - 0.62f;
        if (du * du + dv * dv < 0.14f)
        {
            const uint8_t shade = uint8_t(110 + 60 * std::sin(u * 23.0f) * std::cos(v * 19.0f));
            return ColorRGBA32(uint8_t(shade / 4), shade, uint8_t(shade / 5), 255);
        }
        if (std::fabs(du) < 0.06f && v < 0.4f)
            return ColorRGBA32(96, 64, 32, 255);
        return ColorRGBA32(0, 0, 0, 0);
    });
    Mesh* mesh = scene.Keep(Make<Mesh>());
    mesh->SetName("Tree");
    // Two crossed 3 x 6 m cards, each cut to the crown's octagon and the trunk's strip: the cut-out rest
    // of the picture is never drawn, in the view, the shadow map or the imposter. The outline keeps 0.07
    // of the picture round the crown, past what the mip maps' blur lets through the cutoff.
    const Vector2f outline[] = {{0.944f, 0.804f}, {0.748f, 1.0f}, {0.252f, 1.0f}, {0.056f, 0.804f}, {0.056f, 0.436f},
                                {0.316f, 0.176f}, {0.684f, 0.176f}, {0.944f, 0.436f}, {0.36f, 0.0f},   {0.64f, 0.0f},
                                {0.36f, 0.2f},    {0.64f, 0.2f}};
    constexpr int kOutline = int(sizeof(outline) / sizeof(outline[0]));
    const uint16_t card[] = {0, 2, 1, 0, 3, 2, 0, 4, 3, 0, 5, 4, 0, 6, 5, 0, 7, 6, 8, 10, 9, 9, 10, 11};
    constexpr int kCard = int(sizeof(card) / sizeof(card[0]));
    std::vector<Vector3f> positions, normals;
    std::vector<Vector2f> uvs;
    std::vector<uint16_t> triangles;
    for (int plane = 0; plane < 2; ++plane)
    {
        for (const Vector2f& uv : outline)
        {
            const float across = 3.0f * (uv.x - 0.5f), up = 6.0f * uv.y;
            positions.push_back(plane == 0 ? Vector3f(across, up, 0) : Vector3f(0, up, across));
            normals.push_back(plane == 0 ? Vector3f(0, 0, -1) : Vector3f(-1, 0, 0));
            uvs.push_back(uv);
        }
        for (uint16_t index : card)
            triangles.push_back(uint16_t(index + plane * kOutline));
    }
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetNormals(normals.data(), uint32_t(normals.size()));
    mesh->SetUv(0, uvs.data(), uint32_t(uvs.size()));
    mesh->SetSubMeshCount(1);
    mesh->SetIndices(triangles.data(), uint32_t(kCard * 2), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    // The whole cards' box: the tree's size, its billboard and imposter are the cards', not the cut's.
    mesh->SetBounds(AABB(Vector3f(0, 3, 0), Vector3f(1.5f, 3, 1.5f)));
    file.Add(*mesh);

    Material* material = scene.Keep(Material::CreateMaterial(leaves, 0));
    material->SetName("Tree Leaves");
    // Straight into the saved properties: the builder never parses the shader, so the setters would
    // find no property to change.
    FastPropertyName mainTex, cutoff, colour;
    mainTex.Init("_MainTex");
    cutoff.Init("_Cutoff");
    colour.Init("_Color");
    ZanthPropertySheet& saved = material->GetSavedProperties();
    saved.m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(&picture);
    saved.m_Floats[cutoff] = 0.3f;
    saved.m_Colors[colour] = ColorRGBAf(1, 1, 1, 1);
    file.Add(*material);

    GameObject& tree = scene.AddGameObject(file, "Tree", Vector3f(0, 0, 0));
    scene.AddComponent<MeshFilter>(file, tree).SetSharedMesh(mesh);
    MeshRenderer& renderer = scene.AddComponent<MeshRenderer>(file, tree);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
    return tree;
}

Texture2D& MakeGrassTexture(MadeObjects& scene, DataFile& file)
{
    // Blades rising from the foot, thinning toward their tips, lighter at the top.
    return PaintTexture(scene, file, "Grass", 32, [](float u, float v) {
        const float blade = std::fabs(std::fmod(u * 5.0f + v * 0.6f, 1.0f) - 0.5f);
        if (blade > 0.42f * (1.0f - v))
            return ColorRGBA32(0, 0, 0, 0);
        return ColorRGBA32(uint8_t(70 + 60 * v), uint8_t(150 + 80 * v), uint8_t(40 + 30 * v), 255);
    });
}
