#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/ObjectModel/Behaviour.h"
#include "Runtime/ObjectModel/GameManager.h"

class Material;

// A glowing disc of a colour and radius (world units) around its game object.
class Halo : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(Halo, Behaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit Halo(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Halo() override;
    static void InitializeClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void AddToManager() override;
    void RemoveFromManager() override;
    // The manager's entry from the transform, colour, size and layer.
    void UpdateHalo();
    int GetHandle() const { return m_Handle; }

    ColorRGBA32 m_Color{128, 128, 128, 255};
    float m_Size = 5.0f;

private:
    int32_t m_Handle = 0;
};

// Marks a camera that draws halos; it has no state of its own.
class HaloLayer : public Behaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(HaloLayer, Behaviour)
public:
    explicit HaloLayer(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    ~HaloLayer() override;
    void AddToManager() override {}
    void RemoveFromManager() override {}
};

struct HaloEntry
{
    Vector3f position;
    ColorRGBA32 color;
    float size;
    int32_t handle;
    uint32_t layers;
};

// The scene's halos, drawn as camera-facing fans in one batch when a camera's loop reaches queue 3000.
class HaloManager : public LevelGameManager, public CameraRenderable
{
    ZANTH_DECLARE_OBJECT_CLASS(HaloManager, LevelGameManager)
public:
    static constexpr int kMaxHalos = 3120; // 21 vertices each: 65520
    static constexpr int kQueue = 3000;

    explicit HaloManager(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~HaloManager() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // 1 for the first, else the last entry's handle + 1.
    int AddHalo();
    void UpdateHalo(int handle, const Vector3f& position, ColorRGBA32 color, float size, uint32_t layers);
    void DeleteHalo(int handle);
    const DynamicArray<HaloEntry>& GetEntries() const { return m_Halos; }

    void RenderRenderable(Camera& camera) override;

private:
    void UpdateRegistration();

    DynamicArray<HaloEntry> m_Halos;
    bool m_Awake = false;
    bool m_Registered = false;
};

// The scene's halo manager (manager slot 19); null when the level has none.
HaloManager* GetHaloManagerPtr();
// The shared material on "Hidden/Internal-Halo", made on first need; null without the shader.
Material* GetHaloMaterial();
void ReleaseHaloMaterial();
