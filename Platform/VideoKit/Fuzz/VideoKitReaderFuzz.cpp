// The movie reader over bytes from outside: open, read every frame, seek, read the sound.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <unistd.h>

#include "Foundation/Testing/Fuzz/FuzzTarget.h"
#include "Foundation/Testing/TemporaryFolder.h"
#include "Platform/VideoKit/VideoKit.h"

void ZanthFuzzInitialize() {}

void ZanthFuzzSeeds(FuzzSeeds& seeds)
{
    std::string path = TemporaryFolder::SystemTemporaryFolder() + "/zanth-fuzz-movie-XXXXXX";
    // mkstemp writes the chosen name over the six X's, so it needs the string's own buffer.
    int fd = mkstemp(path.data());
    if (fd < 0)
        return;
    close(fd);
    // The movie gets its own name beside the file mkstemp created, which is why two files are
    // removed at the end, even when writing fails.
    std::string file = path + ".mp4";
    VideoKit::MovieSpec spec;
    spec.width = 16;
    spec.height = 16;
    spec.frameColors = {0xff0000, 0x00ff00, 0x0000ff};
    spec.toneHz = 440.0f;
    if (VideoKit::WriteMovie(file, spec, nullptr))
    {
        std::ifstream in(file, std::ios::binary);
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        seeds.Add("three-frames-and-tone", bytes.data(), bytes.size());
    }
    std::remove(file.c_str());
    std::remove(path.c_str());
}

int ZanthFuzzOneInput(const uint8_t* data, size_t size)
{
    // Small limits keep an input that declares a huge picture from costing much memory and time.
    VideoKit::Limits limits{256, 256};
    auto reader = VideoKit::AssetReader::OpenMemory(data, size, limits, nullptr);
    if (reader == nullptr)
        return 0;
    VideoKit::Frame frame;
    // The cap ends the loop on input that keeps yielding frames.
    for (int i = 0; i < 64 && reader->ReadFrame(frame); ++i)
    {
    }
    // The result is ignored so that reading after a failed seek is tried as well.
    reader->SeekTo(0.05);
    reader->ReadFrame(frame);
    VideoKit::Sound sound;
    reader->ReadSound(sound);
    return 0;
}
