#include "Tools/DataBuilder/DataBuilder.h"

#include <map>
#include <optional>
#include <string_view>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Game/GlyphKit/InlineGraphics.h"
#include "Game/Sample/SampleDirector.h"
#include "Platform/ScriptRuntime/Array.h"
#include "Platform/ScriptRuntime/String.h"
#include "Runtime/ObjectModel/TextAsset.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Tools/DataBuilder/GlyphFontBuilder.h"
#include "Runtime/GUILayer/GUILayer.h"
#include "Runtime/GUILayer/GUIText.h"
#include "Runtime/AssetFiles/SerializedFileWriter.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/LightVolumeMeshes.h"
#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogAssert.h"
#include "Foundation/Strings/StringUtility.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/TagManager.h"
#include "Runtime/ObjectModel/Transform.h"
#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Particles/ParticleSystemRenderer.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/BuildSettings.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PreloadData.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Player/BuiltinResources.h"
#include "Runtime/Player/ResourceManager.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/SpriteRenderer.h"
#include "Runtime/ScriptBehaviours/ScriptAsset.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/ScriptBehaviours/ScriptClassManager.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Sprites/Sprite.h"
#include "Runtime/Sprites/TextureAtlas.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/FontRasterizer.h"
#include "Runtime/Text/SystemFontTable.h"
#include "Runtime/Pixels/ImageReference.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tools/DataBuilder/DataFile.h"
#include "Tools/DataBuilder/NavigationData.h"
#include "Runtime/Navigation/NavMeshLayers.h"
#include "Tools/DataBuilder/GameLevels.h"
#include "Tools/DataBuilder/GamePictures.h"
#include "Tools/DataBuilder/TourLevels.h"
#include "Game/Tour/TourBehaviours.h"
#include "Game/Corlith/CorlithClasses.h"
#include "Game/Corlith/Services/Data.h"
#include "Game/Corlith/Services/MainAudio.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Tools/DataBuilder/ScriptBehaviourWriter.h"
#include "Tools/DataBuilder/Corlith/CorlithData.h"
#include "Game/Backend/GemStackSettings.h"
#include "Game/Backend/GemStackZanth.h"
#include "ScriptApi/IMGUI/GUISkinApi.h"
#include "ScriptApi/IMGUI/GameSkin.h"
#include "ScriptApi/TextApi.h"

Texture2D* MakeImage(MadeObjects& scene, const char* name, int width, int height,
                     const std::function<ColorRGBA32(int x, int y)>& pixel)
{
    Texture2D* texture = scene.Keep(NewTexture2DObject());
    texture->SetName(name);
    texture->InitTexture(width, height, RGBA32, 0, 1);
    uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const ColorRGBA32 color = pixel(x, y);
            std::memcpy(data + (size_t(y) * width + x) * 4, &color, 4);
        }
    return texture;
}

namespace
{
bool ReadText(const std::string& path, EngineString& text)
{
    if (ReadStringFromFile(&text, path))
        return true;
    ZANTH_LOG_ERROR("Could not read %s", path.c_str());
    return false;
}

// The default GUI skin's pictures, drawn here: a frame around a fill whose shade says the state (hover
// lighter, active darker, "on" bluer); toggles carry a check when on, thumbs are solid knobs, tracks
// thin bars. Names and order are the built-in table's.
Texture2D* MakeGameSkinImage(MadeObjects& scene, const char* path)
{
    const std::string name(path);
    auto has = [&name](const char* word) { return name.find(word) != std::string::npos; };
    const bool on = has(" on"), hover = has("hover"), active = has("active");
    int width = 12, height = 12, border = 2;
    float shade = 0.35f, alpha = 1.0f;
    if (has("box"))
    {
        shade = 0.1f;
        alpha = 0.6f;
    }
    else if (has("window"))
    {
        width = height = 24;
        border = 4;
        shade = 0.15f;
        alpha = 0.85f;
    }
    else if (has("textfield"))
        shade = 0.05f;
    else if (has("toggle"))
        width = height = 14;
    else if (has("thumb"))
        shade = 0.6f;
    else if (has("scrollbar") || has("slider"))
    {
        shade = 0.2f;
        width = has("vertical") ? 6 : 12;
        height = has("vertical") ? 12 : 6;
        border = 1;
    }
    if (hover)
        shade += 0.15f;
    if (active)
        shade -= 0.1f;
    const bool check = has("toggle") && on;
    return MakeImage(scene, path, width, height, [=](int x, int y) {
        const bool frame = x < border || y < border || x >= width - border || y >= height - border;
        float r = shade, g = shade, b = shade + (on ? 0.2f : 0.0f);
        if (frame)
            r = g = b = std::min(shade + 0.3f, 1.0f);
        if (check && std::abs((x - 3) - (height - 1 - y)) <= 1 && x >= 3 && x < width - 3 && y >= 3 && y < height - 3)
            r = g = b = 0.95f;
        auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        return ColorRGBA32{byte(r), byte(g), byte(b), byte(frame ? 1.0f : alpha)};
    });
}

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

// The built-in dynamic font "Arial.ttf": the bytes of the platform's "DejaVu Sans", its alpha texture and
// its material on the font shader.
bool AddBuiltinFont(MadeObjects& scene, DataFile& resources, Shader& fontShader, Font*& added)
{
    const std::string path = FindFontFileOfFamily("DejaVu Sans");
    std::vector<char> bytes;
    if (!path.empty())
        if (FILE* file = std::fopen(path.c_str(), "rb"))
        {
            char buffer[65536];
            size_t read = 0;
            while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + read);
            std::fclose(file);
        }
    const int size = 16;
    float ascent = 0, lineSpacing = 0;
    if (!MeasureFontFace(bytes, size, ascent, lineSpacing))
    {
        ZANTH_LOG_ERROR("The built-in font needs the \"DejaVu Sans\" font file (%s)", path.empty() ? "not found" : path.c_str());
        return false;
    }
    Texture2D* texture = scene.Keep(NewTexture2DObject());
    texture->SetName("Arial.ttf");
    texture->InitTexture(4, 4, Alpha8, 0, 1);
    std::memset(texture->GetRawImageData(), 0, 16);
    Material* material = scene.Keep(Make<Material>());
    material->SetName("Arial.ttf");
    material->SetShader(&fontShader);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    material->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(texture);
    Font* font = scene.Keep(Make<Font>());
    font->Reset();
    font->SetName("Arial.ttf");
    font->SetConvertCase(Font::kDynamicFont);
    font->GetFontData() = std::move(bytes);
    font->GetFontNames() = {"Arial"};
    font->SetFontSize(size);
    font->SetAscent(ascent);
    font->SetLineSpacing(lineSpacing);
    font->SetTexture(texture);
    font->SetMaterial(material);
    resources.AddAt(10100, *material);
    resources.AddAt(10102, *font);
    resources.AddAt(10103, *texture);
    added = font;
    return true;
}

// The authorization dialog's warning sign: a yellow triangle with a dark exclamation mark.
Texture2D* MakeWarningSign(MadeObjects& scene)
{
    const int size = 32;
    return MakeImage(scene, "WarningSign.psd", size, size, [](int x, int y) {
        const float top = float(size - 1 - y); // rows from the tip
        const float half = top * 0.5f + 0.5f;
        const bool inside = std::abs(float(x) - 15.5f) <= half && top >= 2;
        const bool mark = std::abs(float(x) - 15.5f) <= 1.5f && ((top >= 10 && top <= 22) || (top >= 25 && top <= 28));
        if (!inside)
            return ColorRGBA32{0, 0, 0, 0};
        return mark ? ColorRGBA32{40, 30, 0, 255} : ColorRGBA32{250, 200, 20, 255};
    });
}

// The default GUI skin, "GameSkin/GameSkin.guiskin": the engine's GUISkin class over the skin pictures
// and the built-in font.
bool AddGameSkin(MadeObjects& scene, DataFile& resources, Font& font, const std::map<std::string, int32_t>& pictures)
{
    const int32_t scriptID = 12001, skinID = 11000;
    ScriptAsset* script = AddScriptAsset(resources.Writer(), scriptID, Script::ClassOf<ZanthEngine::GUISkin>());
    if (script == nullptr)
        return false;
    scene.Keep(script);
    resources.Record(scriptID, *script);
    auto picture = [&pictures](const char* name) {
        auto found = pictures.find(name);
        return found != pictures.end() ? found->second : 0;
    };
    ZanthEngine::Font* managedFont = reinterpret_cast<ZanthEngine::Font*>(ObjectToScriptingObject(&font));
    ScriptBehaviour* skin = AddScriptableObject(resources.Writer(), skinID, *script, "GameSkin", [&](ScriptingObjectPtr instance) {
        ZanthEngine::FillGameSkin(reinterpret_cast<ZanthEngine::GUISkin*>(instance), picture, managedFont);
    });
    if (skin == nullptr)
        return false;
    scene.Keep(skin);
    resources.Record(skinID, *skin);
    return true;
}

// The text kit's font at its resource path: DejaVu Sans at 48 pixels (ASCII, Latin-1, the ellipsis) as
// FreeType's distance field with a spread of 5 in an Alpha8 atlas, its material on the kit's shader, and
// the two line-breaking texts, all in the file at the kit's local ids, listed by the resource manager.
bool AddGlyphKitFont(MadeObjects& scene, DataFile& file, ResourceManager& resources, bool asLabelFont)
{
    const int kPixelSize = GlyphKit::defaultFontPointSize, kSpread = GlyphKit::defaultFontSpread;
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 127; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c < 256; ++c)
        codes.push_back(c);
    codes.push_back(0x2026);
    SdfFontData data;
    const std::string path = FindFontFileOfFamily("DejaVu Sans");
    if (path.empty() || !BuildSdfFont(path, kPixelSize, kSpread, codes, data))
    {
        ZANTH_LOG_ERROR("The text kit's font needs the \"DejaVu Sans\" font file (%s)", path.empty() ? "not found" : path.c_str());
        return false;
    }
    Texture2D* atlas = scene.Keep(NewTexture2DObject());
    atlas->SetName(GlyphKit::defaultFontAtlasName);
    atlas->InitTexture(data.atlasWidth, data.atlasHeight, Alpha8, 0, 1);
    std::memcpy(atlas->GetRawImageData(), data.atlas.data(), data.atlas.size());
    atlas->SetFilterMode(kTexFilterBilinear);

    EngineString shaderText;
    if (!ReadText(std::string(ZANTH_GLYPHKIT_SHADERS_DIR) + "/GlyphKit-DistanceField.shader", shaderText))
        return false;
    Shader* shader = scene.Keep(Make<Shader>());
    shader->SetText(shaderText);
    shader->SetName(GlyphKit::distanceFieldShaderName);
    Material* material = scene.Keep(Make<Material>());
    material->SetName(GlyphKit::defaultFontMaterialName);
    material->SetShader(shader);
    ZanthPropertySheet& saved = material->GetSavedProperties();
    auto property = [](const char* name) {
        FastPropertyName id;
        id.Init(name);
        return id;
    };
    saved.m_TexEnvs[property("_MainTex")].m_Texture = PPtr<Texture>(atlas);
    saved.m_Floats[property("_GradientScale")] = float(kSpread);
    saved.m_Floats[property("_TextureWidth")] = float(data.atlasWidth);
    saved.m_Floats[property("_TextureHeight")] = float(data.atlasHeight);
    saved.m_Floats[property("_WeightNormal")] = 0;
    saved.m_Floats[property("_WeightBold")] = 0.5f;
    saved.m_Colors[property("_FaceColor")] = ColorRGBAf(1, 1, 1, 1);
    saved.m_Colors[property("_OutlineColor")] = ColorRGBAf(0, 0, 0, 1);

    // Characters that do not end a line, and characters that do not start one.
    const struct
    {
        const char* path;
        const char* text;
    } breaking[] = {{GlyphKit::GlyphTextFont::leadingCharactersPath, "([{\xC2\xA1\xC2\xBF$\xC2\xA3\xC2\xA5\xC2\xAB"},
                    {GlyphKit::GlyphTextFont::followingCharactersPath, ")]}.,;:!?%\xC2\xBB\xE2\x80\xA6"}};
    int32_t textID = GlyphKit::kLeadingCharactersLocalID;
    for (const auto& entry : breaking)
    {
        TextAsset* text = scene.Keep(Make<TextAsset>());
        text->SetName(entry.path);
        text->SetScriptText(EngineString(entry.text));
        file.AddAt(textID++, *text);
        resources.m_Container.insert({ToLower(EngineString(entry.path)), PPtr<Object>(text)});
    }
    file.AddAt(GlyphKit::kDefaultFontAtlasLocalID, *atlas);
    file.AddAt(GlyphKit::kDefaultFontShaderLocalID, *shader);
    file.AddAt(GlyphKit::kDefaultFontMaterialLocalID, *material);

    const int32_t scriptID = GlyphKit::kFontScriptLocalID;
    ScriptAsset* script = AddScriptAsset(file.Writer(), scriptID, Script::ClassOf<GlyphKit::GlyphTextFont>());
    if (script == nullptr)
        return false;
    scene.Keep(script);
    file.Record(scriptID, *script);
    const int32_t fontID = GlyphKit::kDefaultFontLocalID;
    ScriptBehaviour* font = AddScriptableObject(file.Writer(), fontID, *script, "DejaVuSans SDF", [&](ScriptingObjectPtr instance) {
        using namespace GlyphKit;
        GlyphTextFont* asset = static_cast<GlyphTextFont*>(instance);
        FaceInfo* face = FaceInfo::New();
        face->Name = Script::NewString(data.familyName.c_str());
        face->PointSize = float(data.pixelSize);
        face->Padding = float(data.spread);
        face->LineHeight = data.lineHeight;
        face->Ascender = data.ascender;
        face->Descender = data.descender;
        face->CenterLine = (data.ascender + data.descender) / 2;
        face->SuperscriptOffset = data.ascender * 0.5f;
        face->SubscriptOffset = data.descender * 0.5f;
        face->SubSize = 0.5f;
        face->Underline = data.underline;
        face->UnderlineThickness = data.underlineThickness;
        face->CharacterCount = int32_t(data.glyphs.size());
        face->AtlasWidth = float(data.atlasWidth);
        face->AtlasHeight = float(data.atlasHeight);
        asset->AddFaceInfo(face);
        System::Array* glyphs = Script::NewArray<GlyphInfo*>(int32_t(data.glyphs.size()));
        for (size_t i = 0; i < data.glyphs.size(); ++i)
        {
            const SdfGlyph& g = data.glyphs[i];
            GlyphInfo* info = GlyphInfo::New(int32_t(g.code));
            info->x = float(g.x);
            info->y = float(g.y);
            info->width = float(g.width);
            info->height = float(g.height);
            info->xOffset = g.left;
            info->yOffset = g.top - face->Padding; // AddGlyphInfo adds the padding back
            info->xAdvance = g.advance;
            glyphs->At<GlyphInfo*>(int32_t(i)) = info;
        }
        asset->AddGlyphInfo(glyphs);
        KerningTable* kerning = KerningTable::New();
        for (const SdfKerning& k : data.kerning)
            kerning->AddKerningPair(int32_t(k.left), int32_t(k.right), k.offset);
        asset->AddKerningInfo(kerning);
        asset->atlas = reinterpret_cast<ZanthEngine::Texture2D*>(ObjectToScriptingObject(atlas));
        asset->material = reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(material));
        asset->fontCreationSettings.fontSize = data.pixelSize;
        asset->fontCreationSettings.fontPadding = data.spread;
        asset->fontCreationSettings.fontAtlasWidth = data.atlasWidth;
        asset->fontCreationSettings.fontAtlasHeight = data.atlasHeight;
        asset->fontCreationSettings.fontKerning = true;
    });
    if (font == nullptr)
        return false;
    scene.Keep(font);
    file.Record(fontID, *font);
    resources.m_Container.insert({ToLower(EngineString(GlyphKit::defaultFontAssetPath)), PPtr<Object>(font)});
    // The game's maze labels find the same font and material by their own names.
    if (asLabelFont)
    {
        resources.m_Container.insert({ToLower(EngineString("LabelFont")), PPtr<Object>(font)});
        resources.m_Container.insert({ToLower(EngineString("LabelFontMaterial")), PPtr<Object>(material)});
    }
    return true;
}

// The game's content in its own file, each object under its resource name; the catalogue parsed for
// the recipes, and the clips made.
bool AddGameContent(MadeObjects& scene, DataFile& file, ResourceManager& resources, std::vector<AudioClip*>& clips)
{
    auto add = [&](const std::string& name, Object& object) {
        file.Add(object);
        resources.m_Container.insert({ToLower(EngineString(name.c_str())), PPtr<Object>(&object)});
    };
    auto addText = [&](std::string_view name, const std::string& text) {
        TextAsset* asset = scene.Keep(Make<TextAsset>());
        asset->SetName(std::string(name).c_str());
        asset->SetScriptText(EngineString(text.c_str()));
        add(std::string(name), *asset);
    };
    // The backend settings: deployment data, taken from the builder's environment and never logged.
    {
        const int32_t scriptID = file.NextID();
        ScriptAsset* script = AddScriptAsset(file.Writer(), scriptID, Script::ClassOf<GemStackSettingsObject>());
        if (script == nullptr)
            return false;
        scene.Keep(script);
        file.Record(scriptID, *script);
        auto setting = [](const char* variable) {
            const char* value = std::getenv(variable);
            return Script::NewString(value != nullptr ? value : "");
        };
        const int32_t settingsID = file.NextID();
        ScriptBehaviour* settings = AddScriptableObject(
            file.Writer(), settingsID, *script, GemStackSettings::gemstackSettingsAssetName, [&](ScriptingObjectPtr instance) {
                auto* fields = static_cast<GemStackSettingsObject*>(instance);
                fields->apiKey = setting("ZANTH_BACKEND_API_KEY");
                fields->apiSecret = setting("ZANTH_BACKEND_SECRET");
                fields->previewServiceUrlTemplate = setting("ZANTH_BACKEND_URL");
            });
        if (settings == nullptr)
            return false;
        scene.Keep(settings);
        file.Record(settingsID, *settings);
        resources.m_Container.insert(
            {ToLower(EngineString(GemStackSettings::gemstackSettingsAssetName)), PPtr<Object>(settings)});
    }
    const std::optional<std::string> catalogue = CorlithData::CatalogueText();
    if (!catalogue)
        return false;
    addText(CorlithData::kCatalogueAssetName, *catalogue);
    Corlith::Data::set_data(Corlith::Data::Parse(*catalogue));
    if (Corlith::Data::get_data() == nullptr)
    {
        ZANTH_LOG_ERROR("The catalogue is no JSON object");
        return false;
    }
    addText(CorlithData::kTutorialMazeId, CorlithData::TutorialMazeJson());
    for (const CorlithData::ClipRecipe& recipe : CorlithData::Clips())
    {
        const std::vector<float> samples = CorlithData::MakeClip(recipe.name);
        std::vector<uint8_t> wav = AudioKit::EncodeWAV16(samples.data(), samples.size(), 1, CorlithData::kClipRate);
        AudioClip* clip = scene.Keep(Make<AudioClip>());
        const std::string name(recipe.name);
        clip->SetName(name.c_str());
        clip->SetAudioData(wav.data(), wav.size(), AudioKit::kSoundTypeWAV, 0, false);
        add(name, *clip);
        clips.push_back(clip);
    }
    return true;
}

// The sound store prefab lists every clip.
bool FillSoundStore(GameLevels& levels, const std::vector<AudioClip*>& clips)
{
    GameObject* prefab = levels.Prefab("Sounds");
    auto* managed = prefab != nullptr ? reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(prefab)) : nullptr;
    Corlith::SoundStore* store = managed != nullptr ? managed->GetComponent<Corlith::SoundStore>() : nullptr;
    if (store == nullptr)
    {
        ZANTH_LOG_ERROR("The content has no sound store");
        return false;
    }
    store->clips = Script::NewArray<ZanthEngine::AudioClip*>(int32_t(clips.size()));
    for (size_t i = 0; i < clips.size(); ++i)
        store->clips->At<ZanthEngine::AudioClip*>(int32_t(i)) =
            reinterpret_cast<ZanthEngine::AudioClip*>(ObjectToScriptingObject(clips[i]));
    return true;
}

// The managers the recipes reach through the context while the game's scenes are made; the context
// is emptied again after.
class ManagersInContext
{
public:
    ManagersInContext(ResourceManager& resources, TimeManager& time, DelayedCallManager& delayed)
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, &resources);
        SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, &delayed);
    }
    ~ManagersInContext()
    {
        for (int slot : {ManagerContext::kResourceManager, ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager})
            SetManagerPtrInContext(slot, nullptr);
        Corlith::Data::set_data(nullptr);
    }
};

// The pictures inline sprite tags show by default: a 64 x 32 sheet of two 32 x 32 pictures drawn here
// (a green square and a magenta diamond, each inside a transparent border of 2 pixels), and the sprite
// asset listing them at its resource path.
bool AddGlyphKitSprites(MadeObjects& scene, DataFile& file, ResourceManager& resources)
{
    constexpr int kWidth = 64, kHeight = 32, kCell = 32;
    Texture2D* sheet = scene.Keep(NewTexture2DObject());
    sheet->SetName("Default Sprite Sheet");
    sheet->InitTexture(kWidth, kHeight, RGBA32, 0, 1);
    uint8_t* texels = sheet->GetRawImageData();
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
        {
            uint8_t* t = texels + 4 * (size_t(y) * kWidth + size_t(x));
            const int cx = x % kCell, cy = y;
            bool inside;
            uint8_t r, g, b;
            if (x < kCell)
            {
                inside = cx >= 2 && cx < kCell - 2 && cy >= 2 && cy < kCell - 2;
                r = 0, g = 255, b = 0;
            }
            else
            {
                inside = std::abs(2 * cx - (kCell - 1)) + std::abs(2 * cy - (kCell - 1)) <= kCell - 4;
                r = 255, g = 0, b = 255;
            }
            t[0] = inside ? r : 0;
            t[1] = inside ? g : 0;
            t[2] = inside ? b : 0;
            t[3] = inside ? 255 : 0;
        }
    sheet->SetFilterMode(kTexFilterBilinear);
    file.AddAt(GlyphKit::kDefaultSpriteSheetLocalID, *sheet);

    const int32_t scriptID = GlyphKit::kSpriteAssetScriptLocalID;
    ScriptAsset* script = AddScriptAsset(file.Writer(), scriptID, Script::ClassOf<GlyphKit::SpriteAsset>());
    if (script == nullptr)
        return false;
    scene.Keep(script);
    file.Record(scriptID, *script);
    const int32_t assetID = GlyphKit::kDefaultSpriteAssetLocalID;
    ScriptBehaviour* asset = AddScriptableObject(file.Writer(), assetID, *script, "Default Sprite Asset",
                                                 [&](ScriptingObjectPtr instance) {
        using namespace GlyphKit;
        SpriteAsset* sprites = static_cast<SpriteAsset*>(instance);
        sprites->spriteSheet = reinterpret_cast<ZanthEngine::Texture*>(ObjectToScriptingObject(sheet));
        sprites->spriteInfoList = Script::New<SpriteInfoList>();
        const char* names[2] = {"Square", "Diamond"};
        for (int i = 0; i < 2; ++i)
        {
            SpriteInfo* info = SpriteInfo::New();
            info->id = i;
            info->name = Script::NewString(names[i]);
            info->x = float(i * kCell);
            info->y = 0;
            info->width = info->height = float(kCell);
            info->pivot = ZanthEngine::Vector2(0, 0);
            // On the base line, as tall as a capital, advancing by its width and a little.
            info->yOffset = float(kCell);
            info->xAdvance = float(kCell + 4);
            info->scale = 1;
            sprites->spriteInfoList->Add(info);
        }
    });
    if (asset == nullptr)
        return false;
    scene.Keep(asset);
    file.Record(assetID, *asset);
    resources.m_Container.insert({ToLower(EngineString(GlyphKit::defaultSpriteAssetPath)), PPtr<Object>(asset)});
    return true;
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

// The sample's two levels over their shared assets.
bool WriteSampleLevels(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData, DataFile& shared0,
                       PreloadData& preload0Ref, Material* spriteMaterial)
{
    PreloadData* preload0 = &preload0Ref;
    DataFile level1("level0", "level0");
    DataFile shared1("sharedassets1.assets", "sharedassets1.assets");
    bool read = true;
    // A short click for the sample, kept as the WAV bytes the player's clip decodes on load.
    {
        std::vector<float> click(2205, 0.0f);
        for (size_t i = 0; i < click.size(); ++i)
            click[i] = 0.5f * std::sin(float(i) * 0.0627f) * (1.0f - float(i) / float(click.size()));
        std::vector<uint8_t> wav = AudioKit::EncodeWAV16(click.data(), click.size(), 1, 44100);
        AudioClip* clip = scene.Keep(Make<AudioClip>());
        clip->SetName("SampleClick");
        clip->SetAudioData(wav.data(), wav.size(), AudioKit::kSoundTypeWAV, 0, false);
        shared0.Add(*clip);
        preload0->m_Assets.push_back(PPtr<Object>(clip));
    }
    SampleAssets assets;
    assets.spriteMaterial = spriteMaterial;
    std::vector<Texture2D*> images = MakeSpriteImages(scene);
    Texture2D* atlas = scene.Keep(NewTexture2DObject());
    atlas->SetName("SampleAtlas");
    atlas->InitTexture(4, 4, RGBA32, 0, 1);
    Rectf rects[kSampleSpriteCount];
    if (!PackTextures(atlas, 256, kSampleSpriteCount, images.data(), rects, 2, false, false) ||
        !StoreAtlasAsRGBA32(*atlas))
    {
        ZANTH_LOG_ERROR("The sample's sprite images do not fit an atlas");
        return false;
    }
    atlas->SetFilterMode(kTexFilterNearest);
    shared0.Add(*atlas);
    preload0->m_Assets.push_back(PPtr<Object>(atlas));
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
        preload0->m_Assets.push_back(PPtr<Object>(sprite));
        assets.sprites[i] = sprite;
    }
    EngineString shaderText;
    read &= ReadText(std::string(ZANTH_SAMPLE_SHADERS_DIR) + "/Sample-VertexColor.shader", shaderText);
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
        preload0->m_Assets.push_back(PPtr<Object>(asset));
    }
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
} // namespace

bool BuildSampleData(const std::string& folder, DataContent content)
{
    const bool game = content == DataContent::Game, tour = content == DataContent::Tour,
               video = content == DataContent::Video;
    CreateDirectory(folder);
    MadeObjects scene;
    DataFile resources("Library/zanth default resources", "zanth default resources");
    DataFile mainData("mainData", "mainData");
    DataFile shared0("sharedassets0.assets", "sharedassets0.assets");

    // The engine's own shaders, at the local ids the built-in resource table names them by, and the
    // sprites' default material.
    const struct
    {
        int32_t fileID;
        const char* name;
        const char* foundAs; // the name the engine finds it by through the script mapper, or null
    } builtinShaders[] = {
        {17, "Internal-ErrorShader.shader", nullptr},
        // The displays' copy of a lower-resolution target.
        {66, "Internal-BlitCopy.shader", "Hidden/BlitCopy"},
        {68, "Internal-Clear.shader", nullptr},
        {9000, "Internal-GUITextureClip.shader", nullptr},
        {9001, "Internal-GUITextureClipText.shader", nullptr},
        {9002, "Internal-GUITexture.shader", nullptr},
        {10101, "Font.shader", nullptr},
        {10753, "Sprites-Default.shader", nullptr},
        {10770, "UI-Default.shader", "UI/Default"},
        {10771, "UI-DefaultFont.shader", "UI/Default Font"},
        // A camera asking for depth textures.
        {61, "Camera-DepthTexture.shader", "Hidden/Camera-DepthTexture"},
        {62, "Camera-DepthNormalTexture.shader", "Hidden/Camera-DepthNormalTexture"},
        // Halos and lens flares.
        {102, "Internal-Flare.shader", "Hidden/Internal-Flare"},
        {105, "Internal-Halo.shader", "Hidden/Internal-Halo"},
        // A deferred camera's lights, its screen-space shadows and its depth-normals texture.
        {63, "Internal-PrePassLighting.shader", "Hidden/Internal-PrePassLighting"},
        {64, "Internal-PrePassCollectShadows.shader", "Hidden/Internal-PrePassCollectShadows"},
        {65, "Internal-CombineDepthNormals.shader", "Hidden/Internal-CombineDepthNormals"},
        {60, "Shadow-ScreenBlur.shader", "Hidden/Shadow-ScreenBlur"},
    };
    bool read = true;
    Shader* spriteShader = nullptr;
    Shader* fontShader = nullptr;
    // The canvases find their default shaders by name through the script mapper.
    ScriptMapper* mapper = scene.Keep(Make<ScriptMapper>());
    for (const auto& entry : builtinShaders)
    {
        EngineString text;
        read &= ReadText(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + entry.name, text);
        Shader* shader = scene.Keep(Make<Shader>());
        shader->SetText(text);
        shader->SetName(entry.name);
        resources.AddAt(entry.fileID, *shader);
        if (std::strcmp(entry.name, "Sprites-Default.shader") == 0)
            spriteShader = shader;
        if (std::strcmp(entry.name, "Font.shader") == 0)
            fontShader = shader;
        if (entry.foundAs != nullptr)
            mapper->AddShader(*shader, EngineString(entry.foundAs));
    }
    // The meshes a deferred camera draws its point and spot lights as.
    const struct
    {
        int32_t fileID;
        LightVolumeMesh kind;
    } lightVolumes[] = {{10211, LightVolumeMesh::Icosphere}, {10212, LightVolumeMesh::Icosahedron}, {10213, LightVolumeMesh::Pyramid}};
    for (const auto& entry : lightVolumes)
    {
        Mesh* mesh = scene.Keep(Make<Mesh>());
        FillLightVolumeMesh(*mesh, entry.kind);
        resources.AddAt(entry.fileID, *mesh);
    }
    // The terrain's shaders, found by name through the script mapper: the splat passes and base-map
    // shader (the first pass lists the other two as the dependencies it names, as a stored shader
    // resolves them), the detail shaders of the three render modes, the tree billboards, and the trees'
    // leaves with the shader their imposter pictures are drawn with.
    const struct
    {
        int32_t fileID;
        const char* file;
        const char* name;
        int32_t dependencies[2];
    } terrainShaders[] = {{10500, "Diffuse.shader", "Diffuse", {}},
                          {10501, "Terrain-AddPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", {}},
                          {10502, "Terrain-FirstPass.shader", "Nature/Terrain/Diffuse", {10501, 10500}},
                          {10503, "Details-BillboardWavingDoublePass.shader",
                           "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", {}},
                          {10504, "Details-Vertexlit.shader", "Hidden/TerrainEngine/Details/Vertexlit", {}},
                          {10505, "Details-WavingDoublePass.shader", "Hidden/TerrainEngine/Details/WavingDoublePass", {}},
                          {10506, "BillboardTree.shader", "Hidden/TerrainEngine/BillboardTree", {}},
                          {10507, "Tree-LeavesRendertex.shader", "Hidden/Nature/Tree Soft Occlusion Leaves Rendertex", {}},
                          {10508, "Tree-Leaves.shader", "Nature/Tree Soft Occlusion Leaves", {10507}}};
    std::map<int32_t, Shader*> terrainShaderAt;
    for (const auto& entry : terrainShaders)
    {
        EngineString text;
        read &= ReadText(std::string(ZANTH_TERRAIN_SHADERS_DIR) + "/" + entry.file, text);
        Shader* shader = scene.Keep(Make<Shader>());
        shader->SetText(text);
        shader->SetName(entry.name);
        for (int32_t dependency : entry.dependencies)
            if (dependency != 0)
                shader->m_Dependencies.push_back(PPtr<Shader>(terrainShaderAt[dependency]));
        resources.AddAt(entry.fileID, *shader);
        mapper->AddShader(*shader, EngineString(entry.name));
        terrainShaderAt[entry.fileID] = shader;
    }
    Material* spriteMaterial = scene.Keep(Make<Material>());
    spriteMaterial->SetName("Sprites-Default");
    spriteMaterial->SetShader(spriteShader);
    resources.AddAt(10754, *spriteMaterial);
    Font* arial = nullptr;
    if (!AddBuiltinFont(scene, resources, *fontShader, arial))
        return false;
    std::map<std::string, int32_t> skinPictures;
    for (int i = 0; i < kGameSkinImageCount; ++i)
    {
        Texture2D* picture = MakeGameSkinImage(scene, GetGameSkinImageName(i));
        resources.AddAt(kGameSkinFirstFileID + i, *picture);
        skinPictures[GetGameSkinImageName(i)] = picture->GetInstanceID();
    }
    resources.AddAt(10411, *MakeWarningSign(scene));

    // The global managers; the script manager opens the engine API's image and the sample's (the
    // game's too with its content).
    PlayerSettings* player = scene.Keep(Make<PlayerSettings>());
    player->productName = "Corlith";
    BuildSettings* build = scene.Keep(Make<BuildSettings>());
    if (game || tour || video)
        for (const std::string& path : game ? GameLevels::LevelPaths() : (tour ? TourLevelPaths() : VideoLevelPaths()))
            build->levels.push_back(EngineString(path.c_str()));
    else
        build->levels = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Maze.scene"};
    build->usesOnMouseEvents = false;
    RegisterDefaultTagsAndLayers();
    ScriptClassManager* scripts = scene.Keep(Make<ScriptClassManager>());
    scripts->GetAssemblyNames().push_back("ZanthEngine.dll");
    scripts->GetAssemblyNames().push_back(Sample::kImageName);
    scripts->GetAssemblyNames().push_back(GlyphKit::kImageName);
    if (tour || video)
        scripts->GetAssemblyNames().push_back(Tour::kImageName);
    if (game)
    {
        scripts->GetAssemblyNames().push_back(GemStackBinding::kImageName);
        scripts->GetAssemblyNames().push_back(Corlith::kImageName);
    }
    scripts->AwakeFromLoad(kAwakeFromLoadManagerFromCode);
    if (!AddGameSkin(scene, resources, *arial, skinPictures))
        return false;
    ResourceManager* resourceManager = scene.Keep(Make<ResourceManager>());
    TimeManager* time = scene.Keep(Make<TimeManager>());
    DelayedCallManager* delayed = scene.Keep(Make<DelayedCallManager>());
    QualitySettings* quality = scene.Keep(Make<QualitySettings>());
    // The tour's objects are lit per pixel by their level's sun; a sun that casts shadows casts hard
    // ones over the near ground.
    if (tour)
        for (auto& level : quality->m_QualitySettings)
        {
            level.pixelLightCount = 2;
            level.shadows = 1;
            level.shadowDistance = 40.0f;
        }
    for (Object* manager : std::initializer_list<Object*>{player, time, build, quality, scene.Keep(Make<TagManager>()),
                                                          resourceManager, delayed,
                                                          mapper, scripts,
                                                          scene.Keep(Make<GraphicsSettings>()), scene.Keep(Make<InputManager>()),
                                                          scene.Keep(Make<Physics2DSettings>()),
                                                          scene.Keep(Make<AudioManager>()), MakeNavigationLayers(scene)})
        mainData.Add(*manager);

    // Level 0's shared assets: the preload list first, then the sample's or the text kit's alone.
    PreloadData* preload0 = scene.Keep(Make<PreloadData>());
    shared0.Add(*preload0);
    if (!AddGlyphKitFont(scene, shared0, *resourceManager, game))
        return false;
    if (!AddGlyphKitSprites(scene, shared0, *resourceManager))
        return false;
    if (tour)
        return read && WriteTourLevels(scene, folder, resources, mainData, shared0, *preload0, *terrainShaderAt[10508]);
    if (video)
        return read && WriteVideoLevels(scene, folder, resources, mainData, shared0, *preload0, *spriteShader) &&
               WriteVideoCameraMovie(folder + "/Camera.mp4");
    if (!game)
        return read && WriteSampleLevels(scene, folder, resources, mainData, shared0, *preload0, spriteMaterial);

    // The game's content, its prefabs and its scenes: the recipes run in the engine as the player
    // runs them, finding the prefabs through the resource manager and the catalogue in place.
    DataFile gameResources("resources.assets", "resources.assets");
    ManagersInContext context(*resourceManager, *time, *delayed);
    // The content's typed text (an input field's) is drawn in the built-in font, which its recipes
    // load by name as they load the prefabs; the font stays in the built-in resources.
    resourceManager->m_Container.insert({ToLower(EngineString("Arial.ttf")), PPtr<Object>(arial)});
    std::vector<AudioClip*> clips;
    if (!AddGameContent(scene, gameResources, *resourceManager, clips))
        return false;
    GameLevels levels(scene, gameResources, *resourceManager);
    if (!levels.AddPrefabs() || !FillSoundStore(levels, clips) ||
        !AddGamePictures(scene, gameResources, *resourceManager, levels, CollectGameSpriteNames(*Corlith::Data::get_data())) ||
        !levels.AddStartupLevel(mainData))
        return false;
    if (!levels.WriteOtherLevels(folder, {&gameResources, &shared0, &resources}))
        return false;
    gameResources.ReferTo(resources);
    mainData.ReferTo(gameResources);
    mainData.ReferTo(shared0);
    mainData.ReferTo(resources);
    shared0.ReferTo(resources);
    return read && gameResources.Write(folder) && resources.Write(folder) && shared0.Write(folder) && mainData.Write(folder);
}
