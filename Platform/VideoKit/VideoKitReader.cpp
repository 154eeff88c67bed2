/*
 * Opens a movie from a file, the web or memory with the FFmpeg libraries and turns its video into
 * BGRA frames and its sound into 16-bit samples. Both ways of opening fill a State and run its
 * Setup, which applies the format and size limits and opens the video decoder. ReadFrame then
 * pulls pictures through NextDecoded and Convert, while ReadSound decodes the whole track with a
 * decoder of its own. Both read packets from the same container position, so the order of calls
 * matters and ReadSound rewinds the video when it is done. Errors are kept as text in State.
 */
#include "Platform/VideoKit/VideoKit.h"
#include "Platform/VideoKit/VideoKitInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace VideoKit
{
namespace
{
// Containers a movie may come in. Playlists and concatenations stay out: they would open other
// files or URLs named inside the movie.
const char kFormatWhitelist[] = "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpeg,mpegts,ogg,flv,m4v,mjpeg";
// The longest sound a movie may decode to (samples of all channels): about six minutes of 48 kHz stereo.
const size_t kMaxSoundSamples = size_t(32) * 1024 * 1024;

// The caller's bytes and the read position. The bytes are not copied or freed here.
struct MemorySource
{
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t position = 0;
};

int ReadMemory(void* opaque, uint8_t* buffer, int size)
{
    MemorySource* source = static_cast<MemorySource*>(opaque);
    size_t left = source->size - source->position;
    // FFmpeg wants the end told by AVERROR_EOF and not by a count of 0.
    if (left == 0)
        return AVERROR_EOF;
    size_t count = std::min(left, size_t(size));
    std::memcpy(buffer, source->data + source->position, count);
    source->position += count;
    return int(count);
}

int64_t SeekMemory(void* opaque, int64_t offset, int whence)
{
    MemorySource* source = static_cast<MemorySource*>(opaque);
    // A question about the total size, which must not move the position.
    if (whence & AVSEEK_SIZE)
        return int64_t(source->size);
    int64_t base = 0;
    // AVSEEK_FORCE may be added to the origin as a flag, so it is masked out before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE)
    {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = int64_t(source->position); break;
    case SEEK_END: base = int64_t(source->size); break;
    default: return -1;
    }
    int64_t target = base + offset;
    // Keeps position between 0 and size. ReadMemory subtracts the two as unsigned values and would
    // get a huge count if position were larger.
    if (target < 0 || target > int64_t(source->size))
        return -1;
    source->position = size_t(target);
    return target;
}

std::string ErrorText(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return std::string(what) + ": " + text;
}

// Refuses every scheme but files and the web; a plain path is a file whatever its characters.
bool ResolveUrl(const std::string& url, std::string& resolved, const char*& protocols, std::string* error)
{
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0)
    {
        resolved = url;
        // The list names the lower layers too, because https runs over tls and tcp. Without "file"
        // in it, a web movie cannot make the library open local files.
        protocols = "http,https,tcp,tls";
        return true;
    }
    protocols = "file";
    if (url.rfind("file://", 0) == 0)
        resolved = "file:" + url.substr(7);
    else if (url.find("://") != std::string::npos)
    {
        if (error != nullptr)
            *error = "unsupported URL scheme: " + url.substr(0, url.find("://"));
        return false;
    }
    else
        resolved = "file:" + url;
    // The explicit prefix stops FFmpeg from taking a part of the name before a colon as a
    // protocol.
    return true;
}

} // namespace

void QuietLibraries()
{
    // The initializer of a static local runs once even when several threads open movies together.
    // Both settings hold for the whole process.
    static bool once = [] {
        av_log_set_level(AV_LOG_QUIET);
        // No single allocation of a hostile file may pass this.
        av_max_alloc(size_t(256) * 1024 * 1024);
        return true;
    }();
    (void)once;
}

// Owns the library objects of one reader. It stays at one heap address for the reader's life,
// which the memory reader needs because FFmpeg keeps a pointer to the memory member.
struct AssetReader::State
{
    Limits limits;
    MemorySource memory;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    int videoIndex = -1;
    int soundIndex = -1;
    AVCodecContext* video = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* decoded = nullptr;
    SwsContext* scaler = nullptr;
    // The converter's own target: its vector paths may write past a row's last pixel, so rows are
    // padded and the buffer ends in spare bytes, never at the edge of the caller's pixels.
    std::vector<uint8_t> converted;
    double frameDuration = 0.0;
    double lastTime = -1.0;
    double skipUntil = -1.0; // after a seek: frames ending before it are dropped
    bool draining = false;
    bool ended = false;
    std::string error;

    ~State()
    {
        sws_freeContext(scaler);
        av_frame_free(&decoded);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        if (format != nullptr)
            avformat_close_input(&format);
        // Closing the format leaves a caller-made io alone, so it is freed here, after the format
        // that reads through it. The buffer is taken from io->buffer because the library may have
        // replaced the one it was given.
        if (io != nullptr)
        {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }

    // Also sets ended, so ReadFrame answers false from then on until a seek succeeds. Returning
    // false lets callers fail in one line.
    bool Fail(std::string text)
    {
        error = std::move(text);
        ended = true;
        return false;
    }

    double StreamSeconds(int index, int64_t ts) const
    {
        // Times count from the stream's own start. With a time base of 1/90000 and a start of
        // 5000, timestamp 95000 gives 1.0 second.
        AVStream* stream = format->streams[index];
        int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
        return double(ts - start) * av_q2d(stream->time_base);
    }

    // The context is handed out through the reference even when a later step fails, so whoever
    // owns that pointer frees it: ~State for the video, ReadSound for its own decoder.
    bool OpenDecoder(int index, AVCodecContext*& context)
    {
        const AVCodecParameters* parameters = format->streams[index]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (codec == nullptr)
            return Fail("no decoder for the movie's codec");
        context = avcodec_alloc_context3(codec);
        if (context == nullptr || avcodec_parameters_to_context(context, parameters) < 0)
            return Fail("cannot set up the decoder");
        context->thread_count = 1;
        int result = avcodec_open2(context, codec, nullptr);
        if (result < 0)
            return Fail(ErrorText("cannot open the decoder", result));
        return true;
    }

    bool Setup(const char* resolved, const char* protocols)
    {
        QuietLibraries();
        packet = av_packet_alloc();
        decoded = av_frame_alloc();
        format = avformat_alloc_context();
        if (packet == nullptr || decoded == nullptr || format == nullptr)
            return Fail("out of memory");
        // Has to be set before the open call, which then reads through it and treats it as
        // belonging to the caller.
        if (io != nullptr)
            format->pb = io;
        // Bounds the work of opening: at most 1 MiB is probed to recognise the container and about
        // 2 seconds are analysed for stream details.
        format->probesize = 1 << 20;
        format->max_analyze_duration = 2 * AV_TIME_BASE;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "format_whitelist", kFormatWhitelist, 0);
        if (protocols != nullptr)
            av_dict_set(&options, "protocol_whitelist", protocols, 0);
        int result = avformat_open_input(&format, resolved, nullptr, &options);
        // The open call leaves the options it did not use in the dictionary, so it is freed on
        // success and on failure.
        av_dict_free(&options);
        if (result < 0)
        {
            format = nullptr; // freed by the failed open
            return Fail(ErrorText("cannot open the movie", result));
        }
        result = avformat_find_stream_info(format, nullptr);
        if (result < 0)
            return Fail(ErrorText("cannot read the movie's streams", result));
        // A negative index means there is no such stream; HasVideo and HasSound rest on this.
        videoIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        soundIndex = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
        if (videoIndex < 0 && soundIndex < 0)
            return Fail("the movie has neither video nor sound");
        if (videoIndex >= 0)
        {
            const AVCodecParameters* parameters = format->streams[videoIndex]->codecpar;
            if (parameters->width <= 0 || parameters->height <= 0)
                return Fail("the video has no size");
            // Turns down a large video before a decoder is opened for it. Convert checks again,
            // because a picture's size can differ from what the container declares.
            if (parameters->width > limits.maxWidth || parameters->height > limits.maxHeight)
                return Fail("the video's frames are larger than the texture maximum");
            if (!OpenDecoder(videoIndex, video))
                return false;
            AVRational rate = av_guess_frame_rate(format, format->streams[videoIndex], nullptr);
            // The length of one frame in seconds: a rate of 10/1 gives 0.1. It stays 0 when the
            // rate is unknown.
            frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 0.0;
        }
        return true;
    }

    // Converts the decoded picture; false (with the error) when its size is out of bounds.
    bool Convert(Frame& frame)
    {
        int width = decoded->width, height = decoded->height;
        if (width <= 0 || height <= 0 || width > limits.maxWidth || height > limits.maxHeight)
            return Fail("a video frame is larger than the texture maximum");
        // The same converter is reused while size and pixel format stay the same, and replaced
        // when either changes. Source and target have equal sizes, so the pictures are not scaled.
        scaler = sws_getCachedContext(scaler, width, height, AVPixelFormat(decoded->format), width, height,
                                      AV_PIX_FMT_BGRA, SWS_POINT, nullptr, nullptr, nullptr);
        if (scaler == nullptr)
            return Fail("cannot convert the video's pixel format");
        frame.width = width;
        frame.height = height;
        // Same size as before: no allocation and no clearing; the copy below writes every byte.
        const size_t row = size_t(width) * 4;
        frame.pixels.resize(row * size_t(height));
        constexpr size_t kConverterSlack = 64;
        // Rounds the row up to a multiple of 64 bytes. A width of 50 gives a row of 200 bytes and
        // a stride of 256.
        const size_t stride = (row + kConverterSlack - 1) / kConverterSlack * kConverterSlack;
        converted.resize(stride * size_t(height) + kConverterSlack);
        uint8_t* planes[4] = {converted.data(), nullptr, nullptr, nullptr};
        int strides[4] = {int(stride), 0, 0, 0};
        sws_scale(scaler, decoded->data, decoded->linesize, 0, height, planes, strides);
        for (int y = 0; y < height; ++y)
        {
            const int to = limits.bottomRowFirst ? height - 1 - y : y;
            // Copies the row without its padding. With a height of 48 and bottom row first,
            // converted row 0 lands in row 47.
            std::memcpy(frame.pixels.data() + size_t(to) * row, converted.data() + size_t(y) * stride, row);
        }
        int64_t ts = decoded->best_effort_timestamp;
        // A picture without a timestamp is placed one frame length after the last converted one.
        double time = ts != AV_NOPTS_VALUE ? StreamSeconds(videoIndex, ts) : lastTime + frameDuration;
        if (!std::isfinite(time))
            time = 0.0;
        frame.time = time;
        lastTime = time;
        return true;
    }

    // Leaves the next picture in decoded. The decoder is asked first and fed a packet just when it
    // wants more, since one packet may give no picture or several.
    bool NextDecoded()
    {
        for (;;)
        {
            int result = avcodec_receive_frame(video, decoded);
            if (result == 0)
                return true;
            if (result == AVERROR_EOF)
            {
                ended = true;
                return false;
            }
            if (result != AVERROR(EAGAIN))
                return Fail(ErrorText("cannot decode the video", result));
            // Nothing more can be fed once draining has begun, so a decoder that still asks for
            // input is finished.
            if (draining)
            {
                ended = true;
                return false;
            }
            result = av_read_frame(format, packet);
            if (result < 0)
            {
                // A real input error fails the read. Other results below zero count as the end of
                // the movie, so a file that is cut short still gives the frames before the cut.
                if (result != AVERROR_EOF && format->pb != nullptr && format->pb->error < 0)
                    return Fail(ErrorText("cannot read the movie", result));
                draining = true;
                // A null packet tells the decoder that the input is over, so it gives out the
                // pictures it still holds for reordering.
                avcodec_send_packet(video, nullptr);
                continue;
            }
            if (packet->stream_index == videoIndex)
            {
                result = avcodec_send_packet(video, packet);
                // A damaged packet is passed over and decoding goes on with the next one; other
                // send errors end the video.
                if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_INVALIDDATA)
                {
                    av_packet_unref(packet);
                    return Fail(ErrorText("cannot decode the video", result));
                }
            }
            // The packet is reused for each read, so its data is released here also when it
            // belongs to another stream.
            av_packet_unref(packet);
        }
    }
};

AssetReader::AssetReader(std::unique_ptr<State> state) : m_State(std::move(state)) {}
AssetReader::~AssetReader() = default;

std::unique_ptr<AssetReader> AssetReader::Open(const std::string& url, const Limits& limits, std::string* error)
{
    std::string resolved;
    const char* protocols = nullptr;
    if (!ResolveUrl(url, resolved, protocols, error))
        return nullptr;
    auto state = std::make_unique<State>();
    state->limits = limits;
    if (!state->Setup(resolved.c_str(), protocols))
    {
        if (error != nullptr)
            *error = state->error;
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it and new is used directly.
    return std::unique_ptr<AssetReader>(new AssetReader(std::move(state)));
}

std::unique_ptr<AssetReader> AssetReader::OpenMemory(const uint8_t* data, size_t size, const Limits& limits,
                                                     std::string* error)
{
    auto state = std::make_unique<State>();
    state->limits = limits;
    // Filled in before the io context exists, since the callbacks get the address of this member.
    state->memory = {data, size, 0};
    const int bufferSize = 1 << 14;
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(bufferSize));
    // The two callbacks make the bytes look like a file that can be read and searched. The 0 marks
    // the context as read only, so no write callback is given.
    state->io = buffer != nullptr ? avio_alloc_context(buffer, bufferSize, 0, &state->memory, &ReadMemory, nullptr,
                                                       &SeekMemory)
                                  : nullptr;
    if (state->io == nullptr)
    {
        // No context took over the buffer, so it is freed here. In the other case ~State frees it
        // through io.
        av_free(buffer);
        if (error != nullptr)
            *error = "out of memory";
        return nullptr;
    }
    if (!state->Setup("", nullptr))
    {
        if (error != nullptr)
            *error = state->error;
        return nullptr;
    }
    return std::unique_ptr<AssetReader>(new AssetReader(std::move(state)));
}

bool AssetReader::HasVideo() const { return m_State->videoIndex >= 0; }
bool AssetReader::HasSound() const { return m_State->soundIndex >= 0; }
int AssetReader::Width() const { return m_State->video != nullptr ? m_State->video->width : 0; }
int AssetReader::Height() const { return m_State->video != nullptr ? m_State->video->height : 0; }
double AssetReader::FrameRate() const
{
    return m_State->frameDuration > 0.0 ? 1.0 / m_State->frameDuration : 0.0;
}
const std::string& AssetReader::Error() const { return m_State->error; }

double AssetReader::Duration() const
{
    const State& s = *m_State;
    // The video stream's own length comes first, as the container's may include longer sound.
    // 180000 ticks at 1/90000 give 2.0 seconds. An unknown duration is a negative value in FFmpeg
    // and fails the test too.
    if (s.videoIndex >= 0 && s.format->streams[s.videoIndex]->duration > 0)
        return double(s.format->streams[s.videoIndex]->duration) * av_q2d(s.format->streams[s.videoIndex]->time_base);
    if (s.format->duration > 0)
        return double(s.format->duration) / AV_TIME_BASE;
    return 0.0;
}

bool AssetReader::ReadFrame(Frame& frame)
{
    State& s = *m_State;
    if (s.video == nullptr || s.ended)
        return false;
    while (s.NextDecoded())
    {
        if (!s.Convert(frame))
            return false;
        // The frame shown at the seek time is the last one starting at or before it.
        if (s.skipUntil >= 0.0 && frame.time + s.frameDuration <= s.skipUntil + 1e-6)
            continue;
        // The first frame kept ends the skipping, so later calls return each frame as it comes.
        s.skipUntil = -1.0;
        return true;
    }
    return false;
}

bool AssetReader::SeekTo(double seconds)
{
    State& s = *m_State;
    if (s.video == nullptr || !std::isfinite(seconds))
        return false;
    seconds = std::max(0.0, seconds);
    AVStream* stream = s.format->streams[s.videoIndex];
    int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Turns seconds into the stream's ticks, the reverse of StreamSeconds: 1.5 seconds at 1/90000
    // with a start of 5000 gives 140000.
    int64_t target = start + int64_t(seconds / av_q2d(stream->time_base));
    // Backward lands on a key frame at or before the target, as decoding cannot begin between key
    // frames. ReadFrame drops the frames in between by means of skipUntil.
    int result = av_seek_frame(s.format, s.videoIndex, target, AVSEEK_FLAG_BACKWARD);
    if (result < 0)
        return s.Fail(ErrorText("cannot seek in the movie", result));
    // Throws away pictures and references from the old position. It also takes the decoder out of
    // draining, so it accepts packets again after the end was reached.
    avcodec_flush_buffers(s.video);
    s.draining = false;
    s.ended = false;
    s.error.clear();
    s.skipUntil = seconds;
    return true;
}

bool AssetReader::ReadSound(Sound& sound)
{
    State& s = *m_State;
    if (s.soundIndex < 0)
        return false;
    AVCodecContext* decoder = nullptr;
    if (!s.OpenDecoder(s.soundIndex, decoder))
    {
        avcodec_free_context(&decoder);
        return false;
    }
    av_seek_frame(s.format, s.soundIndex, 0, AVSEEK_FLAG_BACKWARD);
    // Mono stays mono and anything wider is mixed down to stereo, so a track with 6 channels gives
    // 2.
    int channels = std::clamp(decoder->ch_layout.nb_channels, 1, 2);
    AVChannelLayout outLayout;
    av_channel_layout_default(&outLayout, channels);
    SwrContext* resampler = nullptr;
    // The tests run in order, and the resampler is not set up for a sample rate outside 1 to
    // 192000. Input and output rates are equal, so just the sample format and the channels change.
    bool ok = decoder->sample_rate > 0 && decoder->sample_rate <= 192000 &&
              swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, decoder->sample_rate,
                                  &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr) >= 0 &&
              swr_init(resampler) >= 0;
    if (!ok)
        s.error = "cannot convert the movie's sound";
    sound.channels = channels;
    sound.sampleRate = decoder->sample_rate;
    sound.samples.clear();
    AVFrame* frame = av_frame_alloc();
    bool flushed = false;
    while (ok)
    {
        int result = avcodec_receive_frame(decoder, frame);
        if (result == 0)
        {
            size_t room = size_t(std::max(0, frame->nb_samples)) * size_t(channels);
            // Checked before the buffer grows, so a long track stops at the limit instead of using
            // up memory.
            if (sound.samples.size() + room > kMaxSoundSamples)
            {
                s.error = "the movie's sound is too long";
                ok = false;
                break;
            }
            size_t at = sound.samples.size();
            // Makes room for the whole decoded frame: 1024 samples in stereo add 2048 values. The
            // resize after the conversion cuts this back to what was really written, or to nothing
            // if the conversion failed.
            sound.samples.resize(at + room);
            uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound.samples.data() + at)};
            int converted = swr_convert(resampler, out, frame->nb_samples, const_cast<const uint8_t**>(frame->extended_data),
                                        frame->nb_samples);
            sound.samples.resize(at + size_t(std::max(0, converted)) * size_t(channels));
            continue;
        }
        if (result == AVERROR_EOF)
            break;
        // A decoder that wants input after the flush has nothing left to give. Without this test
        // the loop would go on reading past the end.
        if (result != AVERROR(EAGAIN) || flushed)
            break;
        result = av_read_frame(s.format, s.packet);
        if (result < 0)
        {
            flushed = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        if (s.packet->stream_index == s.soundIndex)
            avcodec_send_packet(decoder, s.packet);
        av_packet_unref(s.packet);
    }
    av_frame_free(&frame);
    swr_free(&resampler);
    avcodec_free_context(&decoder);
    // The video starts again from the beginning.
    if (s.video != nullptr)
        SeekTo(0.0);
    return ok && !sound.samples.empty();
}
} // namespace VideoKit
