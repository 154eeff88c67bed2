#pragma once

#include <vector>

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"

class Camera;
class RenderTexture;
class TreeDatabase;

// A picture of every tree prototype seen from the viewing camera's angle, side by side in one render
// texture, for the billboards of distant trees. Pictures are drawn again only when the view turns;
// after 16 still updates they are drawn once more into a mip-mapped second texture.
class TreeImposter
{
public:
    static constexpr int kTextureHeight = 256;
    static constexpr int kMaxTextureWidth = 2048;
    static constexpr int kStillFramesBeforeMips = 16;

    explicit TreeImposter(TreeDatabase* database);
    ~TreeImposter();
    TreeImposter(const TreeImposter&) = delete;
    TreeImposter& operator=(const TreeImposter&) = delete;

    // True when the camera's target switched between the two textures in this call.
    bool Update(Camera& viewingCamera);
    // 1 - cos(pitch), and how far the view looks down (0.1 up to 40 degrees, 1 from 90).
    void GetBillboardFactors(float& factor1, float& factor2) const { BillboardFactors(m_LastPitch, factor1, factor2); }
    static void BillboardFactors(float pitch, float& factor1, float& factor2);

    // The width the prototypes' aspect ratios ask for: the nearest power of two (ties to the larger),
    // at most kMaxTextureWidth.
    static int CalculateTextureWidth(const std::vector<float>& aspectRatios);

    bool IsEnabled() const { return m_Enabled; }
    bool IsTextureBInUse() const { return m_TextureBInUse; }
    RenderTexture* GetTextureA() const { return m_TextureA; }
    RenderTexture* GetTextureB() const { return m_TextureB; }
    RenderTexture* GetTextureInUse() const { return m_TextureBInUse ? m_TextureB : m_TextureA; }
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    const Matrix4x4f& GetCameraToWorldMatrix() const { return m_CameraToWorld; }
    Camera* GetCamera() const { return m_Camera; }
    int GetStillFrameCount() const { return m_StillFrames; }

private:
    void Render();
    void RenderPrototype(const Rectf& area, int prototypeIndex);
    void UseTexture(bool textureB);

    TreeDatabase* m_Database;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera = nullptr;
    RenderTexture* m_TextureA = nullptr;
    RenderTexture* m_TextureB = nullptr;
    bool m_Enabled = false;
    float m_LastPitch;
    float m_LastYaw;
    bool m_TextureBInUse = true;
    int m_StillFrames = 0;
    int m_TextureHeight = kTextureHeight;
    int m_MaxTextureWidth = kMaxTextureWidth;
    Matrix4x4f m_CameraToWorld;
};

// Whether render textures can be drawn into here.
bool TreeImpostersSupported();
