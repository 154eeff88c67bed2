// Clips from downloads, on a small download fixture: the kit's file callbacks, the refusals, and the
// clip made from a finished download's bytes.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "Platform/AudioKit/AudioKitDecoders.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Tests/AudioTestEnvironment.h"
#include "Foundation/Testing/LogCapture.h"
#include "Runtime/ModuleInterfaces/AudioDownload.h"
#include "Runtime/ModuleInterfaces/ModuleInterfaces.h"

namespace
{
// Feeds AudioClip's file callbacks and the clip factories from an in-memory download whose
// progress the tests set by hand. The object holds its full byte vector from construction, and a
// received count decides how much of it a reader may use. The first test hands the download to the
// open, read, seek and close callbacks directly; the others go through GetIAudio with an
// AudioWorld alive. The reference count and the clip pointer are public so that tests can check
// what a refused or destroyed clip gives back.
class FixtureDownload : public AudioDownload
{
public:
    FixtureDownload(std::string url, std::vector<uint8_t> bytes, size_t announced)
        : m_Url(std::move(url)), m_Bytes(std::move(bytes)), m_Announced(announced) {}
    // Only counts: reaching zero deletes nothing, because the tests keep the fixture on the stack.
    void Retain() override { ++references; }
    void Release() override { --references; }
    // The mutex is not recursive, so the thread that locks must unlock before it locks again.
    void LockPartialData() override { m_Lock.lock(); }
    void UnlockPartialData() override { m_Lock.unlock(); }
    // The pointer covers the whole vector, bytes not yet received included, so a reader has to
    // bound itself by GetPartialSize.
    const unsigned char* GetPartialData() const override { return m_Bytes.data(); }
    size_t GetPartialSize() const override { return m_Received; }
    float GetProgress() const override
    {
        // Checked first, so a finished download reports 1 even when no length was announced.
        if (m_Done)
            return 1;
        return m_Announced == 0 ? 0 : float(m_Received) / float(m_Announced);
    }
    bool IsDone() const override { return m_Done; }
    const char* GetUrl() const override { return m_Url.c_str(); }
    void SetAudioClip(Object* clip) override { audioClip = clip; }
    // Bytes arrive up to a count; done makes the rest final.
    void Receive(size_t count) { m_Received = count < m_Bytes.size() ? count : m_Bytes.size(); }
    void Finish() { m_Received = m_Bytes.size(), m_Done = true; }

    int references = 0;
    Object* audioClip = nullptr;

private:
    std::string m_Url;
    std::vector<uint8_t> m_Bytes;
    // Independent of the real size of m_Bytes; zero means no length was announced.
    size_t m_Announced;
    size_t m_Received = 0;
    bool m_Done = false;
    std::mutex m_Lock;
};

std::vector<uint8_t> DownloadWav(size_t frames)
{
    std::vector<float> samples(frames, 0.25f);
    return AudioKit::EncodeWAV16(samples.data(), frames, 1, 22050);
}

TEST(AudioDownloads, FileCallbacksSurviveAMissingLengthAndReadOnlyWhatArrived)
{
    // The open callback takes a file name, and the download's address travels in that parameter.
    FixtureDownload download("http://host/a.wav", std::vector<uint8_t>(1000, 9), 0);
    uint32_t size = 0;
    void* handle = nullptr;
    void* record = nullptr;
    EXPECT_EQ(AudioClip::DownloadOpen(reinterpret_cast<const char*>(&download), 0, &size, &handle, &record),
              AudioKit::kErrNotReady);
    download.Receive(100);
    // No length announced: the size is unknown (no division by the zero progress).
    ASSERT_EQ(AudioClip::DownloadOpen(reinterpret_cast<const char*>(&download), 0, &size, &handle, &record), AudioKit::kOK);
    EXPECT_EQ(size, 0xFFFFFFFFu);
    uint8_t buffer[256];
    uint32_t read = 0;
    // A short read while the download runs hands over what arrived, then waits; only the end is the end.
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 256, &read, record), AudioKit::kOK);
    EXPECT_EQ(read, 100u);
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 256, &read, record), AudioKit::kErrNotReady);
    EXPECT_EQ(read, 0u);
    // Only 100 bytes have arrived, so offset 500 is refused while 50 is accepted.
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 500, record), AudioKit::kErrFileCouldNotSeek);
    EXPECT_EQ(AudioClip::DownloadSeek(handle, 50, record), AudioKit::kOK);
    download.Finish();
    EXPECT_EQ(AudioClip::DownloadRead(handle, buffer, 256, &read, record), AudioKit::kOK);
    EXPECT_EQ(read, 256u);
    // The seek skipped 50 bytes and one full buffer has been read since, so counting resumes at
    // 306.
    uint32_t total = 50 + 256;
    // From 306 two full reads reach 818, which leaves 182. The final sum holds whether those come
    // with kOK and an empty read follows, or arrive together with the end result.
    while (AudioClip::DownloadRead(handle, buffer, 256, &read, record) == AudioKit::kOK)
        total += read;
    EXPECT_EQ(total + read, 1000u);
    EXPECT_EQ(AudioClip::DownloadClose(handle, record), AudioKit::kOK);
    EXPECT_EQ(AudioClip::DownloadOpen(nullptr, 0, &size, &handle, &record), AudioKit::kErrInvalidParam);
}

TEST(AudioDownloads, StreamingClipsAreRefusedByTypeWithTheirMessages)
{
    AudioWorld world;
    // The ogg case does not ask for streaming and is still refused, with the streaming message.
    struct Case
    {
        const char* url;
        bool stream;
        const char* message;
    } cases[] = {
        {"http://host/noise", true, "Unable to determine the audio type from the URL (http://host/noise) . Please specify the type."},
        {"http://host/song.xm", true, "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime"},
        {"http://host/song.ogg", false, "Streaming of 'ogg' on this platform is not supported"},
    };
    for (const Case& c : cases)
    {
        FixtureDownload download(c.url, {}, 0);
        // A new capture for each case, so the count of 1 covers that case alone.
        LogCapture log;
        EXPECT_EQ(GetIAudio().CreateAudioClipFromWWW(&download, false, c.stream, false, 0), nullptr) << c.url;
        EXPECT_EQ(log.CountContaining(c.message), 1u) << c.url;
        // A refusal has to give back any reference it took along the way.
        EXPECT_EQ(download.references, 0);
    }
    EXPECT_EQ(GetAudioTypeFromExtension("mp3"), 13);
    EXPECT_FALSE(IsFormatSupportedByPlatform("ogg"));
    EXPECT_TRUE(GetIAudio().IsFormatSupportedByPlatform("wav"));
}

TEST(AudioDownloads, ClipsFromDownloadsDecodeTheirBytes)
{
    AudioWorld world;
    // Streaming from a download that is still running, with no announced length.
    std::vector<uint8_t> wav = DownloadWav(2000);
    FixtureDownload running("http://host/Sound.WAV", wav, 0);
    // Half the file holds the header and about 1000 of the 2000 frames, enough to know the format
    // and start playing.
    running.Receive(wav.size() / 2);
    Object* streamed = GetIAudio().CreateAudioClipFromWWW(&running, false, true, false, 0);
    ASSERT_NE(streamed, nullptr);
    AudioClip* clip = static_cast<AudioClip*>(streamed);
    EXPECT_EQ(clip->GetType(), 20);
    // Clip and download are tied both ways: the clip holds a reference, and the download points
    // back at the clip. Destroying the clip has to undo both, or the download would keep a
    // dangling pointer.
    EXPECT_EQ(running.audioClip, streamed);
    EXPECT_EQ(running.references, 1);
    EXPECT_TRUE(clip->ReadyToPlay());
    EXPECT_EQ(clip->GetFrequency(), 22050);
    Object::DestroyObject(streamed);
    EXPECT_EQ(running.references, 0);
    EXPECT_EQ(running.audioClip, nullptr);
    // A finished download's bytes: typed by its name or its bytes, not taken as Ogg.
    FixtureDownload done("http://host/files/click", wav, wav.size());
    done.Finish();
    Object* made = GetIAudio().CreateAudioClipFromWWWData(&done);
    ASSERT_NE(made, nullptr);
    // The name is the last part of the URL's path.
    EXPECT_STREQ(made->GetName(), "click");
    EXPECT_EQ(static_cast<AudioClip*>(made)->GetLength(), 2000u);
    Object::DestroyObject(made);
    // The .wav name alone does not make a clip; these forty equal bytes have no header to decode.
    FixtureDownload junk("http://host/x.wav", std::vector<uint8_t>(40, 1), 40);
    junk.Finish();
    EXPECT_EQ(GetIAudio().CreateAudioClipFromWWWData(&junk), nullptr);
}
} // namespace
