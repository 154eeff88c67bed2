/*
 * Decodes a movie's frames ahead on a worker thread and keeps the playback clock. TrackOutput and
 * its thread share one State behind a mutex and a single condition variable: the thread fills a
 * queue, CopyNextFrame empties it and hands old buffers back. Seek and Cancel do not wait for the
 * decoder; they change the shared state, and the thread notices when it next takes the lock.
 * Player is separate and has no thread or lock: it works out the movie time from a Clock whenever
 * it is asked.
 */
#include "Platform/VideoKit/VideoKit.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace VideoKit
{
// The decoder thread fills `ready` up to `ahead` frames; a seek or a cancel bumps `generation`, so a frame
// decoded before it is dropped instead of queued.
struct TrackOutput::State
{
    std::unique_ptr<AssetReader> reader;
    int ahead = 3;
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::deque<Frame> ready;
    // Buffers handed back by the caller, decoded into again: a frame costs no allocation once running.
    std::vector<Frame> spare;
    uint64_t generation = 0;
    // A waiting seek in seconds; a negative value means none. The thread takes it and sets it back
    // to -1.
    double seekTo = -1.0;
    bool ended = false;
    bool cancelled = false;
    std::string error;
    std::thread thread;

    void Run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;)
        {
            // Sleeps while the queue is full or the track has ended. A seek wakes it in both
            // cases, and a cancel ends the thread.
            changed.wait(lock, [&] { return cancelled || seekTo >= 0.0 || (!ended && int(ready.size()) < ahead); });
            if (cancelled)
                return;
            // Remembered so that a Seek or Cancel made while the lock is released shows as a
            // changed number afterwards.
            uint64_t at = generation;
            double seek = seekTo;
            seekTo = -1.0;
            Frame frame;
            if (!spare.empty())
            {
                frame = std::move(spare.back());
                spare.pop_back();
            }
            lock.unlock();
            // The reader and the frame are only touched here, outside the lock.
            bool sought = seek < 0.0 || reader->SeekTo(seek);
            bool got = sought && reader->ReadFrame(frame);
            std::string failure = got ? std::string() : reader->Error();
            lock.lock();
            if (at != generation)
            {
                // The picture is stale but its buffer is still good. The next pass finds the new
                // seek or the cancel.
                spare.push_back(std::move(frame));
                continue;
            }
            if (got)
                ready.push_back(std::move(frame));
            else
            {
                // The end of the movie, a failed seek and a failed read all stop decoding here.
                // The error text tells them apart, and a later Seek starts decoding again.
                ended = true;
                error = failure;
            }
            changed.notify_all();
        }
    }
};

TrackOutput::TrackOutput(std::unique_ptr<AssetReader> reader, int ahead) : m_State(std::make_unique<State>())
{
    m_State->reader = std::move(reader);
    m_State->ahead = std::max(1, ahead);
    // Without video the track counts as ended from the start, so CopyNextFrame answers false and
    // does not wait.
    m_State->ended = m_State->reader == nullptr || !m_State->reader->HasVideo();
    // The thread holds a plain pointer to State, so the destructor joins it before m_State is
    // released.
    if (m_State->reader != nullptr)
        m_State->thread = std::thread([state = m_State.get()] { state->Run(); });
}

TrackOutput::~TrackOutput()
{
    Cancel();
    if (m_State->thread.joinable())
        m_State->thread.join();
}

bool TrackOutput::CopyNextFrame(Frame& frame)
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    // An ended track still gives out its queued frames first; false comes once the queue is empty.
    m_State->changed.wait(lock, [&] { return m_State->cancelled || !m_State->ready.empty() || (m_State->ended && m_State->seekTo < 0.0); });
    if (m_State->ready.empty())
        return false;
    // The caller's previous buffer is decoded into again.
    Frame old = std::move(frame);
    frame = std::move(m_State->ready.front());
    m_State->ready.pop_front();
    // A frame that never had pixels is not worth keeping, and the size test stops the spare list
    // from growing with each call.
    if (old.pixels.capacity() > 0 && int(m_State->spare.size()) <= m_State->ahead)
        m_State->spare.push_back(std::move(old));
    m_State->changed.notify_all();
    return true;
}

void TrackOutput::Seek(double seconds)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    if (m_State->cancelled)
        return;
    ++m_State->generation;
    m_State->ready.clear();
    m_State->ended = false;
    m_State->error.clear();
    // Negative times become 0 because a negative seekTo means no seek: Seek(-2.0) stores 0.0.
    // Infinite and NaN times go to the start as well.
    m_State->seekTo = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
    m_State->changed.notify_all();
}

void TrackOutput::Cancel()
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->cancelled = true;
    ++m_State->generation;
    m_State->ready.clear();
    m_State->changed.notify_all();
}

bool TrackOutput::IsReading() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return !m_State->cancelled && (!m_State->ended || !m_State->ready.empty() || m_State->seekTo >= 0.0);
}

std::string TrackOutput::Error() const
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    return m_State->error;
}

namespace
{
class MonotonicClock : public Clock
{
public:
    double Seconds() override
    {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
};
} // namespace

Clock& SystemClock()
{
    static MonotonicClock clock;
    return clock;
}

Player::Player(double duration, Clock* clock)
    : m_Clock(clock != nullptr ? clock : &SystemClock()), m_Duration(std::isfinite(duration) ? std::max(0.0, duration) : 0.0)
{
    // Starts paused at 0. A clock passed in is not owned and has to outlive the player.
    m_Since = m_Clock->Seconds();
}

double Player::CurrentTime()
{
    double now = m_Clock->Seconds();
    // With m_Base 2.0, m_Since 10.0 and the clock at 11.5, the time is 3.5 at rate 1 and stays 2.0
    // at rate 0.
    double time = m_Base + (now - m_Since) * double(m_Rate);
    return std::clamp(time, 0.0, m_Duration);
}

void Player::SetRate(float rate)
{
    // The time is taken while the old rate still applies and becomes the new base, so changing the
    // rate makes no jump. Rates above 0 become 1 and the rest 0.
    double time = CurrentTime();
    m_Since = m_Clock->Seconds();
    m_Base = time;
    m_Rate = rate > 0.0f ? 1.0f : 0.0f;
}

void Player::Seek(double seconds)
{
    m_Since = m_Clock->Seconds();
    m_Base = std::isfinite(seconds) ? std::clamp(seconds, 0.0, m_Duration) : 0.0;
    // The rate is kept, and the end can be reported again after each seek.
    m_EndReported = false;
}

bool Player::TakeDidReachEnd()
{
    // The time is clamped to the duration, so at the end the two are equal. A player with duration
    // 0 reports its end on the first call, even when paused.
    if (m_EndReported || CurrentTime() < m_Duration)
        return false;
    m_EndReported = true;
    return true;
}
} // namespace VideoKit
