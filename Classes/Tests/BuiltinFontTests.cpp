/*
 * Builds the sample data with the data builder in a child process, then loads the built-in font
 * from the resulting resource file and checks its names, metrics, material and glyph texture.
 * Objects are reached by file path and local id through the global persistent manager, which the
 * test creates only if there is none yet. The loaded objects are destroyed before a manager made
 * here is cleaned up.
 */
#include <gtest/gtest.h>

#include <string>

#include "Classes/Tests/PlayerEngineOnce.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
template<class T>
T* LoadBuiltFontObject(const std::string& path, int32_t localID)
{
    // The path and local id only give an instance id; converting the PPtr to a pointer is what
    // yields the object.
    const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
    return ObjectCast<T>(static_cast<Object*>(PPtr<Object>(id)));
}
} // namespace

// The data builder's built-in "Arial.ttf": DejaVu Sans's bytes as a dynamic font that lays text out.
TEST(BuiltinFont, TheBuiltArialLoadsAsTheDejaVuSansFamilyAndCachesGlyphs)
{
    StartPlayerEngineOnce();
    TemporaryFolder folder;
    const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + folder.Path("Data"));
    ASSERT_EQ(built.exitCode, 0) << built.output;
    // Remembered so that the end of the test cleans up only a manager made here, not one the
    // engine already had.
    const bool ownManager = GetPersistentManagerPtr() == nullptr;
    if (ownManager)
        InitPersistentManager();
    const std::string resources = folder.Path("Data/zanth default resources");
    Font* font = LoadBuiltFontObject<Font>(resources, 10102);
    ASSERT_NE(font, nullptr);
    EXPECT_STREQ(font->GetName(), "Arial.ttf");
    EXPECT_TRUE(font->IsDynamic());
    ASSERT_EQ(font->GetFontNames().size(), 2u);
    EXPECT_EQ(font->GetFontNames()[0], "DejaVu Sans");
    EXPECT_EQ(font->GetFontNames()[1], "Arial");
    EXPECT_EQ(font->GetFontSize(), 16);
    EXPECT_GT(font->GetAscent(), 12.0f);
    EXPECT_GT(font->GetLineSpacingRaw(), 16.0f);
    ASSERT_NE(font->GetMaterial(), nullptr);
    EXPECT_STREQ(font->GetMaterial()->GetName(), "Arial.ttf");

    const std::u16string text = u"Corlith";
    // char16_t and uint16_t are distinct types, so the text is copied into units whose pointer the
    // font accepts.
    const std::vector<uint16_t> units(text.begin(), text.end());
    ASSERT_TRUE(font->EnsureCharactersCached(units.data(), int(units.size()), 0, 0, {}));
    // The text was requested with size 0, yet the glyph is found under 16, the font's own size.
    EXPECT_TRUE(font->HasCharacterCached('C', 16, 0));
    EXPECT_GT(font->GetCharacterWidth('C'), 5.0f);
    auto* texture = dynamic_cast<Texture2D*>(font->GetTexture());
    ASSERT_NE(texture, nullptr);
    // Compares pointers: the file's texture must be the very object the font uses, not a second
    // copy.
    EXPECT_EQ(texture, LoadBuiltFontObject<Texture2D>(resources, 10103));
    EXPECT_EQ(texture->GetWidth(), 256);
    EXPECT_EQ(texture->GetTextureFormat(), Alpha8);
    // Everything the font brought along from the file goes with it.
    Material* material = font->GetMaterial();
    // The material and shader are reached through the font, so the pointers are collected before
    // the first object is destroyed.
    Shader* shader = material->GetShader();
    for (Object* object : {static_cast<Object*>(font), static_cast<Object*>(material), static_cast<Object*>(shader),
                           static_cast<Object*>(texture)})
        Object::DestroyObject(object);
    if (ownManager)
        CleanupPersistentManager();
}
