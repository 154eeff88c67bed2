#pragma once

// The audio asset: encoded or raw sound data (from an asset file, a download, or script callbacks)
// turned into kit sounds on demand. Sources ask it for channels; a sample serves every playback, a
// stream plays once per sound instance.

#include <cstdint>
#include <mutex>
#include <vector>

#include "Platform/AudioKit/AudioKit.h"
#include "Foundation/Strings/EngineString.h"
#include "Runtime/ObjectModel/NamedObject.h"
#include "Runtime/Scripting/ScriptingRuntime.h"

class AudioSource;
class AudioDownload;

class AudioClip : public NamedObject
{
    ZANTH_DECLARE_OBJECT_CLASS(AudioClip, NamedObject)
    ZANTH_DECLARE_OBJECT_TRANSFER()
public:
    explicit AudioClip(MemoryLabel label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AudioClip() override;

    void Reset() override;
    // Loads the sound unless the mode marks a load on the background thread (bit 1).
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Releases every sound and makes the current one anew; true on success.
    bool LoadSound();
    // Stops and releases every sound instance (or the current sound) and forgets the current sound.
    void ReleaseSounds();
    // After the kit came back: reloads from the data still held, else from the asset file.
    void Reload();
    // A paused channel ready to play, or null.
    AudioKit::Channel CreateChannel(AudioSource* owner);
    // A download or queue clip not loaded yet loads now; false when that fails.
    bool ReadyToPlay();
    void Set3D(bool threeD);
    bool Get3D() const { return m_3D; }
    // Length in samples; 0 for a queue-fed clip or without a sound.
    uint32_t GetLength() const;
    // The kit's mode word for the clip.
    uint32_t GetMode() const;
    int GetFrequency() const { return m_Frequency; }
    int GetChannelCount() const { return m_Channels; }
    int GetType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetBitsPerSample() const { return m_BitsPerSample; }
    int GetStreamMode() const { return m_Stream; }
    bool IsFromDownload() const { return m_FromDownload; }
    bool IsLoaded() const { return m_LoadState == 0; }
    AudioKit::Sound* GetSound() const { return m_Sound; }
    size_t GetSoundInstanceCount() const { return m_Instances.size(); }
    const std::vector<uint8_t>& GetAudioData() const { return m_AudioData; }

    // Asset data made in code (the data builder): encoded bytes of a type, loaded in the given mode.
    void SetAudioData(const uint8_t* data, size_t size, int type, int streamMode, bool threeD);

    // Run-time clips: streaming from a download (false when refused, with the message logged) and from a
    // finished download's bytes (false when the data gives no sound).
    bool InitWWWStream(AudioDownload* download, bool queueFed, bool stream, bool compressed, int type);
    bool InitFromMemory(const uint8_t* data, size_t size, bool threeD, bool useHardware, int loadMode,
                        bool fromDownload, int type, int format);

    // The kit's callbacks for clips fed by downloads, queues and scripts (mixer and stream threads).
    static int DownloadOpen(const char* name, int unicode, uint32_t* fileSize, void** handle, void** userData);
    static int DownloadClose(void* handle, void* userData);
    static int DownloadRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData);
    static int DownloadSeek(void* handle, uint32_t position, void* userData);
    static int PCMQueueReadCallback(AudioKit::Sound* sound, void* data, uint32_t length);
    static int ScriptPCMReadCallback(AudioKit::Sound* sound, void* data, uint32_t length);
    static int ScriptPCMSetPositionCallback(AudioKit::Sound* sound, int subSound, uint32_t position, uint32_t type);
    // Appends bytes for a queue-fed clip's stream (any thread).
    void QueueStreamData(const uint8_t* data, size_t size);


private:
    AudioKit::Sound* CreateSound();
    AudioKit::Channel GetStreamChannel(AudioSource* owner);
    void ReleaseDownload();

    int m_Frequency = 0;
    int m_Type = 0;
    int m_Format = 0;
    int m_Channels = 0;
    bool m_3D = true;
    bool m_UseHardware = false;
    int m_BitsPerSample = 0;
    std::vector<uint8_t> m_AudioData;
    std::vector<uint8_t> m_StreamBuffer;
    std::recursive_mutex m_StreamMutex;
    int m_Stream = 0;
    int32_t m_ResourceOffset = 0;
    int32_t m_ResourceLength = 0;
    EngineString m_ResourcePath;
    bool m_ScriptFed = false;
    int m_ScriptSampleCount = 0;
    bool m_ScriptStream = true;
    AudioDownload* m_Download = nullptr;
    bool m_FromDownload = false;
    bool m_QueueFed = false;
    AudioKit::Sound* m_Sound = nullptr;
    int m_LoadState = 3;
    ScriptingDomainPtr m_ScriptingDomain = nullptr;
    struct SoundInstance
    {
        AudioKit::Sound* sound;
        AudioKit::Channel channel;
    };
    std::vector<SoundInstance> m_Instances;
    bool m_DownloadStreams = false;
    bool m_DownloadCompressed = false;
};

// The sound type of a lower-case file extension ("wav" 20, "mp3" 13, ...); 0 for any other.
int GetAudioTypeFromExtension(const char* extension);
// A known type other than Ogg Vorbis.
bool IsFormatSupportedByPlatform(const char* extension);
