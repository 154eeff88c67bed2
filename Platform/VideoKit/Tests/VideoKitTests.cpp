/*
 * Tests movie reading, the track output, the player's clock and camera sessions on small movies
 * written into temporary folders. The shared movie shows ten known colours at ten frames a second,
 * so frame i has time i / 10 and colour i, and a wrong frame shows up as a wrong colour. Colours
 * are compared with a tolerance because encoding does not keep them exact. The player runs on a
 * clock the test moves by hand, so nothing has to wait for real time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Foundation/Testing/TemporaryFolder.h"
#include "Platform/VideoKit/VideoKit.h"

namespace
{
// Any two of these differ by at least 127 in some channel, far beyond NearColor's tolerance, so no
// frame can pass for another.
const std::vector<uint32_t> kVideoKitColors = {0xff0000, 0x00ff00, 0x0000ff, 0xffffff, 0x000000,
                                               0xffff00, 0x00ffff, 0xff00ff, 0x808080, 0xff8000};

struct VideoKitMovie
{
    // Must stay declared before path: members are built in declaration order and path is made from
    // the folder.
    TemporaryFolder folder;
    std::string path = folder / "colors.mp4";
    VideoKitMovie(float toneHz = 440.0f)
    {
        VideoKit::MovieSpec spec;
        spec.frameColors = kVideoKitColors;
        spec.toneHz = toneHz;
        std::string error;
        EXPECT_TRUE(VideoKit::WriteMovie(path, spec, &error)) << error;
    }
};

// The centre pixel's colour as 0xRRGGBB.
uint32_t CentreColor(const VideoKit::Frame& frame)
{
    // Four bytes a pixel: in a 64 by 48 frame this is (24 * 64 + 32) * 4 = byte 6272.
    const uint8_t* p = frame.pixels.data() + (size_t(frame.height / 2) * frame.width + frame.width / 2) * 4;
    // The bytes lie in memory as blue, green, red, alpha, so red is p[2].
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

bool NearColor(uint32_t a, uint32_t b)
{
    // Each channel may be off by 12: 0xff0000 matches 0xf40000, which is 11 away, but not
    // 0xf20000, which is 13 away. The casts to int keep the difference from wrapping below zero.
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)) > 12)
            return false;
    return true;
}

class ManualClock : public VideoKit::Clock
{
public:
    // Starting away from zero shows up a player that takes the clock's reading itself for its
    // position.
    double now = 100.0;
    double Seconds() override { return now; }
};
} // namespace

TEST(VideoKitReader, ReadsEveryFrameWithItsColourAndTime)
{
    VideoKitMovie movie;
    std::string error;
    auto reader = VideoKit::AssetReader::Open(movie.path, {}, &error);
    ASSERT_NE(reader, nullptr) << error;
    EXPECT_EQ(reader->Width(), 64);
    EXPECT_EQ(reader->Height(), 48);
    EXPECT_NEAR(reader->Duration(), 1.0, 0.05);
    EXPECT_NEAR(reader->FrameRate(), 10.0, 0.01);
    VideoKit::Frame frame;
    for (size_t i = 0; i < kVideoKitColors.size(); ++i)
    {
        ASSERT_TRUE(reader->ReadFrame(frame)) << i << " " << reader->Error();
        EXPECT_NEAR(frame.time, 0.1 * double(i), 1e-6);
        EXPECT_TRUE(NearColor(CentreColor(frame), kVideoKitColors[i])) << i << std::hex << " " << CentreColor(frame);
        EXPECT_EQ(frame.pixels[3], 255);
    }
    // The eleventh read fails with no error text, which is how the end of the movie differs from a
    // decoding fault.
    EXPECT_FALSE(reader->ReadFrame(frame));
    EXPECT_TRUE(reader->Error().empty()) << reader->Error();
}

TEST(VideoKitReader, GivesRowsBottomFirstWhenAsked)
{
    TemporaryFolder folder;
    VideoKit::MovieSpec spec;
    spec.frameColors = {0xff0000};
    spec.bottomColors = {0x0000ff};
    ASSERT_TRUE(VideoKit::WriteMovie(folder / "one.mp4", spec, nullptr));
    VideoKit::Limits limits;
    limits.bottomRowFirst = true;
    auto top = VideoKit::AssetReader::Open(folder / "one.mp4", {}, nullptr);
    auto bottom = VideoKit::AssetReader::Open(folder / "one.mp4", limits, nullptr);
    VideoKit::Frame a, b;
    ASSERT_TRUE(top->ReadFrame(a));
    ASSERT_TRUE(bottom->ReadFrame(b));
    // Row height / 2 is the first row of the lower half, so the centre is blue although the top is
    // red.
    EXPECT_TRUE(NearColor(CentreColor(a), 0x0000ff));
    // Byte 2 is the first pixel's red and byte 0 its blue, so these compare the first row in
    // memory of each frame.
    EXPECT_GT(a.pixels[2], 240) << "red on top";
    EXPECT_GT(b.pixels[0], 240) << "blue first";
    const size_t row = size_t(a.width) * 4;
    // Row y of one frame must equal row height - 1 - y of the other, so the first row matches the
    // last.
    for (int y = 0; y < a.height; ++y)
        EXPECT_EQ(0, std::memcmp(&a.pixels[size_t(y) * row], &b.pixels[size_t(a.height - 1 - y) * row], row)) << y;
}

TEST(VideoKitReader, SeekingGivesTheFrameShownAtThatTime)
{
    VideoKitMovie movie;
    auto reader = VideoKit::AssetReader::Open("file://" + movie.path, {}, nullptr);
    ASSERT_NE(reader, nullptr);
    VideoKit::Frame frame;
    // The times jump backwards as well as forwards, and 0.55 falls between frames: it must give
    // frame 5, shown from 0.5.
    for (double time : {0.55, 0.2, 0.0, 0.95})
    {
        ASSERT_TRUE(reader->SeekTo(time));
        ASSERT_TRUE(reader->ReadFrame(frame)) << time;
        // The small addition keeps a product that lands just under a whole number from being
        // rounded down to the frame before.
        size_t expected = size_t(std::floor(time * 10.0 + 1e-6));
        EXPECT_NEAR(frame.time, 0.1 * double(expected), 1e-6) << time;
        EXPECT_TRUE(NearColor(CentreColor(frame), kVideoKitColors[expected])) << time;
    }
}

TEST(VideoKitReader, DecodesTheTone)
{
    VideoKitMovie movie(441.0f);
    auto reader = VideoKit::AssetReader::Open(movie.path, {}, nullptr);
    ASSERT_NE(reader, nullptr);
    ASSERT_TRUE(reader->HasSound());
    VideoKit::Sound sound;
    ASSERT_TRUE(reader->ReadSound(sound)) << reader->Error();
    EXPECT_EQ(sound.channels, 1);
    EXPECT_EQ(sound.sampleRate, 44100);
    EXPECT_NEAR(double(sound.samples.size()) / 44100.0, 1.0, 0.1);
    // 441 Hz: sign changes twice a period, 882 in a second, give or take the encoder's edges.
    int crossings = 0;
    // Starts a tenth of a second in, past the encoder's first edge, and covers half a second, so
    // half of the 882 changes are expected: 441.
    for (size_t i = 4410; i + 1 < 4410 + 44100 / 2; ++i)
        crossings += (sound.samples[i] < 0) != (sound.samples[i + 1] < 0);
    EXPECT_NEAR(crossings, 441, 6);
    // The video starts from the beginning again.
    VideoKit::Frame frame;
    ASSERT_TRUE(reader->ReadFrame(frame));
    EXPECT_NEAR(frame.time, 0.0, 1e-6);
}

TEST(VideoKitReader, RefusesDamagedLargeAndForeignInput)
{
    VideoKitMovie movie;
    std::ifstream in(movie.path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Also keeps the 200-byte cut below within the buffer.
    ASSERT_GT(bytes.size(), 1000u);
    std::string error;

    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 200);
    EXPECT_EQ(VideoKit::AssetReader::OpenMemory(cut.data(), cut.size(), {}, &error), nullptr);
    EXPECT_FALSE(error.empty());

    // The noise is computed from the index, so each run tests the same bytes.
    std::vector<uint8_t> noise(4096);
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = uint8_t(i * 2654435761u >> 13);
    EXPECT_EQ(VideoKit::AssetReader::OpenMemory(noise.data(), noise.size(), {}, &error), nullptr);

    // The movie is 64 by 48, so both sides exceed this limit.
    VideoKit::Limits small{32, 32};
    error.clear();
    EXPECT_EQ(VideoKit::AssetReader::OpenMemory(bytes.data(), bytes.size(), small, &error), nullptr);
    // Depends on the reader's wording: the error must keep the words "texture maximum".
    EXPECT_NE(error.find("texture maximum"), std::string::npos) << error;

    for (const char* url : {"ftp://host/movie.mp4", "concat:a.mp4|b.mp4://", "data://x"})
    {
        error.clear();
        EXPECT_EQ(VideoKit::AssetReader::Open(url, {}, &error), nullptr) << url;
        EXPECT_FALSE(error.empty()) << url;
    }
    // A path is a file even when it looks like a protocol.
    EXPECT_EQ(VideoKit::AssetReader::Open("concat:" + movie.path, {}, &error), nullptr);

    // The whole movie from memory reads as from the file; damage in the middle ends it without a crash.
    auto whole = VideoKit::AssetReader::OpenMemory(bytes.data(), bytes.size(), {}, &error);
    ASSERT_NE(whole, nullptr) << error;
    std::vector<uint8_t> damaged = bytes;
    // From a third of the way in, every seventh byte is changed; XOR with a non-zero value alters
    // each byte it touches.
    for (size_t i = damaged.size() / 3; i < damaged.size(); i += 7)
        damaged[i] ^= 0x5a;
    auto broken = VideoKit::AssetReader::OpenMemory(damaged.data(), damaged.size(), {}, &error);
    VideoKit::Frame frame;
    int frames = 0;
    // A refusal at opening is accepted too, hence the null check. The cap of 100 stops a reader
    // that never reports an end.
    while (broken != nullptr && broken->ReadFrame(frame) && frames < 100)
        ++frames;
    // Damage may lose frames but must not add to the ten that were written.
    EXPECT_LE(frames, 10);
}

TEST(VideoKitTrackOutput, DecodesAheadInOrderAndSeeks)
{
    VideoKitMovie movie;
    VideoKit::TrackOutput output(VideoKit::AssetReader::Open(movie.path, {}, nullptr), 2);
    VideoKit::Frame frame;
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(output.CopyNextFrame(frame));
        EXPECT_NEAR(frame.time, 0.1 * i, 1e-6);
    }
    // The next frame in order would be 0.4, so anything decoded ahead from before the seek must
    // not come out.
    output.Seek(0.5);
    ASSERT_TRUE(output.CopyNextFrame(frame));
    EXPECT_NEAR(frame.time, 0.5, 1e-6);
    EXPECT_TRUE(NearColor(CentreColor(frame), kVideoKitColors[5]));
    int rest = 0;
    while (output.CopyNextFrame(frame))
        ++rest;
    // Frame 5 was just taken, which leaves frames 6 to 9.
    EXPECT_EQ(rest, 4);
    EXPECT_FALSE(output.IsReading());
    // Seeking brings an output back to reading after it has run to its end.
    output.Seek(0.0);
    EXPECT_TRUE(output.IsReading());
    ASSERT_TRUE(output.CopyNextFrame(frame));
    EXPECT_NEAR(frame.time, 0.0, 1e-6);
    output.Cancel();
    EXPECT_FALSE(output.CopyNextFrame(frame));
}

TEST(VideoKitTrackOutput, WithoutAReaderEndsAtOnce)
{
    // Open returns null when it refuses a movie, so an output built straight from its result must
    // cope with that.
    VideoKit::TrackOutput output(nullptr);
    VideoKit::Frame frame;
    EXPECT_FALSE(output.CopyNextFrame(frame));
    EXPECT_FALSE(output.IsReading());
}

TEST(VideoKitPlayer, FollowsItsClockRateAndSeeksAndReportsTheEndOnce)
{
    ManualClock clock;
    VideoKit::Player player(2.0, &clock);
    EXPECT_EQ(player.CurrentTime(), 0.0);
    clock.now += 1.0;
    EXPECT_EQ(player.CurrentTime(), 0.0) << "paused until played";
    player.Play();
    // Time counts from Play, not from construction: the second that passed while paused adds
    // nothing.
    clock.now += 0.75;
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 0.75);
    player.Pause();
    clock.now += 5.0;
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 0.75);
    player.Seek(1.5);
    player.Play();
    EXPECT_FALSE(player.TakeDidReachEnd());
    // 1.5 + 3.0 would be 4.5, so the position is held at the duration of 2.0.
    clock.now += 3.0;
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 2.0);
    EXPECT_TRUE(player.TakeDidReachEnd());
    // Taking the end report clears it, so the caller acts on it once.
    EXPECT_FALSE(player.TakeDidReachEnd());
    player.Seek(0.25);
    EXPECT_DOUBLE_EQ(player.CurrentTime(), 0.25);
    // The player is still playing after the seek, and 0.25 + 2.0 passes the end again. No
    // CurrentTime call comes between, so TakeDidReachEnd must notice the end by itself.
    clock.now += 2.0;
    EXPECT_TRUE(player.TakeDidReachEnd());
}

TEST(VideoKitCapture, MovieCamerasAreListedOnlyWhenATestNamesThem)
{
    VideoKitMovie movie;
    // The machine may have real cameras, so only the movie mark is checked, not an empty list.
    for (const VideoKit::CaptureDevice& device : VideoKit::CaptureDevices())
        EXPECT_FALSE(device.isMovie);
    VideoKit::AddMovieCamera("Test Camera", movie.path, true);
    auto devices = VideoKit::CaptureDevices();
    ASSERT_FALSE(devices.empty());
    // A named movie camera comes ahead of any real one, so index 0 is the test's own.
    EXPECT_EQ(devices[0].name, "Test Camera");
    EXPECT_TRUE(devices[0].frontFacing);
    std::string error;
    auto session = VideoKit::CaptureSession::Open(devices[0], 640, 480, 30, {}, &error);
    ASSERT_NE(session, nullptr) << error;
    VideoKit::Frame frame;
    EXPECT_FALSE(session->TakeFrame(frame)) << "nothing before it runs";
    session->Start();
    // Two turns more than there are colours: turn 10 must show colour 0 again, so the movie starts
    // over at its end.
    for (size_t i = 0; i < kVideoKitColors.size() + 2; ++i)
    {
        ASSERT_TRUE(session->TakeFrame(frame));
        EXPECT_TRUE(NearColor(CentreColor(frame), kVideoKitColors[i % kVideoKitColors.size()])) << i;
    }
    session->Stop();
    EXPECT_FALSE(session->TakeFrame(frame));
    // Named cameras outlive this test's objects, so they are taken off the list before the movie's
    // folder goes.
    VideoKit::RemoveMovieCameras();
    // Built by hand and never listed, so opening has to fail on the absent file itself.
    VideoKit::CaptureDevice missing{"Gone", false, movie.folder / "missing.mp4", true};
    EXPECT_EQ(VideoKit::CaptureSession::Open(missing, 0, 0, 0, {}, &error), nullptr);
}
