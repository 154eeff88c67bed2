/*
 * Supplies the pixel tests with a drawing device, the UI shaders, a font and an offscreen target
 * that can be read back. Device, shader mapper and font are made once and kept in function
 * statics, while a target lives as long as its owner. Constructing a target brings up the device
 * and makes the new texture the active one; Render then draws the canvases and copies the pixels
 * to memory, and At reads that copy. The font's material needs a UI shader, so DejaVuFont installs
 * the shaders itself.
 */
#include "ScriptApi/UI/Tests/UIPixelTarget.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "Platform/EGL/GLFunctions.h"
#include "Runtime/Camera/RenderManager.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/ObjectModel/GameObjectUtility.h"
#include "Runtime/ObjectModel/ManagerContext.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/ScriptBehaviours/ScriptingWrappers.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/ScreenManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "ScriptApi/RenderingApi.h"
#include "ScriptApi/TextApi.h"
#include "Runtime/UI/Canvas.h"
#include "ScriptApi/UIApi.h"

namespace UITests
{
namespace
{
} // namespace

// The initializer runs on the first call and its result is kept even when null, so a failed start
// is not tried again. The API and the threading flag have to be set before InitializeGfxDevice
// creates the device.
GfxDevice* TestDevice()
{
    static GfxDevice* device = []() -> GfxDevice* {
        if (!EnsureTestGLContext())
            return nullptr;
        SetSelectedRenderingAPI(kRenderingAPIOpenGLES3);
        // The threaded copies of the pixel tests draw through a render thread.
        const bool threaded = std::getenv("ZANTH_TEST_THREADED_RENDERING") != nullptr;
        if (threaded)
            SetGfxDeviceCreationFlags(kGfxCreateThreaded);
        LogCapture quiet;
        // A threaded copy that got no render thread would test nothing new.
        if (!InitializeGfxDevice() || threaded != (GetGfxThreadingMode() == kGfxThreadingThreaded))
            return nullptr;
        // The render thread stops before the process's own objects go at exit.
        static GfxDevice* made = &GetGfxDevice();
        // atexit takes a plain function pointer, so the lambda cannot capture; it can reach the
        // device because made is static. Exit handlers and static destructors run in reverse
        // order, so statics completed before this line outlive the device.
        if (threaded)
            std::atexit([] { delete made; });
        // The engine made its built-in textures (the UI's white one among them) before there was a device.
        InitBuiltinTextures();
        return made;
    }();
    return device;
}

namespace
{
// Reads in binary mode, so the source reaches the shader with its line ends unchanged.
Shader* UIShaderSource(const char* fileName)
{
    std::ifstream file(std::string(ZANTH_BUILTIN_SHADERS_DIR) + "/" + fileName, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto* shader = static_cast<Shader*>(Object::Produce(Shader::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(shader);
    shader->SetScriptText(EngineString(text.str().c_str()));
    return shader;
}
} // namespace

void InstallUIShaders()
{
    static ScriptMapper* mapper = [] {
        auto* made = static_cast<ScriptMapper*>(
            Object::Produce(ClassID(ScriptMapper), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(made);
        made->AddShader(*UIShaderSource("UI-Default.shader"), EngineString("UI/Default"));
        made->AddShader(*UIShaderSource("UI-DefaultFont.shader"), EngineString("UI/Default Font"));
        return made;
    }();
    // Runs on every call, while the mapper and its two shaders are made once: a manager context
    // that was emptied gets the same mapper back.
    SetManagerPtrInContext(ManagerContext::kScriptMapper, mapper);
}

ZanthEngine::Font* DejaVuFont()
{
    // Keeps the instance ID and not a pointer, so the lookup below runs afresh on each call and a
    // font that no longer exists comes back as null. A missing file is remembered as 0 for the
    // run.
    static int fontID = [] {
        std::ifstream file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (bytes.empty())
            return 0;
        // The mapper must be in the manager context before the material is made, because the
        // result of FindShader is dereferenced there.
        InstallUIShaders();
        auto* font = static_cast<Font*>(Object::Produce(ClassID(Font), 0, kMemBaseObject, kCreateObjectDefault));
        Object::AllocateAndAssignInstanceID(font);
        font->Reset();
        font->SetConvertCase(Font::kDynamicFont);
        font->SetFontSize(16);
        font->SetLineSpacing(16);
        font->SetAscent(15); // DejaVu Sans's ascender at 16 pixels
        font->GetFontData() = bytes;
        font->GetFontNames() = {"Arial"};
        Texture2D* texture = NewTexture2DObject();
        font->SetTexture(texture);
        Material* material = Material::CreateMaterial(*GetScriptMapperPtr()->FindShader(EngineString("UI/Default Font")), 0);
        font->SetMaterial(material);
        font->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
        // The font and its material share one texture, so the glyphs the font puts there are the
        // ones the material shows.
        reinterpret_cast<ZanthEngine::Material*>(ObjectToScriptingObject(material))
            ->set_mainTexture(reinterpret_cast<ZanthEngine::Texture*>(ObjectToScriptingObject(texture)));
        return font->GetInstanceID();
    }();
    Object* font = Object::IDToPointerNoLock(fontID);
    return font != nullptr ? reinterpret_cast<ZanthEngine::Font*>(ObjectToScriptingObject(font)) : nullptr;
}

UIPixelTarget::UIPixelTarget(int width, int height) : m_Width(width), m_Height(height)
{
    GfxDevice* device = TestDevice();
    if (device == nullptr)
        return;
    device->InvalidateState();
    m_Target = static_cast<RenderTexture*>(Object::Produce(ClassID(RenderTexture), 0, kMemTexture, kCreateObjectDefault));
    Object::AllocateAndAssignInstanceID(m_Target);
    m_Target->SetWidth(width);
    m_Target->SetHeight(height);
    m_Target->SetDepthFormat(2); // depth and stencil, as the screen has
    m_Target->AwakeFromLoad(kAwakeFromLoadCreatedFromCode);
    // On failure m_Target stays set although Ready() is false, and the destructor still destroys
    // it.
    if (!m_Target->Create() || !RenderTexture::SetActive(m_Target))
        return;
    // Overlay canvases take the screen's size when there is a screen, else the window's.
    GetRenderManager().SetWindowRect(Rectf(0, 0, float(width), float(height)));
    if (ScreenManager* screen = GetScreenManagerPtr())
        screen->SetWidthHeight(width, height);
    m_Ready = true;
}

UIPixelTarget::~UIPixelTarget()
{
    if (m_Target == nullptr)
        return;
    // Deactivated first, so that a destroyed texture is not left as the active target.
    RenderTexture::SetActive(nullptr);
    DestroyObjectImmediate(m_Target);
}

// The order matters. The scissor goes off first because it would also limit the clear; the clear
// resets depth and stencil too, so mask marks from an earlier call do not carry over; the canvases
// update before they are drawn, and the pixels are read last.
void UIPixelTarget::Render()
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewport(0, 0, m_Width, m_Height);
    device.DisableScissor();
    const float black[4] = {0, 0, 0, 1};
    device.Clear(kGfxClearAll, black, 1.0f, 0);
    ZanthEngine::Canvas::ForceUpdateCanvases();
    GetCanvasManager().RenderOverlays();
    m_Pixels.assign(size_t(m_Width * m_Height * 4), 0);
    // glReadPixels goes straight to GL, past the device interface, so this thread takes ownership
    // while it runs. At four bytes per pixel the rows meet GL's default alignment and have no
    // padding between them.
    GfxDeviceOwnershipScope ownership;
    gGL.glReadPixels(0, 0, m_Width, m_Height, GL_RGBA, GL_UNSIGNED_BYTE, m_Pixels.data());
}

// GL returns the bottom row first, hence y counts upward. With a width of 256, At(10, 2) starts at
// byte (2 * 256 + 10) * 4 = 2088. The point must lie inside the target, and Render must have run,
// since the buffer is empty until then.
Pixel UIPixelTarget::At(int x, int y) const
{
    const uint8_t* p = &m_Pixels[size_t((y * m_Width + x) * 4)];
    return {p[0], p[1], p[2], p[3]};
}
} // namespace UITests
