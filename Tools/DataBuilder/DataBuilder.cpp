/*
 * Builds the data files a player loads: the built-in resources, the global managers, the first
 * level's shared assets and, depending on the chosen content, the levels of the game, the tour,
 * the video or the sample. BuildSampleData drives the steps in a fixed order: shaders, font and
 * skin pictures first, then the managers, then the text kit's assets, then the levels, since later
 * steps point at objects made earlier. Objects are created in memory, kept by one MadeObjects, and
 * placed in DataFile instances under fixed or running ids. The ResourceManager is shared by the
 * later steps, which list in its container the assets to be found by name. Failure travels back as
 * false, and most steps stop there, while an unreadable built-in or terrain shader is only
 * remembered, so that the remaining shaders are still tried.
 */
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
#include "Tools/DataBuilder/SampleLevels.h"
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

// Calls pixel once for each texel, row by row from y = 0, and packs the results without gaps, four
// bytes a texel. In a picture 12 wide, the texel at x = 3, y = 2 starts at byte (2 * 12 + 3) * 4 =
// 108. The texture is kept by scene, so callers get a pointer they must not delete.
Texture2D* MakeImage(MadeObjects& scene, const char* name, int width, int height,
                     const std::function<ColorRGBA32(int x, int y)>& pixel)
{
    Texture2D* texture = scene.Keep(NewTexture2DObject());
    texture->SetName(name);
    texture->InitTexture(width, height, RGBA32, 0, 1);
    // The pointer into the texture's storage is only taken after InitTexture, which sets the size
    // and format the offsets below are computed for.
    uint8_t* data = texture->GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const ColorRGBA32 color = pixel(x, y);
            std::memcpy(data + (size_t(y) * width + x) * 4, &color, 4);
        }
    return texture;
}

// Logs the path on failure, so callers need no message of their own for a file that could not be
// read. Some callers stop on false, others note it and go on with the next file.
bool ReadText(const std::string& path, EngineString& text)
{
    if (ReadStringFromFile(&text, path))
        return true;
    ZANTH_LOG_ERROR("Could not read %s", path.c_str());
    return false;
}

namespace
{
// The default GUI skin's pictures, drawn here: a frame around a fill whose shade says the state (hover
// lighter, active darker, "on" bluer); toggles carry a check when on, thumbs are solid knobs, tracks
// thin bars. Names and order are the built-in table's.
Texture2D* MakeGameSkinImage(MadeObjects& scene, const char* path)
{
    // The look is derived from words found in the picture's path, so a renamed or added picture
    // changes its appearance through the words it holds. A name with none of the words below gets
    // the defaults: 12 x 12, a border of 2 and a shade of 0.35.
    const std::string name(path);
    auto has = [&name](const char* word) { return name.find(word) != std::string::npos; };
    // The space in " on" matters: without it "button" and "horizontal" would match too and be
    // drawn as switched on.
    const bool on = has(" on"), hover = has("hover"), active = has("active");
    int width = 12, height = 12, border = 2;
    float shade = 0.35f, alpha = 1.0f;
    // The first match wins, so the order of these tests is part of the result. "thumb" is tested
    // before "scrollbar" and "slider" so that a name with both words becomes a full-size knob and
    // not a thin bar.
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
        // The bar is 6 texels across its thin side and 12 along the other, and its border shrinks
        // to 1 so that 4 of the 6 texels remain for the fill.
        shade = 0.2f;
        width = has("vertical") ? 6 : 12;
        height = has("vertical") ? 12 : 6;
        border = 1;
    }
    // The state shifts the shade after the kind has set it, so the two combine. A hovered default
    // picture has 0.35 + 0.15 = 0.5, and an active text field has 0.05 - 0.1 = -0.05, which the
    // clamp in byte turns into 0.
    if (hover)
        shade += 0.15f;
    if (active)
        shade -= 0.1f;
    const bool check = has("toggle") && on;
    // The lambda copies the values it uses, and MakeImage calls it for every texel before
    // returning.
    return MakeImage(scene, path, width, height, [=](int x, int y) {
        // A texel belongs to the frame when it is within border texels of any edge; a 12 x 12
        // picture with a border of 2 leaves an 8 x 8 fill.
        const bool frame = x < border || y < border || x >= width - border || y >= height - border;
        float r = shade, g = shade, b = shade + (on ? 0.2f : 0.0f);
        // The frame is 0.3 lighter than the fill and loses the blue tint of "on". The limit
        // matters for light kinds: a hovered thumb has 0.75, and its frame would come to 1.05.
        if (frame)
            r = g = b = std::min(shade + 0.3f, 1.0f);
        // The check is a diagonal stroke three texels wide, kept 3 texels away from the edges.
        // With the toggle's 14 x 14 size it covers the texels whose x + y is 15 to 17: (8, 8) is
        // lit, (3, 10) is not.
        if (check && std::abs((x - 3) - (height - 1 - y)) <= 1 && x >= 3 && x < width - 3 && y >= 3 && y < height - 3)
            r = g = b = 0.95f;
        // Clamps before scaling, because converting a float outside the range of uint8_t is
        // undefined. Adding 0.5 rounds to the nearest value, so 0.5 becomes 128.
        auto byte = [](float v) { return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
        // The frame stays opaque whatever the kind; only the fill takes the alpha, so a box has a
        // fill alpha of 153 inside a solid edge.
        return ColorRGBA32{byte(r), byte(g), byte(b), byte(frame ? 1.0f : alpha)};
    });
}

// The built-in dynamic font "Arial.ttf": the bytes of the platform's "DejaVu Sans", its alpha texture and
// its material on the font shader.
bool AddBuiltinFont(MadeObjects& scene, DataFile& resources, Shader& fontShader, Font*& added)
{
    // A font that is not found and a file that does not open both leave bytes empty, and both are
    // handled by the one check on MeasureFontFace below.
    const std::string path = FindFontFileOfFamily("DejaVu Sans");
    std::vector<char> bytes;
    if (!path.empty())
        if (FILE* file = std::fopen(path.c_str(), "rb"))
        {
            char buffer[65536];
            size_t read = 0;
            // fread may return less than a full buffer, so exactly the count it reports is
            // appended, and the loop ends when it reports 0.
            while ((read = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                bytes.insert(bytes.end(), buffer, buffer + read);
            std::fclose(file);
        }
    const int size = 16;
    float ascent = 0, lineSpacing = 0;
    // The measuring comes before any object is made, so a failure here leaves the resources file
    // without a half-built font. It also has to precede the move of bytes into the font further
    // down, after which the vector no longer holds the file.
    if (!MeasureFontFace(bytes, size, ascent, lineSpacing))
    {
        ZANTH_LOG_ERROR("The built-in font needs the \"DejaVu Sans\" font file (%s)", path.empty() ? "not found" : path.c_str());
        return false;
    }
    Texture2D* texture = scene.Keep(NewTexture2DObject());
    texture->SetName("Arial.ttf");
    texture->InitTexture(4, 4, Alpha8, 0, 1);
    // Alpha8 takes one byte a texel, so the 4 x 4 texture is exactly these 16 bytes. Changing the
    // size above means changing the count here.
    std::memset(texture->GetRawImageData(), 0, 16);
    Material* material = scene.Keep(Make<Material>());
    material->SetName("Arial.ttf");
    material->SetShader(&fontShader);
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    // The texture is set through the saved properties under the name the shader reads it by, so
    // the material and the font's own texture below are the same object.
    material->GetSavedProperties().m_TexEnvs[mainTex].m_Texture = PPtr<Texture>(texture);
    Font* font = scene.Keep(Make<Font>());
    font->Reset();
    font->SetName("Arial.ttf");
    font->SetConvertCase(Font::kDynamicFont);
    font->GetFontData() = std::move(bytes);
    // The font carries the name Arial although its bytes come from another family.
    font->GetFontNames() = {"Arial"};
    font->SetFontSize(size);
    font->SetAscent(ascent);
    font->SetLineSpacing(lineSpacing);
    font->SetTexture(texture);
    font->SetMaterial(material);
    // These ids are fixed numbers, not the next free ones, so they must stay as they are and not
    // collide with the other ids given to this file.
    resources.AddAt(10100, *material);
    resources.AddAt(10102, *font);
    resources.AddAt(10103, *texture);
    // The out parameter is set only on success; the caller may use it only after a true result.
    added = font;
    return true;
}

// The authorization dialog's warning sign: a yellow triangle with a dark exclamation mark.
Texture2D* MakeWarningSign(MadeObjects& scene)
{
    const int size = 32;
    return MakeImage(scene, "WarningSign.psd", size, size, [](int x, int y) {
        // With 32 rows, y = 31 is the tip and y = 0 the base, so the sign points towards the
        // highest row.
        const float top = float(size - 1 - y); // rows from the tip
        // The half width grows by half a texel a row: 1.5 at row 2, which covers the four columns
        // 14 to 17, and 16 at row 31, which covers all 32. The centre is 15.5 because an even
        // width has no middle column.
        const float half = top * 0.5f + 0.5f;
        // The first two rows are left out, which blunts the tip.
        const bool inside = std::abs(float(x) - 15.5f) <= half && top >= 2;
        // The mark is four columns wide. Counted from the tip, rows 10 to 22 are its stroke, 23
        // and 24 the gap, and 25 to 28 its dot, all inside the triangle, since at row 10 the half
        // width is already 5.5.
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
    // The script asset has to exist before the skin, which is made as an instance of it. Both go
    // through the file's writer with an explicit id instead of through AddAt, and Record is then
    // given the same id, so the two must agree.
    ScriptAsset* script = AddScriptAsset(resources.Writer(), scriptID, Script::ClassOf<ZanthEngine::GUISkin>());
    if (script == nullptr)
        return false;
    scene.Keep(script);
    resources.Record(scriptID, *script);
    // The skin is filled with instance ids looked up by picture name. A name missing from the map
    // gives 0 and no error, so a picture whose name does not match the table goes unnoticed at
    // this point.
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

// The text kit's font's field: DejaVu Sans at 48 pixels (ASCII, Latin-1, the ellipsis), a spread of 5.
bool BuildGlyphKitFontData(SdfFontData& data)
{
    // The codes are 95 ASCII characters from 32 to 126, 96 from 160 to 255, and one more, 192 in
    // all. The range 127 to 159 between them holds control characters, which have nothing to draw.
    std::vector<uint32_t> codes;
    for (uint32_t c = 32; c < 127; ++c)
        codes.push_back(c);
    for (uint32_t c = 160; c < 256; ++c)
        codes.push_back(c);
    codes.push_back(0x2026);
    const std::string path = FindFontFileOfFamily("DejaVu Sans");
    // An empty path is tested first, so BuildSdfFont is not called without a file. Both failures
    // share one message, which tells them apart by "not found" or the path.
    if (path.empty() || !BuildSdfFont(path, GlyphKit::defaultFontPointSize, GlyphKit::defaultFontSpread, codes, data))
    {
        ZANTH_LOG_ERROR("The text kit's font needs the \"DejaVu Sans\" font file (%s)", path.empty() ? "not found" : path.c_str());
        return false;
    }
    return true;
}

// The font's material on the kit's distance-field shader, over the atlas.
Material* MakeGlyphKitFontMaterial(MadeObjects& scene, Texture2D* atlas, const SdfFontData& data, Shader*& shader)
{
    EngineString shaderText;
    // Returning here leaves the shader out parameter as the caller set it, so the shader may be
    // used only when the returned material is not null.
    if (!ReadText(std::string(ZANTH_GLYPHKIT_SHADERS_DIR) + "/GlyphKit-DistanceField.shader", shaderText))
        return nullptr;
    shader = scene.Keep(Make<Shader>());
    shader->SetText(shaderText);
    shader->SetName(GlyphKit::distanceFieldShaderName);
    Material* material = scene.Keep(Make<Material>());
    material->SetName(GlyphKit::defaultFontMaterialName);
    material->SetShader(shader);
    ZanthPropertySheet& saved = material->GetSavedProperties();
    // The property maps are keyed by FastPropertyName and not by text, so each name is turned into
    // such a key first.
    auto property = [](const char* name) {
        FastPropertyName id;
        id.Init(name);
        return id;
    };
    saved.m_TexEnvs[property("_MainTex")].m_Texture = PPtr<Texture>(atlas);
    // These values describe the atlas to the shader and must match how it was built: the scale is
    // the same spread the field was made with, and the width and height come from the data itself.
    // A new atlas size is followed without a change here, as is a new spread constant.
    saved.m_Floats[property("_GradientScale")] = float(GlyphKit::defaultFontSpread);
    saved.m_Floats[property("_TextureWidth")] = float(data.atlasWidth);
    saved.m_Floats[property("_TextureHeight")] = float(data.atlasHeight);
    saved.m_Floats[property("_WeightNormal")] = 0;
    saved.m_Floats[property("_WeightBold")] = 0.5f;
    saved.m_Colors[property("_FaceColor")] = ColorRGBAf(1, 1, 1, 1);
    saved.m_Colors[property("_OutlineColor")] = ColorRGBAf(0, 0, 0, 1);
    return material;
}

// Characters that do not end a line, and characters that do not start one, at the kit's local ids.
void AddLineBreakingTexts(MadeObjects& scene, DataFile& file, ResourceManager& resources)
{
    const struct
    {
        const char* path;
        const char* text;
    } breaking[] = {{GlyphKit::GlyphTextFont::leadingCharactersPath, "([{\xC2\xA1\xC2\xBF$\xC2\xA3\xC2\xA5\xC2\xAB"},
                    {GlyphKit::GlyphTextFont::followingCharactersPath, ")]}.,;:!?%\xC2\xBB\xE2\x80\xA6"}};
    // The ids run on from the first one, so the order of the table decides them: the leading
    // characters get kLeadingCharactersLocalID and the following ones the id after it. Swapping
    // the entries would swap the texts behind the ids.
    int32_t textID = GlyphKit::kLeadingCharactersLocalID;
    for (const auto& entry : breaking)
    {
        TextAsset* text = scene.Keep(Make<TextAsset>());
        text->SetName(entry.path);
        text->SetScriptText(EngineString(entry.text));
        file.AddAt(textID++, *text);
        // Names go into the container in lower case, here and in every other insert in these
        // steps. An entry added without ToLower would not follow the same key convention.
        resources.m_Container.insert({ToLower(EngineString(entry.path)), PPtr<Object>(text)});
    }
}

// The font asset's face, glyphs and kerning from the field, over its atlas and material.
void FillGlyphKitFont(GlyphKit::GlyphTextFont& asset, const SdfFontData& data, Texture2D* atlas, Material* material)
{
    using namespace GlyphKit;
    // The face is taken from the measured data where there is a measure, and the rest is derived.
    // With an ascender of 45 and a descender of -11, the centre line is 17, the superscript offset
    // 22.5 and the subscript offset -5.5.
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
    asset.AddFaceInfo(face);
    // The array is sized by the glyphs actually in the data, the same number given as
    // CharacterCount above, and each slot is filled in the loop.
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
        // With a top of 40 and a padding of 5, 35 is stored here and comes out as 40 again. The
        // padding is read from the face filled above, so both sides use the same number.
        info->yOffset = g.top - face->Padding; // AddGlyphInfo adds the padding back
        info->xAdvance = g.advance;
        glyphs->At<GlyphInfo*>(int32_t(i)) = info;
    }
    asset.AddGlyphInfo(glyphs);
    // The table is passed on even when the font has no kerning pairs; it is then simply empty.
    KerningTable* kerning = KerningTable::New();
    for (const SdfKerning& k : data.kerning)
        kerning->AddKerningPair(int32_t(k.left), int32_t(k.right), k.offset);
    asset.AddKerningInfo(kerning);
    // The asset's fields take the scripting-side objects, so the native texture and material are
    // converted and not stored directly.
    asset.atlas = reinterpret_cast<ZanthEngine::Texture2D*>(ObjectToScriptingObject(atlas));
    asset.material = reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(material));
    asset.fontCreationSettings.fontSize = data.pixelSize;
    asset.fontCreationSettings.fontPadding = data.spread;
    asset.fontCreationSettings.fontAtlasWidth = data.atlasWidth;
    asset.fontCreationSettings.fontAtlasHeight = data.atlasHeight;
    asset.fontCreationSettings.fontKerning = true;
}

// The text kit's font at its resource path: FreeType's distance field in an Alpha8 atlas, its material
// on the kit's shader, and the two line-breaking texts, all in the file at the kit's local ids, listed
// by the resource manager.
bool AddGlyphKitFont(MadeObjects& scene, DataFile& file, ResourceManager& resources, bool asLabelFont)
{
    SdfFontData data;
    if (!BuildGlyphKitFontData(data))
        return false;
    Texture2D* atlas = scene.Keep(NewTexture2DObject());
    atlas->SetName(GlyphKit::defaultFontAtlasName);
    atlas->InitTexture(data.atlasWidth, data.atlasHeight, Alpha8, 0, 1);
    // The length is that of the source, so the field has to be one byte a texel and no larger than
    // atlasWidth * atlasHeight, the room that Alpha8 gives the texture.
    std::memcpy(atlas->GetRawImageData(), data.atlas.data(), data.atlas.size());
    atlas->SetFilterMode(kTexFilterBilinear);
    Shader* shader = nullptr;
    Material* material = MakeGlyphKitFontMaterial(scene, atlas, data, shader);
    // Up to this return nothing has been added to the file or the container. The later returns
    // come after some objects have been added, so the caller must give up the build on false and
    // not try again with the same file.
    if (material == nullptr)
        return false;
    AddLineBreakingTexts(scene, file, resources);
    // The atlas, shader and material are placed in the file before the font asset that points at
    // them is made.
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
    // The callback fills the new instance in place. It captures by reference, so data, atlas and
    // material have to live until AddScriptableObject returns, which they do as locals of this
    // method.
    ScriptBehaviour* font = AddScriptableObject(file.Writer(), fontID, *script, "DejaVuSans SDF", [&](ScriptingObjectPtr instance) {
        FillGlyphKitFont(*static_cast<GlyphKit::GlyphTextFont*>(instance), data, atlas, material);
    });
    if (font == nullptr)
        return false;
    scene.Keep(font);
    file.Record(fontID, *font);
    resources.m_Container.insert({ToLower(EngineString(GlyphKit::defaultFontAssetPath)), PPtr<Object>(font)});
    // The game's maze labels find the same font and material by their own names.
    if (asLabelFont)
    {
        // These are further names for the objects already added, not copies, so a change to the
        // font or its material shows under each name.
        resources.m_Container.insert({ToLower(EngineString("LabelFont")), PPtr<Object>(font)});
        resources.m_Container.insert({ToLower(EngineString("LabelFontMaterial")), PPtr<Object>(material)});
    }
    return true;
}

// The game's content in its own file, each object under its resource name; the catalogue parsed for
// the recipes, and the clips made.
bool AddGameContent(MadeObjects& scene, DataFile& file, ResourceManager& resources, std::vector<AudioClip*>& clips)
{
    // Puts an object in the file and lists it under its name in one step, which keeps the two from
    // drifting apart. Here the file chooses the id, unlike the text kit's assets with their fixed
    // ones.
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
            // getenv returns null for a variable that is not set; the check keeps that null from
            // reaching NewString, and the build goes on.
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
    // The parsed catalogue becomes shared state that the later recipes read through get_data. It
    // must be set before the prefabs, pictures and levels are made, and it stays set until
    // ManagersInContext is destroyed.
    Corlith::Data::set_data(Corlith::Data::Parse(*catalogue));
    // This check is what lets WriteGameData dereference get_data afterwards without testing it
    // again.
    if (Corlith::Data::get_data() == nullptr)
    {
        ZANTH_LOG_ERROR("The catalogue is no JSON object");
        return false;
    }
    addText(CorlithData::kTutorialMazeId, CorlithData::TutorialMazeJson());
    // Each recipe is turned into float samples, encoded as 16-bit WAV and given to a clip as if it
    // were a sound file. The clips are collected in recipe order, and the sound store later lists
    // them in that order.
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
    // The prefab has to exist already, so this runs after GameLevels::AddPrefabs. Each lookup
    // passes null on to the next, so a missing prefab, a missing scripting object and a missing
    // component all end in the one error below.
    GameObject* prefab = levels.Prefab("Sounds");
    auto* managed = prefab != nullptr ? reinterpret_cast<ZanthEngine::GameObject*>(ObjectToScriptingObject(prefab)) : nullptr;
    Corlith::SoundStore* store = managed != nullptr ? managed->GetComponent<Corlith::SoundStore>() : nullptr;
    if (store == nullptr)
    {
        ZANTH_LOG_ERROR("The content has no sound store");
        return false;
    }
    // The array is replaced as a whole, so clips already listed on the prefab would be dropped.
    // With no clips, the store gets an array of length 0 and not null.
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
    // Only pointers are stored in the context; the three managers must outlive this object, as
    // they do when scene keeps them.
    ManagersInContext(ResourceManager& resources, TimeManager& time, DelayedCallManager& delayed)
    {
        SetManagerPtrInContext(ManagerContext::kResourceManager, &resources);
        SetManagerPtrInContext(ManagerContext::kTimeManager, &time);
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, &delayed);
    }
    // Runs on each way out of WriteGameData, the early failures included. The slots are set to
    // null and not to what they held before, so this object must not be nested in code that has
    // set the same managers itself.
    ~ManagersInContext()
    {
        for (int slot : {ManagerContext::kResourceManager, ManagerContext::kTimeManager, ManagerContext::kDelayedCallManager})
            SetManagerPtrInContext(slot, nullptr);
        // The catalogue is set by AddGameContent and not by the constructor, but it is cleared
        // here because it is needed for the same stretch of work.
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
            // cx is the column inside the cell, so both pictures are described in the same 0 to 31
            // coordinates: x = 40 is column 8 of the second cell.
            const int cx = x % kCell, cy = y;
            bool inside;
            uint8_t r, g, b;
            if (x < kCell)
            {
                // Columns and rows 2 to 29 are filled, a square 28 texels wide.
                inside = cx >= 2 && cx < kCell - 2 && cy >= 2 && cy < kCell - 2;
                r = 0, g = 255, b = 0;
            }
            else
            {
                // Coordinates are doubled to keep the centre, 15.5, in whole numbers. In row 15
                // the second term is 1, which leaves 27 for the first, so columns 2 (|4 - 31| =
                // 27) to 29 are filled; column 1 would give 29 and is clear.
                inside = std::abs(2 * cx - (kCell - 1)) + std::abs(2 * cy - (kCell - 1)) <= kCell - 4;
                r = 255, g = 0, b = 255;
            }
            t[0] = inside ? r : 0;
            t[1] = inside ? g : 0;
            t[2] = inside ? b : 0;
            t[3] = inside ? 255 : 0;
        }
    // Bilinear filtering mixes neighbouring texels, so the clear border around each picture also
    // keeps the square's colour out of the diamond at their shared edge.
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
        // The id equals the position in the list, and x is the left edge of the picture's cell: 0
        // for the square, 32 for the diamond. The order of names must therefore follow the order
        // in which the sheet is drawn.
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

// The shaders of the built-in resources the steps below fill: the sprites' and fonts' defaults and the
// terrain's by their local ids.
struct BuiltinShaders
{
    // Both pointers stay null until AddBuiltinShaders meets the matching file name in its table.
    // BuildSampleData dereferences the font shader without a test, so that table entry must
    // remain.
    Shader* sprite = nullptr;
    Shader* font = nullptr;
    // Filled in table order by AddTerrainShaders, which also reads it back to resolve the
    // dependencies of later entries.
    std::map<int32_t, Shader*> terrainAt;
};

// The managers the game's recipes run in.
struct GlobalManagers
{
    // These point at objects that scene keeps; the struct owns nothing. They are set together at
    // the end of AddGlobalManagers, so after a failure they are still null.
    ResourceManager* resources = nullptr;
    TimeManager* time = nullptr;
    DelayedCallManager* delayed = nullptr;
};

// The engine's own shaders, at the local ids the built-in resource table names them by; false (logged)
// when a file could not be read, the rest still added.
bool AddBuiltinShaders(MadeObjects& scene, DataFile& resources, ScriptMapper& mapper, BuiltinShaders& shaders)
{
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
    for (const auto& entry : builtinShaders)
    {
        EngineString text;
        // &= on a bool evaluates its right side each time, so every file is tried and each missing
        // one is logged in a single run. Writing read = read && ReadText(...) would skip the rest
        // after the first failure.
        read &= ReadText(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + entry.name, text);
        Shader* shader = scene.Keep(Make<Shader>());
        shader->SetText(text);
        shader->SetName(entry.name);
        resources.AddAt(entry.fileID, *shader);
        // These comparisons use the file name from the table above; renaming an entry there
        // without changing it here would leave the pointer null.
        if (std::strcmp(entry.name, "Sprites-Default.shader") == 0)
            shaders.sprite = shader;
        if (std::strcmp(entry.name, "Font.shader") == 0)
            shaders.font = shader;
        // Shaders without such a name are reached through their local id alone and are not
        // registered with the mapper.
        if (entry.foundAs != nullptr)
            mapper.AddShader(*shader, EngineString(entry.foundAs));
    }
    return read;
}

// Has no result to check: the meshes are filled by FillLightVolumeMesh from their kind, and each
// goes in at the id beside it in the table.
void AddLightVolumeMeshes(MadeObjects& scene, DataFile& resources)
{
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
}

// Works like AddBuiltinShaders, with the difference that every shader is registered by name and
// that shaders can depend on one another. The map is filled even for a shader whose text could not
// be read, so looking up a listed id gives a shader in either case.
bool AddTerrainShaders(MadeObjects& scene, DataFile& resources, ScriptMapper& mapper, std::map<int32_t, Shader*>& terrainShaderAt)
{
    bool read = true;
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
    for (const auto& entry : terrainShaders)
    {
        EngineString text;
        read &= ReadText(std::string(ZANTH_TERRAIN_SHADERS_DIR) + "/" + entry.file, text);
        Shader* shader = scene.Keep(Make<Shader>());
        shader->SetText(text);
        shader->SetName(entry.name);
        // {} in the table means two zeros, and a zero stands for no dependency. A dependency has
        // to come earlier in the table than the shader naming it: 10502 finds 10501 and 10500
        // already in the map, whereas an id not yet added would make operator[] insert a null
        // pointer.
        for (int32_t dependency : entry.dependencies)
            if (dependency != 0)
                shader->m_Dependencies.push_back(PPtr<Shader>(terrainShaderAt[dependency]));
        resources.AddAt(entry.fileID, *shader);
        mapper.AddShader(*shader, EngineString(entry.name));
        terrainShaderAt[entry.fileID] = shader;
    }
    return read;
}

// The global managers of mainData; the script manager opens the engine API's image and the sample's
// (the game's too with its content) and the game skin is made with the built-in font.
bool AddGlobalManagers(MadeObjects& scene, DataFile& mainData, DataFile& resources, DataContent content, ScriptMapper& mapper,
                       Font& arial, const std::map<std::string, int32_t>& skinPictures, GlobalManagers& managers)
{
    const bool game = content == DataContent::Game, tour = content == DataContent::Tour,
               video = content == DataContent::Video;
    PlayerSettings* player = scene.Keep(Make<PlayerSettings>());
    player->productName = "Corlith";
    BuildSettings* build = scene.Keep(Make<BuildSettings>());
    // Only the sample has a fixed list of levels; the other three ask the code that makes their
    // levels, which keeps the paths in one place.
    if (game || tour || video)
        for (const std::string& path : game ? GameLevels::LevelPaths() : (tour ? TourLevelPaths() : VideoLevelPaths()))
            build->levels.push_back(EngineString(path.c_str()));
    else
        build->levels = {"Assets/Scenes/Menu.scene", "Assets/Scenes/Maze.scene"};
    build->usesOnMouseEvents = false;
    RegisterDefaultTagsAndLayers();
    ScriptClassManager* scripts = scene.Keep(Make<ScriptClassManager>());
    // The list of images has to be complete before AwakeFromLoad below, so a new image's name
    // belongs among these lines and not after that call.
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
    // The skin is an instance of a scripted class, so it is made only once the script manager is
    // awake.
    if (!AddGameSkin(scene, resources, arial, skinPictures))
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
    // The list's order is the order in which the managers are added to mainData, and a braced list
    // also evaluates its entries from left to right, so the managers made here are created in that
    // order. The mapper is the caller's, already filled with the shaders' names.
    for (Object* manager : std::initializer_list<Object*>{player, time, build, quality, scene.Keep(Make<TagManager>()),
                                                          resourceManager, delayed,
                                                          &mapper, scripts,
                                                          scene.Keep(Make<GraphicsSettings>()), scene.Keep(Make<InputManager>()),
                                                          scene.Keep(Make<Physics2DSettings>()),
                                                          scene.Keep(Make<AudioManager>()), MakeNavigationLayers(scene)})
        mainData.Add(*manager);

    // The resource manager is handed out after being added to mainData, and its container is still
    // filled by later steps, all of them before mainData is written.
    managers = {resourceManager, time, delayed};
    return true;
}

// The game's content, its prefabs and its scenes: the recipes run in the engine as the player runs
// them, finding the prefabs through the resource manager and the catalogue in place.
bool WriteGameData(MadeObjects& scene, const std::string& folder, DataFile& resources, DataFile& mainData, DataFile& shared0,
                   const GlobalManagers& managers, Font& arial)
{
    DataFile gameResources("resources.assets", "resources.assets");
    ResourceManager* resourceManager = managers.resources;
    // Declared before clips and levels, so it is destroyed after them, and the managers and the
    // catalogue are still in place while those two are torn down.
    ManagersInContext context(*resourceManager, *managers.time, *managers.delayed);
    // The content's typed text (an input field's) is drawn in the built-in font, which its recipes
    // load by name as they load the prefabs; the font stays in the built-in resources.
    resourceManager->m_Container.insert({ToLower(EngineString("Arial.ttf")), PPtr<Object>(&arial)});
    std::vector<AudioClip*> clips;
    if (!AddGameContent(scene, gameResources, *resourceManager, clips))
        return false;
    GameLevels levels(scene, gameResources, *resourceManager);
    // The order carries dependencies: the sound store is one of the prefabs, so AddPrefabs comes
    // first, and the sprite names come from the catalogue that AddGameContent has set. || stops at
    // the first step that fails.
    if (!levels.AddPrefabs() || !FillSoundStore(levels, clips) ||
        !AddGamePictures(scene, gameResources, *resourceManager, levels, CollectGameSpriteNames(*Corlith::Data::get_data())) ||
        !levels.AddStartupLevel(mainData))
        return false;
    // The other levels are written against the same three files that mainData refers to below,
    // while those files are still held in memory.
    if (!levels.WriteOtherLevels(folder, {&gameResources, &shared0, &resources}))
        return false;
    // Declares which file points into which, before any of these four is written. The references
    // run one way, with the built-in resources at the end: they refer to none of the others here.
    gameResources.ReferTo(resources);
    mainData.ReferTo(gameResources);
    mainData.ReferTo(shared0);
    mainData.ReferTo(resources);
    shared0.ReferTo(resources);
    // && stops at the first file that fails, so the folder can then hold some of the files and not
    // the rest; the false result tells the caller that the set is incomplete.
    return gameResources.Write(folder) && resources.Write(folder) && shared0.Write(folder) && mainData.Write(folder);
}

} // namespace

// Returns true only when all steps succeeded and every shader file was read. A false result can
// leave files behind in the folder, so they should be used only after a true one.
bool BuildSampleData(const std::string& folder, DataContent content)
{
    const bool game = content == DataContent::Game, tour = content == DataContent::Tour,
               video = content == DataContent::Video;
    CreateDirectory(folder);
    // Declared before the data files, so it is destroyed after them, and the objects it keeps
    // outlast the files that refer to them.
    MadeObjects scene;
    DataFile resources("Library/zanth default resources", "zanth default resources");
    DataFile mainData("mainData", "mainData");
    DataFile shared0("sharedassets0.assets", "sharedassets0.assets");

    // The canvases find their default shaders by name through the script mapper.
    ScriptMapper* mapper = scene.Keep(Make<ScriptMapper>());
    BuiltinShaders shaders;
    // Collects the outcome of both shader steps and is looked at only when the levels are written.
    // The steps in between run even with a shader missing, so their own errors are logged as well.
    bool read = AddBuiltinShaders(scene, resources, *mapper, shaders);
    AddLightVolumeMeshes(scene, resources);
    read &= AddTerrainShaders(scene, resources, *mapper, shaders.terrainAt);
    Material* spriteMaterial = scene.Keep(Make<Material>());
    spriteMaterial->SetName("Sprites-Default");
    spriteMaterial->SetShader(shaders.sprite);
    resources.AddAt(10754, *spriteMaterial);
    Font* arial = nullptr;
    if (!AddBuiltinFont(scene, resources, *shaders.font, arial))
        return false;
    std::map<std::string, int32_t> skinPictures;
    for (int i = 0; i < kGameSkinImageCount; ++i)
    {
        Texture2D* picture = MakeGameSkinImage(scene, GetGameSkinImageName(i));
        // The file id is the first id plus the position in the name table, so inserting a name in
        // the middle of that table would move the ids of all pictures after it.
        resources.AddAt(kGameSkinFirstFileID + i, *picture);
        // The skin refers to its pictures by instance id and not by file id, hence the second
        // number kept for the same picture.
        skinPictures[GetGameSkinImageName(i)] = picture->GetInstanceID();
    }
    resources.AddAt(10411, *MakeWarningSign(scene));

    GlobalManagers managers;
    if (!AddGlobalManagers(scene, mainData, resources, content, *mapper, *arial, skinPictures, managers))
        return false;

    // Level 0's shared assets: the preload list first, then the sample's or the text kit's alone.
    PreloadData* preload0 = scene.Keep(Make<PreloadData>());
    // Added before the text kit's assets so that it is the first object in this file.
    shared0.Add(*preload0);
    // Needs the resource manager from AddGlobalManagers, and the text kit's scripted classes,
    // whose image is on the script manager's list. Only the game asks for the extra label font
    // names.
    if (!AddGlyphKitFont(scene, shared0, *managers.resources, game))
        return false;
    if (!AddGlyphKitSprites(scene, shared0, *managers.resources))
        return false;
    // read comes first, so with a shader missing the tour's levels are not written at all. The
    // same holds for the video and the sample below.
    if (tour)
        return read && WriteTourLevels(scene, folder, resources, mainData, shared0, *preload0, *shaders.terrainAt[10508]);
    if (video)
        return read && WriteVideoLevels(scene, folder, resources, mainData, shared0, *preload0, *shaders.sprite) &&
               ReplaceFile(folder + "/Camera.mp4", [](const std::string& temporary) { return WriteVideoCameraMovie(temporary); });
    if (!game)
        return read && WriteSampleLevels(scene, folder, resources, mainData, shared0, *preload0, spriteMaterial);
    // Unlike the other contents, the game is written before read is looked at: a missing shader
    // still makes the result false, but the files are produced and errors in the content are
    // logged in the same run.
    const bool written = WriteGameData(scene, folder, resources, mainData, shared0, managers, *arial);
    return read && written;
}
