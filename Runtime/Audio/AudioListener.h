#pragma once

// The ears of the 3D mix: each update tells the kit's listener where it is, how fast it moves and which
// way it faces, and it hangs the filters of its game object on the FX_IgnoreVol group.

#include "Runtime/Audio/AudioFilter.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioListener(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioListener() override;
    static void InitializeClass();

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    void ApplyFilters();
    void ReleaseFilterUnits();
    // The world position as of the last update.
    const Vector3f& GetPosition() const { return m_LastPosition; }
    int GetUpdateMode() const { return m_UpdateMode; }
    AudioListenerNode& GetNode() { return m_Node; }


private:
    void DoUpdate();
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    int m_UpdateMode = 0;
    AudioListenerNode m_Node;
};
