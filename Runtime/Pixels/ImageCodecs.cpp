/*
 * Decodes JPEG and PNG bytes from memory into an image supplied by the caller's decode target, and
 * encodes images into a growing byte array through libjpeg and libpng. The small callbacks connect
 * each library to memory instead of files. Images keep their bottom row first while both file
 * formats start at the top, so each decoder and encoder reverses the rows. A fatal library error
 * jumps back to the setjmp in the running function, which releases the library state and returns
 * false. Encoders append to the output and cut it back to its old length when such an error
 * occurs.
 */
#include "Runtime/Pixels/ImageCodecs.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

#include "Foundation/Files/File.h"
#include "Foundation/Logging/LogMessage.h"
#include "Foundation/Memory/MemoryManager.h"
#include "Runtime/Pixels/ImageBlitter.h"
#include "Runtime/Pixels/ImageReference.h"

namespace
{
// Largest accepted side for both decoders. It also keeps int products such as width * components
// small.
constexpr int kMaxImageSide = 10000;

#define W 255, 255, 255
#define R 255, 0, 0
// Rows run bottom to top: read from the last line up, the red pixels draw a question mark. W and R
// each expand to the three bytes of one pixel.
const uint8_t kPlaceholder[8 * 8 * 3] = {
    W, W, W, R, R, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, W, W, W, W, //
    W, W, W, R, R, W, W, W, //
    W, W, W, W, R, R, W, W, //
    W, R, R, W, W, R, R, W, //
    W, R, R, W, W, R, R, W, //
    W, W, R, R, R, R, W, W, //
};
#undef W
#undef R

// ---- JPEG ----

struct JpegErrorManager
{
    // Must stay the first member, because JpegErrorExit casts the library's pointer to it back to
    // the whole struct.
    jpeg_error_mgr manager;
    jmp_buf recovery;
};

// libjpeg does not expect error_exit to return, so control leaves by longjmp to the setjmp of the
// decoder or encoder that is running.
void JpegErrorExit(j_common_ptr info)
{
    (*info->err->output_message)(info);
    longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->recovery, 1);
}

void JpegSilentMessage(j_common_ptr) {}

// Here too the manager comes first for the cast. The marker bytes live in the struct because the
// library goes on reading them after JpegFillInput has returned.
struct JpegMemorySource
{
    jpeg_source_mgr manager;
    JOCTET endMarker[2];
};

void JpegInitSource(j_decompress_ptr) {}
void JpegTermSource(j_decompress_ptr) {}

// Called when the input runs out. The whole file was handed over at the start, so there is nothing
// to load; a made-up end-of-image marker lets a truncated file finish with the rows it has. The
// result TRUE means data is available, so the decoder never suspends, and the scanline loop in
// DecodeJPEG relies on that.
boolean JpegFillInput(j_decompress_ptr info)
{
    JpegMemorySource* source = reinterpret_cast<JpegMemorySource*>(info->src);
    WARNMS(info, JWRN_JPEG_EOF);
    source->endMarker[0] = 0xFF;
    source->endMarker[1] = JPEG_EOI;
    source->manager.next_input_byte = source->endMarker;
    source->manager.bytes_in_buffer = 2;
    return TRUE;
}

void JpegSkipInput(j_decompress_ptr info, long count)
{
    if (count <= 0)
        return;
    jpeg_source_mgr* source = info->src;
    // A skip may reach past the end. With 10 bytes left and a count of 15, 5 remain after the
    // first round; two refills of 2 bytes bring that to 1, and the third refill covers it.
    while (count > long(source->bytes_in_buffer))
    {
        count -= long(source->bytes_in_buffer);
        (*source->fill_input_buffer)(info);
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= size_t(count);
}

void SetupJPEGMemorySource(j_decompress_ptr info, const uint8_t* data, size_t size)
{
    // The permanent pool frees this struct together with the decompressor. The input bytes are
    // only pointed at, so they must outlive the decoding.
    if (info->src == nullptr)
        info->src = static_cast<jpeg_source_mgr*>(
            (*info->mem->alloc_small)(reinterpret_cast<j_common_ptr>(info), JPOOL_PERMANENT, sizeof(JpegMemorySource)));
    jpeg_source_mgr* source = info->src;
    source->init_source = JpegInitSource;
    source->fill_input_buffer = JpegFillInput;
    source->skip_input_data = JpegSkipInput;
    source->resync_to_restart = jpeg_resync_to_restart;
    source->term_source = JpegTermSource;
    source->next_input_byte = data;
    source->bytes_in_buffer = size;
}

// ---- PNG ----

struct PngMemoryReader
{
    const uint8_t* data;
    size_t left;
};

void PngRead(png_structp png, png_bytep out, png_size_t count)
{
    PngMemoryReader* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
    // libpng needs exactly count bytes or an error. png_error does not return, so the copy below
    // runs only when enough bytes are left.
    if (count > reader->left)
        png_error(png, "Read past the end of the PNG data");
    std::memcpy(out, reader->data, count);
    reader->data += count;
    reader->left -= count;
}

void PngWarning(png_structp, png_const_charp) {}

// Drops the message and returns to the setjmp of the calling function; libpng requires that an
// error handler does not return.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }

void PngWrite(png_structp png, png_bytep data, png_size_t count)
{
    // The io pointer is the caller's array. Bytes go behind what is already there, which is why
    // flushing has nothing to do.
    DynamicArray<uint8_t>* output = static_cast<DynamicArray<uint8_t>*>(png_get_io_ptr(png));
    size_t at = output->size();
    output->resize_uninitialized(at + count);
    std::memcpy(output->data() + at, data, count);
}

void PngFlush(png_structp) {}

} // namespace

const uint8_t* GetPlaceholderImageRGB24() { return kPlaceholder; }

bool DecodeJPEG(const uint8_t* data, size_t size, TextureFormat format, ImageDecodeTarget& decodeTarget)
{
    if (data == nullptr || size < 2 || (format != RGB24 && format != RGBA32))
        return false;
    const bool withAlpha = format == RGBA32;
    jpeg_decompress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.output_message = JpegSilentMessage;
    // Set before the decompressor is created, since creation can fail as well. A fatal error in
    // the libjpeg calls below lands here with a nonzero value.
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    SetupJPEGMemorySource(&info, data, size);
    jpeg_read_header(&info, TRUE);
    // Checked before decompression starts, so an oversized header is refused before the large
    // working buffers are allocated.
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxImageSide ||
        info.image_height > kMaxImageSide)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_start_decompress(&info);
    const int width = int(info.output_width), height = int(info.output_height);
    const int components = info.output_components;
    // 1 is grey and 3 is RGB. Four-component files, such as CMYK, are refused.
    if (components != 1 && components != 3)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Holds one decoded row and belongs to the image pool, so it needs no release of its own.
    JSAMPARRAY line = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                                JDIMENSION(width * components), 1);
    ImageReference target = decodeTarget.Prepare(width, height, format);
    // The loop below writes width by height pixels of this exact format, so a target that differs
    // in size or format cannot be used.
    if (target.IsEmpty() || target.GetWidth() != width || target.GetHeight() != height || target.GetFormat() != format)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const int pixelBytes = withAlpha ? 4 : 3;
    while (info.output_scanline < info.output_height)
    {
        // Taken before the read, because jpeg_read_scanlines advances the counter. With height 4,
        // scanline 0 goes to row 3.
        int row = int(info.output_scanline);
        jpeg_read_scanlines(&info, line, 1);
        uint8_t* out = target.GetRowPtr(height - 1 - row);
        const uint8_t* in = line[0];
        for (int x = 0; x < width; ++x, out += pixelBytes)
        {
            if (components == 3)
            {
                out[0] = in[3 * x];
                out[1] = in[3 * x + 1];
                out[2] = in[3 * x + 2];
            }
            else
                out[0] = out[1] = out[2] = in[x];
            // JPEG carries no alpha, so the pixel is made opaque.
            if (pixelBytes == 4)
                out[3] = 255;
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool DecodePNG(const uint8_t* data, size_t size, TextureFormat format, ImageDecodeTarget& decodeTarget)
{
    // The size test comes before the signature test, which reads 8 bytes.
    if (data == nullptr || size < 8 || (format != ARGB32 && format != RGBA32) || png_sig_cmp(data, 0, 8) != 0)
        return false;
    // RGBA32 keeps the file's order; ARGB32 moves alpha first.
    const bool alphaLast = format == RGBA32;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // Assigned after setjmp and read after a longjmp; without volatile its value would be
    // indeterminate there. It starts as null so that the cleanup can delete it at any stage.
    png_bytep* volatile rows = nullptr;
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        delete[] rows;
        return false;
    }
    // Must come before png_read_info, which checks the header against these limits.
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    PngMemoryReader reader{data, size};
    png_set_read_fn(png, &reader, PngRead);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    // The requests from here on bring each colour type and bit depth to four 8-bit channels. They
    // must be registered before png_read_update_info, which works out the final row layout from
    // them.
    png_set_strip_16(png);
    png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    bool hasAlpha = (colorType & PNG_COLOR_MASK_ALPHA) != 0;
    // A transparency chunk turns into a real alpha channel, so no filler may be added later.
    if (png_get_valid(png, info, PNG_INFO_tRNS))
    {
        png_set_tRNS_to_alpha(png);
        hasAlpha = true;
    }
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (!alphaLast)
        png_set_swap_alpha(png);
    // Files without alpha get an opaque byte on the side where the target format keeps its alpha.
    if (!hasAlpha)
        png_set_filler(png, 0xFF, alphaLast ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
    double fileGamma = 0.0;
    // Only files that state their gamma are corrected. A file gamma of 0.5 times 2.0 is 1.0 and
    // leaves the samples unchanged.
    if (png_get_gAMA(png, info, &fileGamma))
        png_set_gamma(png, 2.0, fileGamma);
    int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // Confirms that the transforms gave 4 bytes per pixel, 20 for a row of 5, before the library
    // writes straight into the target's rows.
    if (png_get_rowbytes(png, info) != size_t(width) * 4 || height > 0x3FFFFFFF || width == 0 || height == 0)
        png_error(png, "Unexpected PNG row layout");

    ImageReference target = decodeTarget.Prepare(int(width), int(height), format);
    if (target.IsEmpty() || target.GetWidth() != int(width) || target.GetHeight() != int(height) ||
        target.GetFormat() != format)
        png_error(png, "No image to decode into");
    rows = new (std::nothrow) png_bytep[height];
    if (rows == nullptr)
        png_error(png, "Out of memory");
    // The table is filled in reverse: with height 4, file row 0 points at image row 3.
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = target.GetRowPtr(int(height - 1 - y));
    // An interlaced file takes seven passes, others one. Later passes fill in pixels among those
    // already there, so each pass gets the same rows.
    for (int pass = 0; pass < passes; ++pass)
        png_read_rows(png, rows, nullptr, height);
    // An error in the trailing chunks still returns false, although the pixels have been written
    // by then.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    delete[] rows;
    return true;
}

bool ConvertImageToPNGBuffer(const ImageReference& image, DynamicArray<uint8_t>& output)
{
    if (image.IsEmpty())
        return false;
    TextureFormat format = image.GetFormat();
    // These formats have no alpha, so the file is written without it; other formats go out as
    // RGBA.
    bool rgb = format == RGB24 || format == RGB565 || format == BGR24;
    // BGR24 is converted like every other format, so its red and blue reach the file in RGB order.
    Image converted(image.GetWidth(), image.GetHeight(), rgb ? RGB24 : RGBA32);
    if (converted.IsEmpty())
        return false;
    converted.BlitImage(image, kBlitModeCopy);

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    // The old length, to which the output is cut back after an error. It does not change after
    // setjmp, so it can still be read following the jump.
    size_t start = output.size();
    if (info == nullptr || setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        output.resize_uninitialized(start);
        return false;
    }
    output.reserve(start + 4096);
    png_set_write_fn(png, &output, PngWrite, PngFlush);
    // Level 1 favours speed over file size.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(image.GetWidth()), png_uint_32(image.GetHeight()), 8,
                 rgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Counts down because PNG wants the top row first and the image keeps it last.
    for (int y = converted.GetHeight() - 1; y >= 0; --y)
        png_write_row(png, converted.GetRowPtr(y));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return output.size() > start;
}

namespace
{
// The manager is first so that the callbacks can cast info->dest back. Compressed bytes collect in
// buffer and move to output whenever it is full.
struct JpegDestination
{
    jpeg_destination_mgr manager;
    uint8_t* buffer;
    size_t bufferSize;
    size_t pending;
    int flushes;
    DynamicArray<uint8_t>* output;
};

void Append(DynamicArray<uint8_t>& output, const uint8_t* data, size_t count)
{
    size_t at = output.size();
    output.resize_uninitialized(at + count);
    std::memcpy(output.data() + at, data, count);
}

void JpegInitDestination(j_compress_ptr info)
{
    JpegDestination* d = reinterpret_cast<JpegDestination*>(info->dest);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = d->bufferSize;
    d->pending = 0;
    d->flushes = 0;
}

boolean JpegEmptyOutput(j_compress_ptr info)
{
    JpegDestination* d = reinterpret_cast<JpegDestination*>(info->dest);
    // libjpeg calls this with the buffer full and expects all of it to be taken, so the whole size
    // is appended whatever free_in_buffer says.
    Append(*d->output, d->buffer, d->bufferSize);
    d->manager.next_output_byte = d->buffer;
    d->manager.free_in_buffer = d->bufferSize;
    ++d->flushes;
    return TRUE;
}

void JpegTermDestination(j_compress_ptr info)
{
    JpegDestination* d = reinterpret_cast<JpegDestination*>(info->dest);
    // Only notes how much is left over; the encoder appends that tail itself. A 100000-byte file
    // takes one flush of 65535 bytes and leaves 34465 pending.
    d->pending = d->bufferSize - d->manager.free_in_buffer;
}
} // namespace

bool ConvertImageToJPGBuffer(const ImageReference& image, DynamicArray<uint8_t>& output, int quality)
{
    if (image.IsEmpty())
        return false;
    // This JPEG library takes red first.
    Image converted(image.GetWidth(), image.GetHeight(), RGB24);
    if (converted.IsEmpty())
        return false;
    converted.BlitImage(image, kBlitModeCopy);
    constexpr size_t kStaging = 65535;
    // Allocated before setjmp and not reassigned, so the error path can still free it.
    uint8_t* staging = static_cast<uint8_t*>(ZANTH_MALLOC(kMemMallocFree, kStaging));
    if (staging == nullptr)
        return false;

    jpeg_compress_struct info;
    JpegErrorManager errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = JpegErrorExit;
    errors.manager.output_message = JpegSilentMessage;
    size_t start = output.size();
    if (setjmp(errors.recovery))
    {
        jpeg_destroy_compress(&info);
        ZANTH_FREE(kMemMallocFree, staging);
        output.resize_uninitialized(start);
        return false;
    }
    jpeg_create_compress(&info);
    JpegDestination* destination = static_cast<JpegDestination*>(
        (*info.mem->alloc_small)(reinterpret_cast<j_common_ptr>(&info), JPOOL_PERMANENT, sizeof(JpegDestination)));
    destination->manager.init_destination = JpegInitDestination;
    destination->manager.empty_output_buffer = JpegEmptyOutput;
    destination->manager.term_destination = JpegTermDestination;
    destination->buffer = staging;
    destination->bufferSize = kStaging;
    destination->pending = 0;
    destination->flushes = 0;
    destination->output = &output;
    info.dest = &destination->manager;
    info.image_width = JDIMENSION(converted.GetWidth());
    info.image_height = JDIMENSION(converted.GetHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that must be set first. They also load
    // standard quantization tables, so the quality has to follow them.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, FALSE);
    jpeg_start_compress(&info, TRUE);
    for (int y = converted.GetHeight() - 1; y >= 0; --y)
    {
        JSAMPROW row = converted.GetRowPtr(y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    // The destination struct lives in the compressor's pool, so pending must be read before the
    // compressor is destroyed, and the tail copied before staging is freed.
    if (destination->pending > 0)
        Append(output, staging, destination->pending);
    jpeg_destroy_compress(&info);
    ZANTH_FREE(kMemMallocFree, staging);
    return output.size() > start;
}

bool SaveImageToPNGFile(const ImageReference& image, const char* path)
{
    DynamicArray<uint8_t> bytes(kMemDynamicArray);
    // Encoding finishes in memory first, so a failure here never touches the file at path.
    if (!ConvertImageToPNGBuffer(image, bytes) || bytes.empty())
        return false;
    return WriteBytesToFile(bytes.data(), bytes.size(), path);
}
