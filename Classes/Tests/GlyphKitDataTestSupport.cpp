/*
 * Runs the data builder's sample build once per suite into a temporary folder and loads objects
 * from the result through the persistent manager, by file path and local id. The build's outcome
 * is kept in statics: suite setup only records it, and each test's SetUp asserts it. Each test
 * then starts from the same device, viewport and window rect, and may draw into one render texture
 * at a time, read back with ReadTarget and At. Teardown runs against the order of use: target,
 * base fixture, delayed calls, and at the suite's end the loaded objects, the manager and the
 * folder.
 */
#include "Classes/Tests/GlyphKitDataTestSupport.h"

#include "Game/GlyphKit/GlyphKitConstants.h"
#include "Platform/EGL/GLFunctions.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Game/GlyphKit/GlyphTextFont.h"
#include "Runtime/AssetFiles/PersistentManager.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/ChildProcess.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESDeviceTestSetup.h"
#include "Runtime/GfxDevice/opengles/Testing/GLESTestContext.h"
#include "Runtime/ObjectModel/DelayedCallManager.h"
#include "Runtime/ObjectModel/GameObject.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/ScriptBehaviours/ScriptBehaviour.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace GlyphKitTesting
{
namespace
{
// The canvases' default shader in the built resources.
constexpr int32_t kBuiltUIDefaultShaderLocalID = 10770;
const char* const kBuiltResourcesName = "zanth default resources";
} // namespace

std::unique_ptr<TemporaryFolder> BuiltFontTest::s_folder;
bool BuiltFontTest::s_built = false;
bool BuiltFontTest::s_ownManager = false;
std::string BuiltFontTest::s_output;

BuiltFontTest::BuiltFontTest()
{
    // gtest constructs the fixture before it calls SetUp, so the assembly name is already in the
    // list when RenderingApiTest::SetUp runs.
    extraAssemblies.push_back(GlyphKit::kImageName);
}

void BuiltFontTest::SetUpTestSuite()
{
    StartPlayerEngineOnce();
    // The render loop's will-render message must reach a world text.
    BuildMessageTablesOnce();
    s_folder = std::make_unique<TemporaryFolder>();
    const ChildRun built = RunCommand(std::string(ZANTH_DATABUILDER) + " --sample " + s_folder->Path("Data"));
    // A failed build is not asserted here. SetUp fails each test on s_built and prints the
    // builder's output kept in s_output.
    s_built = built.exitCode == 0;
    s_output = s_built ? std::string() : built.output;
    // A manager that already exists is used and left alone. Only one created here is cleaned up by
    // TearDownTestSuite.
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
        const int32_t ids[] = {GlyphKit::kDefaultFontLocalID,        GlyphKit::kDefaultFontMaterialLocalID,
                               GlyphKit::kDefaultFontShaderLocalID,   GlyphKit::kDefaultFontAtlasLocalID,
                               GlyphKit::kLeadingCharactersLocalID,   GlyphKit::kFollowingCharactersLocalID,
                               GlyphKit::kFontScriptLocalID,          GlyphKit::kDefaultSpriteAssetLocalID,
                               GlyphKit::kDefaultSpriteSheetLocalID,  GlyphKit::kSpriteAssetScriptLocalID};
        const std::string path = DataPath("sharedassets0.assets");
        // Ids that resolve to no object are skipped, so the list may name assets that no test of
        // the run has loaded.
        for (int32_t localID : ids)
            if (Object* object = Object::IDToPointerNoLock(
                    GetPersistentManager().InstanceIDFromPathAndLocalID(path.c_str(), localID)))
                Object::DestroyObject(object);
    }
    // The canvas shader comes from the other built file, so its instance id needs that file's
    // path.
    if (s_built && GetPersistentManagerPtr() != nullptr)
    {
        const std::string resources = DataPath(kBuiltResourcesName);
        if (Object* shader = Object::IDToPointerNoLock(
                GetPersistentManager().InstanceIDFromPathAndLocalID(resources.c_str(), kBuiltUIDefaultShaderLocalID)))
            Object::DestroyObject(shader);
    }
    // The lookups above go through the manager and DataPath reads s_folder, so both must outlive
    // them.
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
        // MakeTarget changes the active render texture, the viewport and the window rect, so each
        // test resets all three here rather than inherit them from the test before.
        SetGfxDevice(device);
        device->InvalidateState();
        RenderTexture::SetActive(nullptr);
        device->SetViewport(0, 0, kTestWidth, kTestHeight);
        GetRenderManager().SetWindowRect(Rectf(0, 0, kTestWidth, kTestHeight));
    }
}

void BuiltFontTest::TearDown()
{
    if (m_target != nullptr)
    {
        // The texture is deactivated first, so that the device is not left with a destroyed object
        // as its active target.
        RenderTexture::SetActive(nullptr);
        DestroyObjectImmediate(m_target);
        m_target = nullptr;
    }
    RenderingApiTest::TearDown();
    // The manager stays in the context while the base TearDown runs, so a destruction delayed
    // during that step can still be queued and is run here.
    if (m_delayedCalls != nullptr)
    {
        // The destructions scripts asked for, then the manager.
        static_cast<DelayedCallManager*>(m_delayedCalls)->Update(~0);
        // The second pass runs calls that were queued by the first.
        static_cast<DelayedCallManager*>(m_delayedCalls)->Update(~0);
        // The context entry is cleared before the object is destroyed, so a lookup cannot return a
        // dangling pointer.
        SetManagerPtrInContext(ManagerContext::kDelayedCallManager, nullptr);
        Object::DestroyObject(m_delayedCalls);
        m_delayedCalls = nullptr;
    }
}

void BuiltFontTest::UseDelayedCalls()
{
    // With a manager already present m_delayedCalls stays null, and TearDown then leaves that
    // manager alone.
    if (GetManagerPtrFromContext(ManagerContext::kDelayedCallManager) != nullptr)
        return;
    m_delayedCalls = Object::Produce(ClassID(DelayedCallManager), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(ManagerContext::kDelayedCallManager, m_delayedCalls);
}

RenderTexture* BuiltFontTest::MakeTarget(int width, int height)
{
    if (device == nullptr)
        return nullptr;
    // A test that draws several frames must not leave the earlier targets for a later collection.
    if (m_target != nullptr)
    {
        RenderTexture::SetActive(nullptr);
        DestroyObjectImmediate(m_target);
        m_target = nullptr;
    }
    m_target = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemTexture, kCreateObjectDefault));
    m_target->SetWidth(width);
    m_target->SetHeight(height);
    m_target->SetDepthFormat(2); // depth and stencil, as the screen has
    m_target->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // On failure m_target stays set, so the next MakeTarget or TearDown still destroys the
    // texture. The recorded size changes only on success.
    if (!m_target->Create() || !RenderTexture::SetActive(m_target))
        return nullptr;
    targetWidth = width;
    targetHeight = height;
    device->SetViewport(0, 0, width, height);
    device->DisableScissor();
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
    const float black[4] = {0, 0, 0, 1};
    device->Clear(kGfxClearAll, black, 1.0f, 0);
    return m_target;
}

void BuiltFontTest::RenderOverlayCanvases()
{
    GetCanvasManager().RenderOverlays();
}

int BuiltFontTest::CanvasVertexCount(Object* canvasRenderer)
{
    const CanvasRenderer* renderer = dynamic_cast<CanvasRenderer*>(canvasRenderer);
    // -1 marks null or an object of another type, which keeps it apart from a renderer that holds
    // 0 vertices.
    return renderer != nullptr ? renderer->GetVertexCount() : -1;
}

void BuiltFontTest::MakeOverlayCanvas(Object* canvas)
{
    if (Canvas* native = dynamic_cast<Canvas*>(canvas))
    {
        native->SetRenderMode(Canvas::kScreenSpaceOverlay);
        native->UpdateCanvasRectTransform(true);
    }
}

void BuiltFontTest::UpdateCanvasRects()
{

    GetCanvasManager().UpdateCanvasRectTransforms();
}

void BuiltFontTest::ReadTarget()
{
    // Four bytes a pixel. RGBA rows are multiples of 4 bytes, so the default pack alignment adds
    // no gaps that At would have to step over.
    m_pixels.assign(size_t(targetWidth * targetHeight * 4), 0);
    gGL.glReadPixels(0, 0, targetWidth, targetHeight, GL_RGBA, GL_UNSIGNED_BYTE, m_pixels.data());
}

BuiltFontTest::Rgba BuiltFontTest::At(int x, int y) const
{
    // Row 0 is the bottom row, as glReadPixels delivers it. In a target 64 wide, (3, 2) starts at
    // byte (2 * 64 + 3) * 4 = 524. ReadTarget must have run, and x and y must lie inside the
    // target, as nothing checks them.
    const uint8_t* p = &m_pixels[size_t((y * targetWidth + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}

Object* BuiltFontTest::NewUIMaterial()
{
    const std::string resources = DataPath(kBuiltResourcesName);
    const InstanceID id = GetPersistentManager().InstanceIDFromPathAndLocalID(resources.c_str(), kBuiltUIDefaultShaderLocalID);
    Shader* shader = ObjectCast<Shader>(static_cast<Object*>(PPtr<Object>(id)));
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(*shader, 0);
    Keep(material);
    return material;
}

std::string BuiltFontTest::DataPath(const char* name)
{
    return s_folder->Path("Data") + "/" + name;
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
