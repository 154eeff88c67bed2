/*
 * Writes an MP4 movie of flat-coloured frames, with a sine tone when one is asked for, through
 * FFmpeg. WriteMovie checks the spec, allocates the container, opens the encoders, writes the
 * header, then the frames, the tone and the trailer; FFmpeg needs that order. The helpers share
 * one Writer, which owns the FFmpeg objects and a single reused packet and keeps the more specific
 * error text. Pictures and blocks of samples go through Send, which hands them to an encoder and
 * drains the finished packets into the file.
 */
#include "Platform/VideoKit/VideoKit.h"
#include "Platform/VideoKit/VideoKitInternal.h"

#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswscale/swscale.h>
}

namespace VideoKit
{
namespace
{
// Releases everything on destruction, so WriteMovie can return early at any step. The two streams
// belong to the format context and go with it, which is why the destructor does not free them.
struct Writer
{
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    AVStream* videoStream = nullptr;
    AVStream* audioStream = nullptr;
    AVPacket* packet = nullptr;
    std::string error;

    ~Writer()
    {
        // These free functions accept null, so a Writer that was only partly opened, or has no
        // audio, is released the same way.
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        if (format != nullptr)
        {
            // avformat_free_context does not close the file, so it is closed first. The pointer is
            // still null if avio_open was never reached.
            if (format->pb != nullptr)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    bool Fail(const char* text)
    {
        error = text;
        return false;
    }

    // An encoder may give no packet, one or several for a frame. EAGAIN means it wants more input
    // and EOF that a flush is complete; both are normal ends. The packet can be reused in the loop
    // because av_interleaved_write_frame takes over its contents and leaves it blank.
    bool Drain(AVCodecContext* codec, AVStream* stream)
    {
        for (;;)
        {
            int result = avcodec_receive_packet(codec, packet);
            if (result == AVERROR(EAGAIN) || result == AVERROR_EOF)
                return true;
            if (result < 0)
                return Fail("cannot encode");
            // The last frame's length sets the movie's end: without it the last frame falls outside it.
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO)
                packet->duration = 1;
            // The muxer may replace the stream's time base when the header is written, so it is
            // read here. With 30 frames a second and a stream base of 1/15360, frame 3 becomes
            // 1536 and a duration of 1 becomes 512.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if (av_interleaved_write_frame(format, packet) < 0)
                return Fail("cannot write the movie");
        }
    }

    // A null frame starts the flush, after which the encoder takes no more frames.
    bool Send(AVCodecContext* codec, AVStream* stream, AVFrame* frame)
    {
        if (avcodec_send_frame(codec, frame) < 0)
            return Fail("cannot encode");
        return Drain(codec, stream);
    }
};

// Opens the encoder and adds its stream, with the encoder's parameters; false when it cannot open.
bool OpenStream(Writer& w, AVCodecContext* codec, const AVCodec* encoder, AVStream*& stream)
{
    if (avcodec_open2(codec, encoder, nullptr) < 0)
        return false;
    stream = avformat_new_stream(w.format, nullptr);
    // Must follow avcodec_open2, which fills in values that the stream needs, such as the global
    // header data.
    avcodec_parameters_from_context(stream->codecpar, codec);
    stream->time_base = codec->time_base;
    return true;
}

// The motion JPEG encoder and its stream; every frame a key frame, so a decoder hands each one over as
// soon as it has it. Returns what failed, or null.
const char* OpenVideo(Writer& w, const MovieSpec& spec)
{
    const AVCodec* videoCodec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (videoCodec == nullptr)
        return "no motion JPEG encoder";
    w.video = avcodec_alloc_context3(videoCodec);
    w.video->width = spec.width;
    w.video->height = spec.height;
    // One tick is one frame, so WriteFrames can use the frame index as the timestamp.
    w.video->time_base = AVRational{1, spec.framesPerSecond};
    w.video->framerate = AVRational{spec.framesPerSecond, 1};
    w.video->pix_fmt = AV_PIX_FMT_YUVJ420P;
    w.video->color_range = AVCOL_RANGE_JPEG;
    w.video->gop_size = spec.framesPerSecond;
    w.video->max_b_frames = 0;
    // The first flag makes the encoder use global_quality; the second puts codec headers in the
    // stream parameters, where MP4 expects them.
    w.video->flags |= AV_CODEC_FLAG_QSCALE | AV_CODEC_FLAG_GLOBAL_HEADER;
    w.video->global_quality = FF_QP2LAMBDA * 2;
    return OpenStream(w, w.video, videoCodec, w.videoStream) ? nullptr : "cannot open the motion JPEG encoder";
}

// The AAC encoder and its stream, mono at 44.1 kHz. Returns what failed, or null.
const char* OpenAudio(Writer& w)
{
    const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (audioCodec == nullptr)
        return "no AAC encoder";
    w.audio = avcodec_alloc_context3(audioCodec);
    w.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
    w.audio->sample_rate = 44100;
    av_channel_layout_default(&w.audio->ch_layout, 1);
    w.audio->bit_rate = 64000;
    w.audio->time_base = AVRational{1, 44100};
    w.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    return OpenStream(w, w.audio, audioCodec, w.audioStream) ? nullptr : "cannot open the AAC encoder";
}

// Every frame in its colour (the lower half in its bottom colour where there is one), then the flush.
bool WriteFrames(Writer& w, const MovieSpec& spec)
{
    AVFrame* picture = av_frame_alloc();
    picture->format = AV_PIX_FMT_YUVJ420P;
    picture->width = spec.width;
    picture->height = spec.height;
    av_frame_get_buffer(picture, 0);
    SwsContext* scaler = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGRA, spec.width, spec.height,
                                        AV_PIX_FMT_YUVJ420P, SWS_POINT, nullptr, nullptr, nullptr);
    std::vector<uint8_t> bgra(size_t(spec.width) * spec.height * 4);
    bool ok = true;
    for (size_t i = 0; ok && i < spec.frameColors.size(); ++i)
    {
        for (size_t p = 0; p < bgra.size(); p += 4)
        {
            // p / 4 is the pixel index, and dividing it by the width gives the row. At 4 by 6, p =
            // 48 is pixel 12 in row 3, the first lower row.
            const bool lower = p / 4 / size_t(spec.width) >= size_t(spec.height / 2);
            // bottomColors may be shorter than frameColors; frames past its end have one colour
            // throughout.
            uint32_t color = lower && i < spec.bottomColors.size() ? spec.bottomColors[i] : spec.frameColors[i];
            // Blue is the lowest byte: 0xFF8000 is stored as 0, 128, 255. The top byte of the
            // colour is ignored.
            bgra[p + 0] = uint8_t(color);
            bgra[p + 1] = uint8_t(color >> 8);
            bgra[p + 2] = uint8_t(color >> 16);
            bgra[p + 3] = 255;
        }
        // The encoder may still hold a reference to the previous picture's buffer; this gives the
        // frame a buffer of its own before it is overwritten.
        av_frame_make_writable(picture);
        const uint8_t* planes[1] = {bgra.data()};
        int strides[1] = {spec.width * 4};
        sws_scale(scaler, planes, strides, 0, spec.height, picture->data, picture->linesize);
        picture->pts = int64_t(i);
        ok = w.Send(w.video, w.videoStream, picture);
    }
    sws_freeContext(scaler);
    av_frame_free(&picture);
    return ok && w.Send(w.video, w.videoStream, nullptr);
}

// The tone at half volume for the movie's length, then the flush.
bool WriteTone(Writer& w, const MovieSpec& spec)
{
    bool ok = true;
    AVFrame* samples = av_frame_alloc();
    samples->format = w.audio->sample_fmt;
    // frame_size is set when the encoder is opened, so OpenAudio must have succeeded before this.
    samples->nb_samples = w.audio->frame_size;
    av_channel_layout_copy(&samples->ch_layout, &w.audio->ch_layout);
    samples->sample_rate = w.audio->sample_rate;
    av_frame_get_buffer(samples, 0);
    // Length in samples: 10 frames at 30 a second give 14700. The loop writes whole blocks, so
    // with blocks of 1024 it sends 15, or 15360 samples, and the sound runs slightly past the last
    // frame.
    const int64_t total = int64_t(spec.frameColors.size()) * 44100 / spec.framesPerSecond;
    for (int64_t at = 0; ok && at < total; at += samples->nb_samples)
    {
        av_frame_make_writable(samples);
        float* out = reinterpret_cast<float*>(samples->data[0]);
        // The phase comes from the absolute sample position, so the wave continues without a jump
        // between blocks.
        for (int i = 0; i < samples->nb_samples; ++i)
            out[i] = 0.5f * std::sin(2.0f * float(M_PI) * spec.toneHz * float(at + i) / 44100.0f);
        samples->pts = at;
        ok = w.Send(w.audio, w.audioStream, samples);
    }
    av_frame_free(&samples);
    return ok && w.Send(w.audio, w.audioStream, nullptr);
}
} // namespace

bool WriteMovie(const std::string& path, const MovieSpec& spec, std::string* error)
{
    QuietLibraries();
    Writer w;
    // Text stored by Writer::Fail takes precedence over the caller's general text. The error
    // pointer may be null.
    auto fail = [&](const char* text) {
        if (error != nullptr)
            *error = w.error.empty() ? text : w.error;
        return false;
    };
    // The size must be even because the 4:2:0 pixel format keeps one colour sample for every 2 by
    // 2 pixels.
    if (spec.width <= 0 || spec.height <= 0 || spec.width % 2 != 0 || spec.height % 2 != 0 || spec.framesPerSecond <= 0 ||
        spec.frameColors.empty())
        return fail("a movie needs an even size, a frame rate and frames");
    if (avformat_alloc_output_context2(&w.format, nullptr, "mp4", nullptr) < 0 || w.format == nullptr)
        return fail("no MP4 writer");
    w.packet = av_packet_alloc();
    if (const char* failed = OpenVideo(w, spec))
        return fail(failed);
    // A tone of zero or less gives a movie without an audio stream; w.audio then stays null and
    // WriteTone is skipped.
    if (spec.toneHz > 0.0f)
        if (const char* failed = OpenAudio(w))
            return fail(failed);
    if (avio_open(&w.format->pb, path.c_str(), AVIO_FLAG_WRITE) < 0)
        return fail("cannot create the movie file");
    // Both streams must exist by now, since the header describes them.
    if (avformat_write_header(w.format, nullptr) < 0)
        return fail("cannot write the movie's header");
    bool ok = WriteFrames(w, spec);
    if (ok && w.audio != nullptr)
        ok = WriteTone(w, spec);
    if (!ok)
        return fail("cannot encode the movie");
    // Flushes packets still held for interleaving and completes the MP4 index, without which the
    // file cannot be played.
    if (av_write_trailer(w.format) < 0)
        return fail("cannot finish the movie file");
    return true;
}
} // namespace VideoKit
