#include "Classes/Tests/GlyphKitDataTestSupport.h"

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Foundation/Testing/ChildProcess.h"
#include "Runtime/Foundation/Testing/TemporaryFolder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Tests/GLESTestContext.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Textures/RenderTexture.h"

namespace GlyphKitTesting
{
std::unique_ptr<TemporaryFolder> BuiltFontTest::s_folder;
bool BuiltFontTest::s_built = false;
bool BuiltFontTest::s_ownManager = false;
std::string BuiltFontTest::s_output;

BuiltFontTest::BuiltFontTest()
{
    extraAssemblies.push_back(GlyphKit::kImageName);
}

void BuiltFontTest::SetUpTestSuite()
{
    StartPlayerEngineOnce();
    // The player's graphics start-up builds the message tables; this engine starts without graphics,
    // and the render loop's will-render message must reach a world text.
    static const bool tables = [] {
        GameObject::InitializeMessageHandlers();
        return true;
    }();
    (void)tables;
    s_folder = std::make_unique<TemporaryFolder>();
    const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " " + s_folder->Path());
    s_built = built.exitCode == 0;
    s_output = s_built ? std::string() : built.output;
    s_ownManager = GetPersistentManagerPtr() == nullptr;
    if (s_ownManager)
        InitPersistentManager();
}

void BuiltFontTest::TearDownTestSuite()
{
    // The font's objects stay loaded from their file until someone destroys them: the suite loaded
    // them, so it does (the font first, then what it refers to).
    if (s_built && GetPersistentManagerPtr() != nullptr)
    {
        const int32_t ids[] = {GlyphKit::kDefaultFontLocalID,      GlyphKit::kDefaultFontMaterialLocalID,
                               GlyphKit::kDefaultFontShaderLocalID, GlyphKit::kDefaultFontAtlasLocalID,
                               GlyphKit::kLeadingCharactersLocalID, GlyphKit::kFollowingCharactersLocalID,
                               GlyphKit::kFontScriptLocalID};
        const std::string path = DataPath("sharedassets0.assets");
        for (int32_t localID : ids)
            if (Object* object = Object::IDToPointerNoLock(
                    GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)))
                Object::DestroyObject(object);
    }
    if (s_ownManager)
        CleanupPersistentManager();
    s_ownManager = false;
    s_folder.reset();
}

void BuiltFontTest::SetUp()
{
    RenderingApiTest::SetUp();
    ASSERT_TRUE(s_built) << s_output;
    // The assets are loaded with the context current, so that the atlas and the shader reach it.
    device = EnsureGLES30Device();
    if (device != nullptr)
    {
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
    }
}

std::string BuiltFontTest::DataPath(const char* name)
{
    return s_folder->Path(name);
}

Object* BuiltFontTest::LoadObject(int32_t localID)
{
    const std::string path = DataPath("sharedassets0.assets");
    const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID);
    return static_cast<Object*>(PPtr<Object>(id));
}

GlyphKit::GlyphTextFont* BuiltFontTest::LoadFont()
{
    ::ScriptBehaviour* behaviour = Load<::ScriptBehaviour>(GlyphKit::kDefaultFontLocalID);
    return behaviour != nullptr ? static_cast<GlyphKit::GlyphTextFont*>(behaviour->GetInstance()) : nullptr;
}
} // namespace GlyphKitTesting
