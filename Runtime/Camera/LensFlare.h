#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/ObjectModel/PPtr.h"

class Camera;
class Material;
class Texture;
class ChannelBindings;
struct FlareEntry;

// One sprite of a flare's chain.
struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f; // 0 at the source, 1 at the screen centre, beyond it mirrored
    float m_Size = 0.5f;     // half size in hundredths of the view depth
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// A chain of sprites from cells of one atlas texture, drawn along the line from a light through the
// screen centre.
class Flare : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(Flare, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Flare(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Flare() override;
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // The atlas cell (umin, umax, vmin, vmax) of an image index; hx, hy the half-texel sizes.
    static void GetCell(int layout, uint32_t index, float hx, float hy, float out[4]);
    // Draws the chain at view position p with the intensity, through the bound pass.
    void Draw(const Vector3f& p, float intensity, const FlareEntry& entry, const ChannelBindings& channels);

    PPtr<Texture> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    DynamicArray<FlareElement> m_Elements;
    bool m_UseFog = true;

private:
    float m_HalfTexelX = -1.0f, m_HalfTexelY = -1.0f;
};

// A light-less flare source on its game object.
class LensFlare : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(LensFlare, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit LensFlare(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~LensFlare() override;
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void UpdateFlare();
    int GetHandle() const { return m_Handle; }

    PPtr<Flare> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    uint32_t m_IgnoreLayers = 6;
    bool m_Directional = false;

private:
    int m_Handle = -1;
};

// Makes its camera draw the lens flares after the scene.
class FlareLayer : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(FlareLayer, Behaviour)
public:
    explicit FlareLayer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    ~FlareLayer() override;
    void AddToManager() override;
    void RemoveFromManager() override;
};

struct FlareEntry
{
    ColorRGBAf color;
    Vector3f position; // the world forward direction when directional
    int32_t flare;     // instance id of the Flare, 0: none
    uint32_t layers;
    uint32_t ignoreLayers;
    float brightness;
    float fadeSpeed;
    bool directional;
    bool used;
};

// Every flare source, and each flare-drawing camera's fade per source (0..1).
class FlareManager
{
public:
    int AddFlare();
    void UpdateFlare(int index, int32_t flare, const Vector3f& position, bool directional, float brightness,
                     const ColorRGBAf& color, float fadeSpeed, uint32_t layers, uint32_t ignoreLayers);
    void DeleteFlare(int index);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    // Fades and draws for the render manager's current camera.
    void RenderFlares();
    // Moves the camera's fades one frame towards what it sees of each source.
    void UpdateFades(Camera& camera);

    const std::vector<FlareEntry>& GetEntries() const { return m_Entries; }
    // The camera's fades; null when it has no flare layer.
    const std::vector<float>* GetFades(const Camera& camera) const;

private:
    std::vector<FlareEntry> m_Entries;
    std::map<const Camera*, std::vector<float>> m_Fades;
};

FlareManager& GetFlareManager();
// The flare material on "Hidden/Internal-Flare", made on first need; null without the shader.
Material* GetFlareMaterial();
void ReleaseFlareMaterial();
