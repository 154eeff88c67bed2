#pragma once

// A download as the audio clips read it: the bytes received so far under the download's lock, the
// progress, and the clip back reference. The download object implements it; the clips that stream from
// it hold a reference. The kit's stream threads call the data operations between Lock and Unlock.

#include <cstddef>

class Object;

class AudioDownload
{
public:
    virtual ~AudioDownload() = default;
    virtual void Retain() = 0;
    virtual void Release() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    // The bytes received so far (valid under the lock) and their count.
    virtual const unsigned char* GetPartialData() const = 0;
    virtual size_t GetPartialSize() const = 0;
    // Received over the announced length; 1 when done; 0 while no length was announced.
    virtual float GetProgress() const = 0;
    virtual bool IsDone() const = 0;
    virtual const char* GetUrl() const = 0;
    // The clip that streams from this download (null: none).
    virtual void SetAudioClip(Object* clip) = 0;
};
