#include "Tools/DataBuilder/SampleLevels.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "Foundation/Logging/LogAssert.h"
#include "Game/Sample/SampleDirector.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/TextureAtlas.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/GamePictures.h"
#include "Tools/DataBuilder/NavigationData.h"
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"

namespace
{
// The sprite pictures, white so that the renderers' tints colour them: a framed tile, the hero (a
// block with eyes), a coin (a disc whose transparent corners give it a tight mesh) and a wall brick.
enum SampleSprite
{
    kTileSprite,
    kHeroSprite,
    kCoinSprite,
    kBrickSprite,
    kSampleSpriteCount
};

std::vector<Texture2D*> MakeSpriteImages(MadeObjects& scene)
{
    const ColorRGBA32 white(255, 255, 255, 255), frame(150, 150, 150, 255), clear(0, 0, 0, 0), dark(20, 20, 30, 255);
    std::vector<Texture2D*> images(kSampleSpriteCount);
    images[kTileSprite] = MakeImage(scene, "Tile", 32, 32, [&](int x, int y) {
        return x < 2 || y < 2 || x > 29 || y > 29 ? frame : white;
    });
    images[kHeroSprite] = MakeImage(scene, "Hero", 32, 32, [&](int x, int y) {
        const bool eye = y >= 18 && y < 24 && ((x >= 8 && x < 13) || (x >= 19 && x < 24));
        return eye ? dark : white;
    });
    images[kCoinSprite] = MakeImage(scene, "Coin", 32, 32, [&](int x, int y) {
        const float dx = float(x) - 15.5f, dy = float(y) - 15.5f;
        return dx * dx + dy * dy <= 14.0f * 14.0f ? white : clear;
    });
    images[kBrickSprite] = MakeImage(scene, "Brick", 32, 16, [&](int x, int y) {
        return y == 0 || y == 15 || x == 0 || x == 31 ? frame : white;
    });
    return images;
}

// The gem: a hexagon with a white centre and rim colours around it.
Mesh* MakeGemMesh(MadeObjects& scene)
{
    Mesh* mesh = scene.Keep(Make<Mesh>());
    mesh->SetName("Gem");
    std::vector<Vector3f> positions{Vector3f(0, 0, 0)};
    std::vector<ColorRGBA32> colors{ColorRGBA32(255, 255, 255, 255)};
    const ColorRGBA32 rim[2] = {ColorRGBA32(230, 40, 90, 255), ColorRGBA32(250, 170, 30, 255)};
    std::vector<uint16_t> indices;
    for (int i = 0; i < 6; ++i)
    {
        const float angle = float(i) * 3.14159265f / 3.0f;
        positions.emplace_back(0.8f * std::cos(angle), 0.8f * std::sin(angle), 0.0f);
        colors.push_back(rim[i % 2]);
        indices.insert(indices.end(), {0, uint16_t(1 + i), uint16_t(1 + (i + 1) % 6)});
    }
    mesh->SetVertices(positions.data(), uint32_t(positions.size()));
    mesh->SetColors32(colors.data(), uint32_t(colors.size()));
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, kMeshIndices16Bit);
    mesh->RecalculateBounds();
    return mesh;
}

// What the levels are made of.
struct SampleAssets
{
    Sprite* sprites[kSampleSpriteCount] = {};
    Mesh* gem = nullptr;
    Material* gemMaterial = nullptr;
    Material* mazeGemMaterial = nullptr;
    Material* sparkMaterial = nullptr;
    Material* spriteMaterial = nullptr;
    ScriptAsset* director = nullptr;
};

GameObject& AddCamera(MadeObjects& scene, DataFile& level, const ColorRGBAf& background)
{
    GameObject& object = scene.AddGameObject(level, "Main Camera", Vector3f(0, 0, -10));
    Camera& camera = scene.AddComponent<Camera>(level, object);
    camera.SetOrthographic(true);
    camera.SetOrthographicSize(3.0f);
    camera.SetClearFlags(Camera::kSolidColor);
    camera.SetBackgroundColor(background);
    return object;
}

// The menu's title: a screen-space text in the built-in font, drawn by the camera's GUI layer.
void AddTitle(MadeObjects& scene, DataFile& level, GameObject& camera)
{
    scene.AddComponent<GUILayer>(level, camera);
    GameObject& object = scene.AddGameObject(level, "Title", Vector3f(0.5f, 0.97f, 0));
    GUIText& title = scene.AddComponent<GUIText>(level, object);
    title.SetText("Corlith");
    title.SetAnchor(1);
    title.SetAlignment(1);
    title.SetColor(ColorRGBA32(255, 235, 160, 255));
}

void AddSprite(MadeObjects& scene, DataFile& level, const SampleAssets& assets, const char* name, SampleSprite sprite,
               const Vector3f& position, const ColorRGBAf& tint, int16_t sortingOrder)
{
    GameObject& object = scene.AddGameObject(level, name, position);
    SpriteRenderer& renderer = scene.AddComponent<SpriteRenderer>(level, object);
    renderer.SetSprite(assets.sprites[sprite]);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(assets.spriteMaterial, 0);
    renderer.SetColor(tint);
    renderer.SetSortingOrder(sortingOrder);
}

void AddGem(MadeObjects& scene, DataFile& level, const SampleAssets& assets, Material* material, const Vector3f& position,
            float scale)
{
    GameObject& object = scene.AddGameObject(level, "Gem", position);
    object.GetTransform().SetLocalScale(Vector3f(scale, scale, scale));
    scene.AddComponent<MeshFilter>(level, object).SetSharedMesh(assets.gem);
    MeshRenderer& renderer = scene.AddComponent<MeshRenderer>(level, object);
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(material, 0);
}

bool AddDirector(MadeObjects& scene, DataFile& level, const SampleAssets& assets)
{
    GameObject& object = scene.AddGameObject(level, "Director", Vector3f(0, 0, 0));
    const int32_t localID = level.NextID();
    ScriptBehaviour* behaviour = AddScriptBehaviour(level.Writer(), localID, object, *assets.director);
    if (behaviour != nullptr)
        level.Record(localID, *behaviour);
    return behaviour != nullptr;
}

// Level 0: a row of floor tiles, the hero the director walks to the right, coins (one drawn over the
// hero by its sorting order) and the turning gem, under a night-blue orthographic camera.
bool BuildFirstLevel(MadeObjects& scene, DataFile& level, const SampleAssets& assets)
{
    AddTitle(scene, level, AddCamera(scene, level, ColorRGBAf(0.10f, 0.12f, 0.22f, 1.0f)));
    const ColorRGBAf floorTints[2] = {ColorRGBAf(0.55f, 0.75f, 1.0f, 1.0f), ColorRGBAf(0.55f, 0.95f, 0.6f, 1.0f)};
    for (int i = 0; i < 7; ++i)
        AddSprite(scene, level, assets, "Floor", kTileSprite, Vector3f(-3.3f + 1.1f * float(i), -1.6f, 0),
                  floorTints[i % 2], 0);
    AddSprite(scene, level, assets, "Hero", kHeroSprite, Vector3f(-2.6f, -0.55f, 0), ColorRGBAf(1.0f, 0.55f, 0.2f, 1.0f),
              2);
    AddSprite(scene, level, assets, "Coin", kCoinSprite, Vector3f(-2.25f, -0.2f, 0), ColorRGBAf(1.0f, 0.9f, 0.2f, 1.0f),
              3);
    AddSprite(scene, level, assets, "Coin", kCoinSprite, Vector3f(0.4f, 0.6f, 0), ColorRGBAf(0.9f, 0.9f, 1.0f, 0.8f), 1);
    AddGem(scene, level, assets, assets.gemMaterial, Vector3f(2.0f, 1.2f, 0), 1.0f);
    return AddDirector(scene, level, assets);
}

// Sparks rising from the maze's coin: a seeded particle system (the same picture each run at a fixed
// frame rate), yellow turning red as they age.
void AddSparks(MadeObjects& scene, DataFile& level, const SampleAssets& assets, const Vector3f& position)
{
    GameObject& object = scene.AddGameObject(level, "Sparks", position);
    // The emitter's +z points up the screen.
    object.GetTransform().SetLocalRotation(EulerToQuaternion(Vector3f(-1.5707964f, 0, 0)));
    ParticleSystem& system = scene.AddComponent<ParticleSystem>(level, object);
    system.GetSettings().randomSeed = 4242;
    system.m_InitialModule.startLifetime.scalar = 1.2f;
    system.m_InitialModule.startSpeed.scalar = 1.0f;
    system.m_InitialModule.startSize.scalar = 0.15f;
    system.m_ShapeModule.type = kShapeCone;
    system.m_ShapeModule.angle = 20.0f;
    system.m_ShapeModule.radius = 0.2f;
    system.m_EmissionModule.rate.scalar = 20.0f;
    ColorModule& color = *system.m_ColorModule;
    color.enabled = true;
    color.gradient.minMaxState = kMMGGradient;
    color.gradient.maxGradient.key[0] = ColorRGBA32(255, 230, 60, 255);
    color.gradient.maxGradient.key[1] = ColorRGBA32(230, 40, 20, 255);
    // Adding the system brought its renderer along.
    ParticleSystemRenderer& renderer = *object.QueryComponent<ParticleSystemRenderer>();
    renderer.SetMaterialCount(1);
    renderer.SetMaterial(assets.sparkMaterial, 0);
    level.Add(renderer);
}

// Level 1: a green maze of wall bricks around the larger gem, which the director keeps turning, and
// sparks rising from the coin.
bool BuildSecondLevel(MadeObjects& scene, DataFile& level, const SampleAssets& assets)
{
    AddCamera(scene, level, ColorRGBAf(0.06f, 0.20f, 0.10f, 1.0f));
    static const std::vector<const char*> kMaze = {
        "#######",
        "#..#..#",
        "#.....#",
        "#..#..#",
        "#######",
    };
    for (int row = 0; row < 5; ++row)
        for (int column = 0; column < 7; ++column)
            if (kMaze[row][column] == '#')
                AddSprite(scene, level, assets, "Wall", kBrickSprite,
                          Vector3f(-3.0f + float(column), 2.0f - float(row), 0),
                          (row + column) % 2 ? ColorRGBAf(0.8f, 0.8f, 0.7f, 1) : ColorRGBAf(0.65f, 0.6f, 0.5f, 1), 0);
    AddSprite(scene, level, assets, "Coin", kCoinSprite, Vector3f(-1.0f, 0.0f, 0), ColorRGBAf(1.0f, 0.9f, 0.2f, 1.0f), 1);
    AddGem(scene, level, assets, assets.mazeGemMaterial, Vector3f(1.0f, 0.0f, 0), 1.3f);
    AddSparks(scene, level, assets, Vector3f(-1.0f, 0.2f, 0));
    // The maze's open cells as the level's navigation mesh, on the ground plane under the rows of walls.
    if (!AddSceneNavigation(scene, level, level, NavGridFromRows(kMaze, 1.0f, Vector3f(-3.5f, 0, -2.5f)), "MazeNavMesh"))
        return false;
    return AddDirector(scene, level, assets);
}

// A short click for the sample, kept as the WAV bytes the player's clip decodes on load.
void AddSampleClick(MadeObjects& scene, DataFile& shared0, PreloadData& preload0)
{
    std::vector<float> click(2205, 0.0f);
    for (size_t i = 0; i < click.size(); ++i)
        click[i] = 0.5f * std::sin(float(i) * 0.0627f) * (1.0f - float(i) / float(click.size()));
    std::vector<uint8_t> wav = AudioKit::EncodeWAV16(click.data(), click.size(), 1, 44100);
    AudioClip* clip = scene.Keep(Make<AudioClip>());
    clip->SetName("SampleClick");
    clip->SetAudioData(wav.data(), wav.size(), AudioKit::kSoundTypeWAV, 0, false);
    shared0.Add(*clip);
    preload0.m_Assets.push_back(PPtr<Object>(clip));
}

// The sprite images packed into one atlas and a sprite each over it; null (logged) when they do not fit.
Texture2D* AddSampleSprites(MadeObjects& scene, DataFile& shared0, PreloadData& preload0, SampleAssets& assets)
{
    std::vector<Texture2D*> images = MakeSpriteImages(scene);
    Texture2D* atlas = scene.Keep(NewTexture2DObject());
    atlas->SetName("SampleAtlas");
    atlas->InitTexture(4, 4, RGBA32, 0, 1);
    Rectf rects[kSampleSpriteCount];
    if (!PackTextures(atlas, 256, kSampleSpriteCount, images.data(), rects, 2, false, false) ||
        !StoreAtlasAsRGBA32(*atlas))
    {
        ZANTH_LOG_ERROR("The sample's sprite images do not fit an atlas");
        return nullptr;
    }
    atlas->SetFilterMode(kTexFilterNearest);
    shared0.Add(*atlas);
    preload0.m_Assets.push_back(PPtr<Object>(atlas));
    for (int i = 0; i < kSampleSpriteCount; ++i)
    {
        Sprite* sprite = scene.Keep(Make<Sprite>());
        sprite->Reset();
        sprite->SetName(images[i]->GetName());
        const Rectf pixels(rects[i].x * float(atlas->GetWidth()), rects[i].y * float(atlas->GetHeight()),
                           float(images[i]->GetWidth()), float(images[i]->GetHeight()));
        sprite->Initialize(atlas, pixels, Vector2f(0.5f, 0.5f), 32.0f, 0,
                           i == kCoinSprite ? kSpriteMeshTypeTight : kSpriteMeshTypeFullRect, Vector4f(0, 0, 0, 0));
        shared0.Add(*sprite);
        preload0.m_Assets.push_back(PPtr<Object>(sprite));
        assets.sprites[i] = sprite;
    }
    return atlas;
}

// The gem's mesh and the three materials on the vertex-colour shader; false when its text cannot be read.
bool AddSampleGemAssets(MadeObjects& scene, DataFile& shared0, PreloadData& preload0, SampleAssets& assets)
{
    EngineString shaderText;
    const bool read = ReadText(std::string(ZANTH_SAMPLE_SHADERS_DIR) + "/Sample-VertexColor.shader", shaderText);
    Shader* gemShader = scene.Keep(Make<Shader>());
    // Parsed by the player, on its device.
    gemShader->SetText(shaderText);
    gemShader->SetName("Sample-VertexColor");
    assets.gem = MakeGemMesh(scene);
    FastPropertyName color;
    color.Init("_Color");
    assets.gemMaterial = scene.Keep(Make<Material>());
    assets.gemMaterial->SetName("Gem");
    assets.gemMaterial->SetShader(gemShader);
    assets.mazeGemMaterial = scene.Keep(Make<Material>());
    assets.mazeGemMaterial->SetName("MazeGem");
    assets.mazeGemMaterial->SetShader(gemShader);
    // The shader is parsed only by the player, so the material has no property entries yet for SetColor
    // to update: the tint goes straight into the saved properties, which is what the file keeps.
    assets.mazeGemMaterial->GetSavedProperties().m_Colors[color] = ColorRGBAf(0.4f, 1.0f, 0.8f, 1.0f);
    assets.sparkMaterial = scene.Keep(Make<Material>());
    assets.sparkMaterial->SetName("Sparks");
    assets.sparkMaterial->SetShader(gemShader);
    for (Object* asset : std::initializer_list<Object*>{gemShader, assets.gem, assets.gemMaterial, assets.mazeGemMaterial,
                                                        assets.sparkMaterial})
    {
        shared0.Add(*asset);
        preload0.m_Assets.push_back(PPtr<Object>(asset));
    }
    return read;
}
} // namespace

// The sample's two levels over their shared assets.
bool WriteSampleLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData, DataFile& shared0,
                       PreloadData& preload0Ref, Material* spriteMaterial)
{
    PreloadData* preload0 = &preload0Ref;
    DataFile level1("level0", "level0");
    DataFile shared1("sharedassets1.assets", "sharedassets1.assets");
    AddSampleClick(scene, shared0, *preload0);
    SampleAssets assets;
    assets.spriteMaterial = spriteMaterial;
    Texture2D* atlas = AddSampleSprites(scene, shared0, *preload0, assets);
    if (atlas == nullptr)
        return false;
    const bool read = AddSampleGemAssets(scene, shared0, *preload0, assets);
    const int32_t directorID = shared0.NextID();
    assets.director = AddScriptAsset(shared0.Writer(), directorID, Script::ClassOf<Sample::SampleDirector>());
    if (assets.director == nullptr)
        return false;
    scene.Keep(assets.director);
    shared0.Record(directorID, *assets.director);
    preload0->m_Assets.push_back(PPtr<Object>(assets.director));

    // Level 1's shared assets: its preload list of what it takes from level 0's.
    PreloadData* preload1 = scene.Keep(Make<PreloadData>());
    preload1->m_Assets = {PPtr<Object>(atlas), PPtr<Object>(assets.gem), PPtr<Object>(assets.mazeGemMaterial),
                          PPtr<Object>(assets.sparkMaterial), PPtr<Object>(assets.director)};
    shared1.Add(*preload1);

    if (!BuildFirstLevel(scene, mainData, assets) || !BuildSecondLevel(scene, level1, assets))
        return false;

    for (DataFile* file : {&mainData, &level1, &shared1})
    {
        file->ReferTo(shared0);
        file->ReferTo(resources);
    }
    shared0.ReferTo(resources);
    return read && resources.Write(folder) && shared0.Write(folder) && mainData.Write(folder) && shared1.Write(folder) &&
           level1.Write(folder);
}
