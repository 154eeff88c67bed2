#pragma once

// Records the GL calls made while a recorder is alive, with the data their pointers name (buffer and
// texture uploads, uniform values, what is written through a mapped buffer), so that they can be issued
// again later by nothing but GL: the least the same drawing can cost. The objects the calls name (programs,
// buffers, textures, frame buffers) must still exist when the recording is played; calls that make or
// destroy objects, or read client memory whose size the call does not give, are not kept and are counted
// as skipped. Queries are not kept. One recorder at a time, on the GL thread, and never beside a
// GLCallTrace.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GLFrameRecording
{
public:
    GLFrameRecording();
    ~GLFrameRecording();
    GLFrameRecording(GLFrameRecording&&) noexcept;
    GLFrameRecording& operator=(GLFrameRecording&&) noexcept;

    // Issues the recorded calls in order, straight to the GL library's entries.
    void Replay() const;
    // Calls kept, and calls seen but not kept (with the names of the latter, once each, for a report).
    size_t CallCount() const;
    size_t SkippedCount() const;
    const std::vector<std::string>& SkippedNames() const;
    // The kept calls by function, the most frequent first: one "name count" a line.
    std::string Describe() const;

    // What was recorded; its form is the recorder's own.
    struct State;

private:
    friend class GLFrameRecorder;
    std::unique_ptr<State> m_State;
};

class GLFrameRecorder
{
public:
    // Starts recording: every entry of the GL table is wrapped until the recorder is gone or stopped.
    GLFrameRecorder();
    ~GLFrameRecorder();
    GLFrameRecorder(const GLFrameRecorder&) = delete;
    GLFrameRecorder& operator=(const GLFrameRecorder&) = delete;

    // Puts the unwrapped entries back and hands over what was recorded (once).
    GLFrameRecording Stop();

private:
    bool m_Recording = true;
};
