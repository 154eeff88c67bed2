/*
 * Lists the cameras, which are registered movie files followed by Video4Linux nodes, and opens one
 * as a capture session. CaptureSession::Open picks the session type by isMovie and returns it
 * opened but not running, so a caller calls Start before it polls TakeFrame. A movie session pulls
 * its frames from a TrackOutput on the caller's thread. A device session has a thread that reads,
 * converts and stores the newest picture, and TakeFrame copies that picture out under a mutex. The
 * registered movie cameras are shared by the whole process behind a mutex of their own.
 */
#include "Platform/VideoKit/VideoKit.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

#include <libv4l2.h>
#include <linux/videodev2.h>

namespace VideoKit
{
namespace
{
// Held for each use of gMovieCameras, so cameras can be added, removed and listed from different
// threads.
std::mutex gMovieCamerasMutex;
std::vector<CaptureDevice> gMovieCameras;

// A movie shown as a camera: each TakeFrame while running hands over the next frame, looping at the end.
class MovieCaptureSession : public CaptureSession
{
public:
    MovieCaptureSession(std::string path, const Limits& limits) : m_Path(std::move(path)), m_Limits(limits) {}

    // Has to succeed before TakeFrame can give anything, as m_Output is null until then. Decoding
    // ahead begins here and not in Start, so the first frames may already wait when the session
    // starts.
    bool Reopen(std::string* error)
    {
        auto reader = AssetReader::Open(m_Path, m_Limits, error);
        if (reader == nullptr || !reader->HasVideo())
        {
            // A null reader has already put its own reason in error, so the text is set just for a
            // movie that opened but holds sound alone.
            if (reader != nullptr && error != nullptr)
                *error = "the movie camera has no video";
            return false;
        }
        m_Output = std::make_unique<TrackOutput>(std::move(reader));
        return true;
    }

    void Start() override { m_Running = true; }
    void Stop() override { m_Running = false; }
    bool IsRunning() const override { return m_Running; }
    bool TakeFrame(Frame& frame) override
    {
        // Stop leaves the decoded frames queued, so a later Start goes on with the frame after the
        // last one taken.
        if (!m_Running || m_Output == nullptr)
            return false;
        if (m_Output->CopyNextFrame(frame))
            return true;
        // A false answer is taken as the end of the movie: the track goes back to 0 and the first
        // frame is waited for. If that fails too, this call gives false and the next one tries the
        // same again.
        m_Output->Seek(0.0);
        return m_Output->CopyNextFrame(frame);
    }

private:
    std::string m_Path;
    Limits m_Limits;
    std::unique_ptr<TrackOutput> m_Output;
    bool m_Running = false;
};

// A Video4Linux device read on a thread of its own; the newest frame wins.
class DeviceCaptureSession : public CaptureSession
{
public:
    ~DeviceCaptureSession() override
    {
        // The thread reads from m_Fd, so it has to be joined before the descriptor is closed. This
        // also cleans up after an Open that failed once the device was already open.
        Stop();
        if (m_Fd >= 0)
            v4l2_close(m_Fd);
    }

    bool Open(const std::string& path, int width, int height, int fps, const Limits& limits, std::string* error)
    {
        m_Fd = v4l2_open(path.c_str(), O_RDWR);
        if (m_Fd < 0)
            return Fail(error, "cannot open the camera");
        v4l2_format format = {};
        format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        format.fmt.pix.width = uint32_t(width > 0 ? width : 640);
        format.fmt.pix.height = uint32_t(height > 0 ? height : 480);
        format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
        format.fmt.pix.field = V4L2_FIELD_ANY;
        // The driver may change the requested values and writes back what it chose. So the pixel
        // format is checked again after a successful call, and the size and stride below come from
        // the answer, not from the request.
        if (v4l2_ioctl(m_Fd, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24)
            return Fail(error, "the camera cannot give BGR frames");
        m_BottomRowFirst = limits.bottomRowFirst;
        m_Width = int(format.fmt.pix.width);
        m_Height = int(format.fmt.pix.height);
        m_Stride = int(format.fmt.pix.bytesperline);
        // A row holds 3 bytes a pixel plus padding, up to 4 bytes a pixel in all: at width 640 a
        // stride from 1920 to 2560 passes. Run relies on this when it steps through the raw rows.
        if (m_Width <= 0 || m_Height <= 0 || m_Width > limits.maxWidth || m_Height > limits.maxHeight ||
            m_Stride < m_Width * 3 || m_Stride > m_Width * 4)
            return Fail(error, "the camera's frames are larger than the texture maximum");
        if (fps > 0)
        {
            v4l2_streamparm parameters = {};
            parameters.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            parameters.parm.capture.timeperframe = {1, uint32_t(fps)};
            v4l2_ioctl(m_Fd, VIDIOC_S_PARM, &parameters); // the camera's own rate when refused
        }
        return true;
    }

    void Start() override
    {
        // A thread that has not been joined yet counts as started, so a second Start changes
        // nothing. Stop joins it and makes a new Start possible.
        if (m_Thread.joinable())
            return;
        m_Running = true;
        m_Thread = std::thread([this] { Run(); });
    }
    void Stop() override
    {
        // The flag is cleared before the join because Run tests it between reads. Stop therefore
        // waits until the read in progress has returned.
        m_Running = false;
        if (m_Thread.joinable())
            m_Thread.join();
    }
    bool IsRunning() const override { return m_Running; }
    bool TakeFrame(Frame& frame) override
    {
        // Does not look at m_Running: a picture stored before Stop can still be taken once
        // afterwards.
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (!m_HasNew)
            return false;
        m_HasNew = false;
        frame = m_Newest;
        return true;
    }

private:
    static bool Fail(std::string* error, const char* text)
    {
        if (error != nullptr)
            *error = text;
        return false;
    }

    void Run()
    {
        // One whole picture with the row padding included. The buffers are sized once, as the
        // format stays as Open set it.
        std::vector<uint8_t> raw(size_t(m_Stride) * size_t(m_Height));
        Frame frame;
        frame.width = m_Width;
        frame.height = m_Height;
        frame.pixels.resize(size_t(m_Width) * m_Height * 4);
        int index = 0;
        while (m_Running)
        {
            ssize_t got = v4l2_read(m_Fd, raw.data(), raw.size());
            // No picture yet or an interrupted call: try again. Other errors, and a read shorter
            // than a full picture, end the loop.
            if (got < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            if (got < ssize_t(raw.size()))
                break;
            for (int y = 0; y < m_Height; ++y)
            {
                // Picks the source row for output row y. With a height of 480 and bottom row
                // first, output row 0 comes from source row 479.
                const int row = m_BottomRowFirst ? m_Height - 1 - y : y;
                const uint8_t* in = raw.data() + size_t(row) * m_Stride;
                uint8_t* out = frame.pixels.data() + size_t(y) * m_Width * 4;
                for (int x = 0; x < m_Width; ++x, in += 3, out += 4)
                    out[0] = in[0], out[1] = in[1], out[2] = in[2], out[3] = 255;
            }
            frame.time = double(index++);
            // The lock is taken after the conversion, so TakeFrame waits for a copy at most. The
            // picture is copied, not moved, because frame keeps its buffer for the next pass.
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Newest = frame;
            m_HasNew = true;
        }
        // Lets IsRunning tell that reading ended by itself.
        m_Running = false;
    }

    int m_Fd = -1;
    bool m_BottomRowFirst = false;
    int m_Width = 0, m_Height = 0, m_Stride = 0;
    std::atomic<bool> m_Running{false};
    std::thread m_Thread;
    std::mutex m_Mutex;
    Frame m_Newest;
    bool m_HasNew = false;
};
} // namespace

std::vector<CaptureDevice> CaptureDevices()
{
    std::vector<CaptureDevice> devices;
    {
        // The lock covers the copy alone, so probing the devices below does not hold up the other
        // users of the list.
        std::lock_guard<std::mutex> lock(gMovieCamerasMutex);
        devices = gMovieCameras;
    }
    for (int i = 0; i < 64; ++i)
    {
        std::string path = "/dev/video" + std::to_string(i);
        // Numbers can have gaps, so a node that does not open is skipped and the search goes on to
        // 63.
        int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK);
        if (fd < 0)
            continue;
        v4l2_capability capability = {};
        // When V4L2_CAP_DEVICE_CAPS is set, capabilities describes the whole device and
        // device_caps this one node. Using device_caps then leaves out nodes of a camera that do
        // not capture video.
        bool capture = ::ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0 &&
                       ((capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? capability.device_caps : capability.capabilities) &
                           V4L2_CAP_VIDEO_CAPTURE;
        ::close(fd);
        if (!capture)
            continue;
        CaptureDevice device;
        // The length is bounded by the field's size, so a name that fills it without a closing
        // zero is not read past its end.
        device.name.assign(reinterpret_cast<const char*>(capability.card),
                           strnlen(reinterpret_cast<const char*>(capability.card), sizeof(capability.card)));
        device.path = path;
        devices.push_back(std::move(device));
    }
    return devices;
}

void AddMovieCamera(const std::string& name, const std::string& moviePath, bool frontFacing)
{
    std::lock_guard<std::mutex> lock(gMovieCamerasMutex);
    // The values follow the field order of CaptureDevice: name, frontFacing, path, isMovie.
    gMovieCameras.push_back({name, frontFacing, moviePath, true});
}

void RemoveMovieCameras()
{
    std::lock_guard<std::mutex> lock(gMovieCamerasMutex);
    gMovieCameras.clear();
}

std::unique_ptr<CaptureSession> CaptureSession::Open(const CaptureDevice& device, int width, int height, int fps,
                                                     const Limits& limits, std::string* error)
{
    // A movie camera keeps the size and rate of its file; width, height and fps matter to devices
    // alone.
    if (device.isMovie)
    {
        auto session = std::make_unique<MovieCaptureSession>(device.path, limits);
        if (!session->Reopen(error))
            return nullptr;
        return session;
    }
    auto session = std::make_unique<DeviceCaptureSession>();
    if (!session->Open(device.path, width, height, fps, limits, error))
        return nullptr;
    return session;
}
} // namespace VideoKit
