#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The media services the shell's video code calls: reading a movie's frames and sound (an asset reader
// and a track output that decodes ahead on its own thread), a player clock with rate, seek and end,
// movie writing for tests and data, and camera capture (Video4Linux devices, or a movie file a test
// names as a camera). Frames are 32-bit BGRA, tightly packed, rows top first unless asked otherwise.
namespace VideoKit
{
// The largest frame a reader or a capture accepts (the device's texture maximum), and the row order
// frames come in (bottom first is how engine textures keep them).
struct Limits
{
    int maxWidth = 4096;
    int maxHeight = 4096;
    bool bottomRowFirst = false;
};

struct Frame
{
    int width = 0;
    int height = 0;
    double time = 0.0; // presentation time, seconds from the start of the movie
    std::vector<uint8_t> pixels; // width * height * 4 bytes, BGRA
};

// A movie's sound, decoded whole: interleaved signed 16-bit samples.
struct Sound
{
    int channels = 0;
    int sampleRate = 0;
    std::vector<int16_t> samples;
};

// Reads one movie from a path or from bytes. Outside data: anything damaged gives an error text and no
// frame, never a frame larger than the limits.
class AssetReader
{
public:
    // A path or a "file:" URL; "http:" and "https:" URLs are read over the network. Other schemes are
    // refused. Null with the reason in error on failure.
    static std::unique_ptr<AssetReader> Open(const std::string& url, const Limits& limits, std::string* error);
    // Reads from bytes the caller keeps alive for the reader's life.
    static std::unique_ptr<AssetReader> OpenMemory(const uint8_t* data, size_t size, const Limits& limits,
                                                   std::string* error);
    ~AssetReader();

    bool HasVideo() const;
    bool HasSound() const;
    int Width() const;
    int Height() const;
    double Duration() const; // seconds; 0 when unknown
    double FrameRate() const; // frames a second; 0 when unknown

    // The next video frame in presentation order; false at the end or on an error (Error() tells).
    bool ReadFrame(Frame& frame);
    // Positions the video at the frame shown at the time: the next ReadFrame gives it.
    bool SeekTo(double seconds);
    // The whole sound track (from the start); false without sound or on an error.
    bool ReadSound(Sound& sound);
    const std::string& Error() const;

    struct State;

private:
    explicit AssetReader(std::unique_ptr<State> state);
    std::unique_ptr<State> m_State;
};

// Decodes a reader's frames ahead on its own thread; the caller takes them in order.
class TrackOutput
{
public:
    // Takes the reader; at most `ahead` frames wait decoded.
    explicit TrackOutput(std::unique_ptr<AssetReader> reader, int ahead = 3);
    ~TrackOutput();
    TrackOutput(const TrackOutput&) = delete;
    TrackOutput& operator=(const TrackOutput&) = delete;

    // The next frame, waiting for the decoder; false at the end of the track or on an error. The buffer
    // the frame held before is decoded into again, so a caller that passes the same frames back in turn
    // allocates nothing.
    bool CopyNextFrame(Frame& frame);
    // Drops the frames decoded ahead and goes on decoding from the time.
    void Seek(double seconds);
    // Stops decoding; later calls of CopyNextFrame answer false.
    void Cancel();
    bool IsReading() const;
    std::string Error() const;

    struct State;

private:
    std::unique_ptr<State> m_State;
};

// Seconds, never going back.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual double Seconds() = 0;
};
// The monotonic clock of the process.
Clock& SystemClock();

// A movie's clock: rate 0 (paused) or 1, seeking, the end reported once. Runs on the caller's thread.
class Player
{
public:
    explicit Player(double duration, Clock* clock = nullptr);
    double Duration() const { return m_Duration; }
    double CurrentTime();
    float Rate() const { return m_Rate; }
    void SetRate(float rate);
    void Play() { SetRate(1.0f); }
    void Pause() { SetRate(0.0f); }
    void Seek(double seconds);
    // True the first time the time reached the end since the start or the last seek.
    bool TakeDidReachEnd();

private:
    Clock* m_Clock;
    double m_Duration;
    double m_Base = 0.0; // movie time at m_Since
    double m_Since = 0.0; // clock time of the last rate change or seek
    float m_Rate = 0.0f;
    bool m_EndReported = false;
};

// Writes a movie: motion JPEG video in an MP4 file, with an AAC tone when asked (tests and the data builder).
struct MovieSpec
{
    int width = 64;
    int height = 48;
    int framesPerSecond = 10;
    std::vector<uint32_t> frameColors; // one 0xRRGGBB colour a frame
    std::vector<uint32_t> bottomColors; // when given, frame i's lower half has bottomColors[i]
    float toneHz = 0.0f; // 0: no sound
};
bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* error);

// A camera: a Video4Linux device, or a movie file a test named as one.
struct CaptureDevice
{
    std::string name;
    bool frontFacing = false;
    std::string path;
    bool isMovie = false;
};
// The cameras in a stable order: the test's movie cameras first, then /dev/video* capture devices.
std::vector<CaptureDevice> CaptureDevices();
// Test seam: a movie file shown as a camera of that name (looped). Never made by default.
void AddMovieCamera(const std::string& name, const std::string& moviePath, bool frontFacing);
void RemoveMovieCameras();

// One running capture. Frames are taken on the caller's thread; a movie camera hands over one new frame
// each TakeFrame call (decoded ahead), a device the newest frame it captured (late frames are dropped).
class CaptureSession
{
public:
    // Null when the device cannot be opened at all.
    static std::unique_ptr<CaptureSession> Open(const CaptureDevice& device, int width, int height, int fps,
                                                const Limits& limits, std::string* error);
    virtual ~CaptureSession() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0; // stops running; Start goes on
    virtual bool IsRunning() const = 0;
    // The newest frame not yet taken; false when none arrived.
    virtual bool TakeFrame(Frame& frame) = 0;
};
} // namespace VideoKit
