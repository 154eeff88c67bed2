// The outputs that run a mixer thread: silent (real time into nothing) and ALSA.

#include <alsa/asoundlib.h>

#include <chrono>
#include <vector>

#include "Platform/AudioKit/AudioKitInternal.h"

namespace AudioKit
{
namespace
{
void QuietHandler(const char*, int, const char*, int, const char*, ...) {}

typedef std::chrono::steady_clock Clock;

// Mixes a block at a time on its own thread, paced by the clock or by the device.
class MixerThread : public OutputDriver
{
public:
    MixerThread(System& system, snd_pcm_t* pcm) : m_System(system), m_PCM(pcm)
    {
        m_Thread = std::thread([this] { Run(); });
    }
    ~MixerThread() override
    {
        if (m_PCM != nullptr)
            snd_pcm_close(m_PCM);
    }
    void Stop() override
    {
        m_Stop.store(true);
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    void Run()
    {
        System::Impl& impl = Mixer::ImplOf(m_System);
        const uint32_t frames = impl.blockFrames;
        const auto blockTime = std::chrono::nanoseconds(int64_t(frames) * 1000000000 / kOutputRate);
        const auto bufferTime = blockTime * impl.numBuffers;
        std::vector<float> buffer(size_t(frames) * 2);
        auto next = Clock::now();
        while (!m_Stop.load())
        {
            {
                std::lock_guard<std::recursive_mutex> lock(impl.lock);
                Mixer::MixBlock(m_System, buffer.data());
            }
            if (m_PCM != nullptr)
            {
                snd_pcm_sframes_t written = snd_pcm_writei(m_PCM, buffer.data(), frames);
                if (written < 0)
                    snd_pcm_recover(m_PCM, int(written), 1);
            }
            // Never more than the device's buffers ahead of real time (a device that takes every write
            // at once, like "null", still plays in real time).
            next += blockTime;
            const auto now = Clock::now();
            const auto target = m_PCM != nullptr ? next - bufferTime : next;
            if (target > now)
                std::this_thread::sleep_until(target);
            else if (now - next > bufferTime * 4)
                next = now; // fell far behind (a stalled device): no burst to catch up
        }
    }

    System& m_System;
    snd_pcm_t* m_PCM;
    std::atomic<bool> m_Stop{false};
    std::thread m_Thread;
};

snd_pcm_t* OpenDevice(const std::string& device, int mode, std::string* error)
{
    snd_pcm_t* pcm = nullptr;
    const int result = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, mode);
    if (result < 0)
    {
        *error = snd_strerror(result);
        return nullptr;
    }
    return pcm;
}
} // namespace

void QuietALSAMessages()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&QuietHandler); });
}

bool ProbeALSADevice(const std::string& device, std::string* error)
{
    QuietALSAMessages();
    snd_pcm_t* pcm = OpenDevice(device, SND_PCM_NONBLOCK, error);
    if (pcm == nullptr)
        return false;
    snd_pcm_close(pcm);
    return true;
}

OutputDriver* StartSilentOutput(System& system) { return new MixerThread(system, nullptr); }

OutputDriver* StartALSAOutput(System& system, const std::string& device, std::string* error)
{
    QuietALSAMessages();
    snd_pcm_t* pcm = OpenDevice(device, 0, error);
    if (pcm == nullptr)
        return nullptr;
    System::Impl& impl = Mixer::ImplOf(system);
    const unsigned latency = unsigned(uint64_t(impl.blockFrames) * uint64_t(impl.numBuffers) * 1000000 / kOutputRate);
    const int result = snd_pcm_set_params(pcm, SND_PCM_FORMAT_FLOAT_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 2, kOutputRate, 1,
                                          latency);
    if (result < 0)
    {
        *error = snd_strerror(result);
        snd_pcm_close(pcm);
        return nullptr;
    }
    return new MixerThread(system, pcm);
}
} // namespace AudioKit
