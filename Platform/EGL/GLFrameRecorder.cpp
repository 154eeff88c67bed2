/*
 * Records the GL calls made through the global function table as closures that can be run again.
 * The recorder's constructor saves the table and puts a wrapper over each filled entry; the
 * wrappers store closures in the current recording, with copies of client memory where its size is
 * known, and still make the real call. Stop restores the table and hands the closures over as a
 * recording, whose Replay runs them in order. Creating and deleting objects is not kept, so the
 * objects that the calls name must still exist when they are replayed. The state is file-wide, so
 * one recorder can run at a time.
 */
#include "Platform/EGL/GLFrameRecorder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/EGL/GLFunctions.h"

namespace
{
// What a replayed call may need beside its own arguments: where each target's buffer is mapped now.
struct ReplayContext
{
    static constexpr int kTargets = 8;
    GLenum targets[kTargets] = {};
    uint8_t* mapped[kTargets] = {};
    // Takes the pixels that replayed reads return; it only grows, so one block serves all reads of
    // a replay.
    std::vector<uint8_t> scratch;

    // Finds the target's slot or claims the first free one; 0 marks a free slot, as no buffer
    // target has that value. If GL_ARRAY_BUFFER is mapped first it takes slot 0, and
    // GL_UNIFORM_BUFFER after it takes slot 1. The result is a reference, so callers use it both
    // to set and to read the address.
    uint8_t*& Mapped(GLenum target)
    {
        for (int i = 0; i < kTargets; ++i)
            if (targets[i] == target || targets[i] == 0)
            {
                targets[i] = target;
                return mapped[i];
            }
        return mapped[kTargets - 1];
    }
};

using Call = std::function<void(ReplayContext&)>;

enum class Kind : uint8_t
{
    kKept,
    // Reads state only: a replay needs none of it.
    kQuery,
    // Makes, fills or destroys an object the replay would have to own.
    kObject,
};

// A buffer range the program has mapped at the moment; pointer, length and access decide what
// KeepWrite may copy.
struct Mapping
{
    GLenum target = 0;
    uint8_t* pointer = nullptr;
    GLsizeiptr length = 0;
    GLbitfield access = 0;
};

// A vertex array set from client memory: its bytes are only known at the draw that reads it.
struct ClientArray
{
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    // Chooses glVertexAttribIPointer instead of glVertexAttribPointer when the array is set again
    // in the replay.
    bool integer = false;
    GLsizei stride = 0;
    const uint8_t* pointer = nullptr;
};

// The table as it was before the wrappers went in. The helpers here query and map through it, so
// their own calls stay out of the recording.
GLFunctionTable gReal;
Kind gKinds[kGLFunctionIndexCount];
// Owned here from the recorder's constructor until Stop hands it to a recording. The wrappers use
// it without a null check, so it has to be set for as long as they are in the table.
GLFrameRecording::State* gRecording = nullptr;
// At most one entry for a target: both a new map and an unmap remove the earlier one.
std::vector<Mapping> gMappings;
// At most one entry for an attribute index, gathered since the last vertex array bind.
std::vector<ClientArray> gClientArrays;

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// Sorts a function by how its name starts, so "glDelete" covers glDeleteBuffers and
// glDeleteTextures alike. A name that matches nothing counts as kept; whether its arguments can be
// stored is decided later, in the wrapper.
Kind KindOf(const char* name)
{
    if (StartsWith(name, "glGet") || std::strcmp(name, "glCheckFramebufferStatus") == 0)
        return Kind::kQuery;
    for (const char* prefix : {"glGen", "glCreate", "glDelete", "glShaderSource", "glCompileShader", "glAttachShader",
                               "glLinkProgram", "glBindAttribLocation", "glProgramBinary", "glTransformFeedbackVaryings"})
        if (StartsWith(name, prefix))
            return Kind::kObject;
    return Kind::kKept;
}

GLint Integer(GLenum name)
{
    GLint value = 0;
    gReal.glGetIntegerv(name, &value);
    return value;
}
} // namespace

struct GLFrameRecording::State
{
    // Runs parallel to functions: entry i of both describes the same kept call, so the two may
    // only grow together, in Keep.
    std::vector<Call> calls;
    // Each kept call's function, for a description.
    std::vector<uint16_t> functions;
    std::vector<std::string> skippedNames;
    size_t skipped = 0;

    // The index is a kIndex_ value, or kGLFunctionIndexCount for a write through a mapping; it is
    // stored in 16 bits and has to fit.
    void Keep(int index, Call call)
    {
        calls.push_back(std::move(call));
        functions.push_back(uint16_t(index));
    }
    // Counts every skipped call but lists its name once: five glGenTextures calls add 5 to the
    // count and one name to the list.
    void Skip(int index)
    {
        ++skipped;
        const char* name = GetGLFunctionName(index);
        if (std::find(skippedNames.begin(), skippedNames.end(), name) == skippedNames.end())
            skippedNames.emplace_back(name);
    }
    // GL lets a caller reuse upload memory as soon as the call returns, so the bytes have to be
    // taken while recording. The source must be readable for the whole size.
    std::vector<uint8_t> Copy(const void* data, size_t size)
    {
        const uint8_t* from = static_cast<const uint8_t*>(data);
        return std::vector<uint8_t>(from, from + size);
    }
};

namespace
{
template <int Index, typename F>
struct Wrapper;

// Each table index gets its own static function, so a plain function pointer still knows which
// call it stands for. Queries pass straight through, and other calls are either counted as skipped
// or kept with their arguments by value; the real call follows in every case.
template <int Index, typename R, typename... A>
struct Wrapper<Index, R (*)(A...)>
{
    static R (*real)(A...);
    static R Call(A... arguments)
    {
        if (gKinds[Index] != Kind::kQuery)
        {
            // A pointer argument carries data whose size this call does not say: such calls have their own
            // wrappers below, and any other is left out of the replay.
            if (gKinds[Index] == Kind::kObject || (std::is_pointer_v<A> || ...))
                gRecording->Skip(Index);
            else
            {
                // The closure holds the entry itself rather than reading the static, so a later
                // recorder that sets the static again does not affect a finished recording.
                auto entry = real;
                gRecording->Keep(Index, [entry, arguments...](ReplayContext&) { entry(arguments...); });
            }
        }
        return real(arguments...);
    }
};
template <int Index, typename R, typename... A>
R (*Wrapper<Index, R (*)(A...)>::real)(A...) = nullptr;

// Bytes one pixel of an upload takes, 0 when the pair is not one of GL ES's.
size_t PixelBytes(GLenum format, GLenum type)
{
    size_t components = 0;
    switch (format)
    {
    case GL_RED: case GL_ALPHA: case GL_LUMINANCE: case GL_DEPTH_COMPONENT: case GL_RED_INTEGER:
        components = 1;
        break;
    case GL_RG: case GL_LUMINANCE_ALPHA: case GL_RG_INTEGER: case GL_DEPTH_STENCIL:
        components = 2;
        break;
    case GL_RGB: case GL_RGB_INTEGER:
        components = 3;
        break;
    case GL_RGBA: case GL_RGBA_INTEGER:
        components = 4;
        break;
    default:
        return 0;
    }
    // Plain types are multiplied by the components: GL_RGBA with GL_HALF_FLOAT takes 2 * 4 = 8
    // bytes. Packed types already hold the whole pixel, so GL_RGB with GL_UNSIGNED_SHORT_5_6_5
    // takes 2 bytes, not 6.
    switch (type)
    {
    case GL_UNSIGNED_BYTE: case GL_BYTE:
        return components;
    case GL_UNSIGNED_SHORT: case GL_SHORT: case GL_HALF_FLOAT:
        return 2 * components;
    case GL_UNSIGNED_INT: case GL_INT: case GL_FLOAT:
        return 4 * components;
    case GL_UNSIGNED_SHORT_5_6_5: case GL_UNSIGNED_SHORT_4_4_4_4: case GL_UNSIGNED_SHORT_5_5_5_1:
        return 2;
    case GL_UNSIGNED_INT_2_10_10_10_REV: case GL_UNSIGNED_INT_24_8: case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
        return 4;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV:
        return 8;
    default:
        return 0;
    }
}

// The bytes an upload of width x height reads from client memory under the unpack state; 0 when unknown.
size_t UploadBytes(GLsizei width, GLsizei height, GLenum format, GLenum type)
{
    const size_t pixel = PixelBytes(format, type);
    if (pixel == 0 || width <= 0 || height <= 0)
        return 0;
    // A row length above 0 replaces the width as the distance between rows, for uploads cut out of
    // a larger image.
    const GLint rowLength = Integer(GL_UNPACK_ROW_LENGTH);
    const size_t alignment = size_t(std::max(Integer(GL_UNPACK_ALIGNMENT), 1));
    // Rounds a row up to the alignment. For 3 x 2 pixels of GL_RGB bytes at alignment 4, a pixel
    // is 3 bytes and a row (9 + 4 - 1) / 4 * 4 = 12.
    const size_t row = (size_t(rowLength > 0 ? rowLength : width) * pixel + alignment - 1) / alignment * alignment;
    // The last row counts without padding, because GL does not read past its last pixel and the
    // caller's memory may end there. The example above gives 12 * 1 + 9 = 21 bytes.
    return row * size_t(height - 1) + size_t(width) * pixel;
}

// The pointer an upload passes: its own copy of client memory, or the offset into a bound unpack buffer.
struct Pixels
{
    std::vector<uint8_t> bytes;
    const void* offset = nullptr;
    // Asked only when the replay makes the call, since copying the closure gives the bytes a new
    // address. An empty copy falls back to the offset, which is then null.
    const void* Get() const { return bytes.empty() ? offset : bytes.data(); }
};

// Fills in what the replay will pass and says whether the upload can be kept. On false the call
// has been counted as skipped, and the caller makes only the real call.
bool TakePixels(int index, const void* data, size_t size, Pixels& pixels)
{
    // Null data means storage without contents, and with an unpack buffer bound the pointer is an
    // offset into that buffer. Neither may be read as client memory.
    if (data == nullptr || Integer(GL_PIXEL_UNPACK_BUFFER_BINDING) != 0)
    {
        pixels.offset = data;
        return true;
    }
    // UploadBytes gives 0 for a format and type it does not know, and for an empty area; without a
    // size there is nothing to copy.
    if (size == 0)
    {
        gRecording->Skip(index);
        return false;
    }
    pixels.bytes = gRecording->Copy(data, size);
    return true;
}

// Null data only sizes the buffer; it is kept as an empty vector and turned back into null in the
// replay, so the contents stay undefined there too.
void RecordBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage)
{
    auto entry = gReal.glBufferData;
    std::vector<uint8_t> bytes = data != nullptr ? gRecording->Copy(data, size_t(size)) : std::vector<uint8_t>();
    gRecording->Keep(kIndex_glBufferData, [entry, target, size, usage, bytes = std::move(bytes)](ReplayContext&) {
        entry(target, size, bytes.empty() ? nullptr : bytes.data(), usage);
    });
    entry(target, size, data, usage);
}

void RecordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    auto entry = gReal.glBufferSubData;
    std::vector<uint8_t> bytes = gRecording->Copy(data, size_t(size));
    gRecording->Keep(kIndex_glBufferSubData, [entry, target, offset, size, bytes = std::move(bytes)](ReplayContext&) {
        entry(target, offset, size, bytes.data());
    });
    entry(target, offset, size, data);
}

// One template for all the array uniforms: Member picks the table entry and Components the values
// in one element. Two elements of glUniform3fv copy 4 * 3 * 2 = 24 bytes. A negative count copies
// nothing but is passed on as it is, so GL still sees the caller's argument.
template <int Index, typename T, int Components, void (*GLFunctionTable::*Member)(GLint, GLsizei, const T*)>
void RecordUniform(GLint location, GLsizei count, const T* value)
{
    auto entry = gReal.*Member;
    std::vector<uint8_t> bytes = gRecording->Copy(value, sizeof(T) * Components * size_t(std::max(count, 0)));
    gRecording->Keep(Index, [entry, location, count, bytes = std::move(bytes)](ReplayContext&) {
        entry(location, count, reinterpret_cast<const T*>(bytes.data()));
    });
    entry(location, count, value);
}

// Components is the number of floats in a whole matrix, so three matrices of glUniformMatrix4fv
// copy 4 * 16 * 3 = 192 bytes. They are copied untransposed, as the transpose flag is replayed
// with them.
template <int Index, int Components, void (*GLFunctionTable::*Member)(GLint, GLsizei, GLboolean, const GLfloat*)>
void RecordUniformMatrix(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    auto entry = gReal.*Member;
    std::vector<uint8_t> bytes = gRecording->Copy(value, sizeof(GLfloat) * Components * size_t(std::max(count, 0)));
    gRecording->Keep(Index, [entry, location, count, transpose, bytes = std::move(bytes)](ReplayContext&) {
        entry(location, count, transpose, reinterpret_cast<const GLfloat*>(bytes.data()));
    });
    entry(location, count, transpose, value);
}

// The generic wrapper would skip this call for its pointer argument, but here n gives the length
// of the list, so it can be copied and kept.
void RecordDrawBuffers(GLsizei n, const GLenum* buffers)
{
    auto entry = gReal.glDrawBuffers;
    std::vector<GLenum> list(buffers, buffers + std::max(n, 0));
    gRecording->Keep(kIndex_glDrawBuffers, [entry, n, list = std::move(list)](ReplayContext&) { entry(n, list.data()); });
    entry(n, buffers);
}

void RecordInvalidateFramebuffer(GLenum target, GLsizei n, const GLenum* attachments)
{
    auto entry = gReal.glInvalidateFramebuffer;
    std::vector<GLenum> list(attachments, attachments + std::max(n, 0));
    gRecording->Keep(kIndex_glInvalidateFramebuffer, [entry, target, n, list = std::move(list)](ReplayContext&) { entry(target, n, list.data()); });
    entry(target, n, attachments);
}

// GL_UNSIGNED_BYTE is the index type left over, hence 1 for the rest.
size_t IndexBytes(GLenum type)
{
    return type == GL_UNSIGNED_INT ? 4 : type == GL_UNSIGNED_SHORT ? 2 : 1;
}

// Indices from client memory are copied; with an index buffer bound the pointer is an offset.
Pixels TakeIndices(GLsizei count, GLenum type, const void* indices)
{
    Pixels taken;
    if (indices != nullptr && Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING) == 0)
        taken.bytes = gRecording->Copy(indices, IndexBytes(type) * size_t(std::max(count, 0)));
    else
        taken.offset = indices;
    return taken;
}

// Runs before an attribute is set again, so that later draws do not copy from a pointer that has
// been replaced.
void ForgetClientArray(GLuint index)
{
    gClientArrays.erase(std::remove_if(gClientArrays.begin(), gClientArrays.end(),
                                       [&](const ClientArray& a) { return a.index == index; }),
                        gClientArrays.end());
}

// A vertex array in a buffer is an offset, kept as it is; one in client memory is taken at each draw.
void RecordVertexAttribPointer(GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride,
                               const void* pointer)
{
    auto entry = gReal.glVertexAttribPointer;
    ForgetClientArray(index);
    // Nothing is kept yet for a client array, as the program may still fill the memory before it
    // draws; KeepClientArrays sets the pointer in the replay. The real call is made at once either
    // way.
    if (pointer != nullptr && Integer(GL_ARRAY_BUFFER_BINDING) == 0)
        gClientArrays.push_back({index, size, type, normalized, false, stride, static_cast<const uint8_t*>(pointer)});
    else
        gRecording->Keep(kIndex_glVertexAttribPointer, [=](ReplayContext&) { entry(index, size, type, normalized, stride, pointer); });
    entry(index, size, type, normalized, stride, pointer);
}

// Works as RecordVertexAttribPointer does, but marks the array as integer, so that the replay sets
// it without conversion to float; the normalized field is unused for these.
void RecordVertexAttribIPointer(GLuint index, GLint size, GLenum type, GLsizei stride, const void* pointer)
{
    auto entry = gReal.glVertexAttribIPointer;
    ForgetClientArray(index);
    if (pointer != nullptr && Integer(GL_ARRAY_BUFFER_BINDING) == 0)
        gClientArrays.push_back({index, size, type, GL_FALSE, true, stride, static_cast<const uint8_t*>(pointer)});
    else
        gRecording->Keep(kIndex_glVertexAttribIPointer, [=](ReplayContext&) { entry(index, size, type, stride, pointer); });
    entry(index, size, type, stride, pointer);
}

void RecordBindVertexArray(GLuint array)
{
    // The pointers tracked so far were set while another vertex array was bound, and must not be
    // copied for draws with the new one.
    gClientArrays.clear();
    auto entry = gReal.glBindVertexArray;
    gRecording->Keep(kIndex_glBindVertexArray, [=](ReplayContext&) { entry(array); });
    entry(array);
}

// The types left over, such as GL_FLOAT and GL_INT, count as 4 bytes a component.
size_t ComponentBytes(GLenum type)
{
    switch (type)
    {
    case GL_BYTE: case GL_UNSIGNED_BYTE:
        return 1;
    case GL_SHORT: case GL_UNSIGNED_SHORT: case GL_HALF_FLOAT:
        return 2;
    default:
        return 4;
    }
}

// The highest index a draw's indices name, read back from the bound index buffer or client memory.
GLuint HighestIndex(GLsizei count, GLenum type, const void* indices)
{
    if (count <= 0)
        return 0;
    const size_t size = IndexBytes(type);
    const uint8_t* data = static_cast<const uint8_t*>(indices);
    const bool buffered = Integer(GL_ELEMENT_ARRAY_BUFFER_BINDING) != 0;
    // With an index buffer bound, the indices pointer is a byte offset into it, and only the part
    // this draw uses is mapped. This goes through the saved table, so the replay does not repeat
    // it.
    if (buffered)
        data = static_cast<const uint8_t*>(gReal.glMapBufferRange(GL_ELEMENT_ARRAY_BUFFER, GLintptr(reinterpret_cast<uintptr_t>(indices)),
                                                                  GLsizeiptr(size * size_t(count)), GL_MAP_READ_BIT));
    GLuint highest = 0;
    // If the map failed, data is null, the loop does not run and the result is 0. The unsigned
    // short indices 0, 2 and 5 give 5, from which RecordDrawElements asks for 6 vertices.
    for (GLsizei i = 0; data != nullptr && i < count; ++i)
    {
        // The values are copied out with memcpy because client indices need not be aligned for
        // their type.
        const uint8_t* at = data + size * size_t(i);
        GLuint value = 0;
        if (size == 4)
            std::memcpy(&value, at, 4);
        else if (size == 2)
        {
            uint16_t shorter = 0;
            std::memcpy(&shorter, at, 2);
            value = shorter;
        }
        else
            value = *at;
        highest = std::max(highest, value);
    }
    if (buffered && data != nullptr)
        gReal.glUnmapBuffer(GL_ELEMENT_ARRAY_BUFFER);
    return highest;
}

// Before a draw that reads client arrays: their bytes up to the last vertex it reads, pointed at again in
// the replay.
void KeepClientArrays(int drawIndex, GLuint vertices)
{
    // The vertex count runs from vertex 0, not from the first one drawn, so the replay can use the
    // draw's arguments unchanged.
    if (gClientArrays.empty() || vertices == 0)
        return;
    for (const ClientArray& array : gClientArrays)
    {
        const size_t element = size_t(array.size) * ComponentBytes(array.type);
        // A stride of 0 means tightly packed, so the distance between vertices is then the
        // element's own size.
        const size_t stride = array.stride > 0 ? size_t(array.stride) : element;
        // The last vertex counts without its gap, as the memory may end right after it. Four
        // vertices of 3 floats take 16 * 3 + 12 = 60 bytes at stride 16, and 12 * 3 + 12 = 48 at
        // stride 0.
        std::vector<uint8_t> bytes = gRecording->Copy(array.pointer, stride * (vertices - 1) + element);
        auto plain = gReal.glVertexAttribPointer;
        auto integer = gReal.glVertexAttribIPointer;
        // Kept under the draw's index, so Describe counts each client array as one more call of
        // that draw function. The replay passes the closure's own bytes and not the recorded
        // pointer, which may be gone by then. GL holds on to that address, so the recording has to
        // outlive any draw that uses it.
        gRecording->Keep(drawIndex, [plain, integer, array, bytes = std::move(bytes)](ReplayContext&) {
            if (array.integer)
                integer(array.index, array.size, array.type, array.stride, bytes.data());
            else
                plain(array.index, array.size, array.type, array.normalized, array.stride, bytes.data());
        });
    }
}

void RecordDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    // The arrays are kept ahead of the draw, so that the replay sets them first. With first 4 and
    // count 6 the draw reads up to vertex 9, and 10 vertices are copied.
    KeepClientArrays(kIndex_glDrawArrays, GLuint(std::max(first, 0) + std::max(count, 0)));
    auto entry = gReal.glDrawArrays;
    gRecording->Keep(kIndex_glDrawArrays, [=](ReplayContext&) { entry(mode, first, count); });
    entry(mode, first, count);
}

void RecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // Finding the highest index means reading all of them, perhaps from a mapped buffer, so it is
    // done only when a client array needs it.
    if (!gClientArrays.empty())
        KeepClientArrays(kIndex_glDrawElements, HighestIndex(count, type, indices) + 1);
    auto entry = gReal.glDrawElements;
    gRecording->Keep(kIndex_glDrawElements, [entry, mode, count, type, taken = TakeIndices(count, type, indices)](ReplayContext&) {
        entry(mode, count, type, taken.Get());
    });
    entry(mode, count, type, indices);
}

void RecordDrawRangeElements(GLenum mode, GLuint start, GLuint end, GLsizei count, GLenum type, const void* indices)
{
    // The caller promises that no index lies above end, so the vertex count comes from it without
    // reading the indices.
    KeepClientArrays(kIndex_glDrawRangeElements, end + 1);
    auto entry = gReal.glDrawRangeElements;
    gRecording->Keep(kIndex_glDrawRangeElements, [entry, mode, start, end, count, type, taken = TakeIndices(count, type, indices)](ReplayContext&) {
        entry(mode, start, end, count, type, taken.Get());
    });
    entry(mode, start, end, count, type, indices);
}

// When the pixels cannot be taken, only the replay loses the upload: the real call below is made
// regardless, with the caller's own pointer.
void RecordTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                      GLenum format, GLenum type, const void* pixels)
{
    auto entry = gReal.glTexImage2D;
    Pixels taken;
    if (TakePixels(kIndex_glTexImage2D, pixels, UploadBytes(width, height, format, type), taken))
        gRecording->Keep(kIndex_glTexImage2D, [=, taken = std::move(taken)](ReplayContext&) {
            entry(target, level, internalformat, width, height, border, format, type, taken.Get());
        });
    entry(target, level, internalformat, width, height, border, format, type, pixels);
}

void RecordTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum format,
                         GLenum type, const void* pixels)
{
    auto entry = gReal.glTexSubImage2D;
    Pixels taken;
    if (TakePixels(kIndex_glTexSubImage2D, pixels, UploadBytes(width, height, format, type), taken))
        gRecording->Keep(kIndex_glTexSubImage2D, [=, taken = std::move(taken)](ReplayContext&) {
            entry(target, level, x, y, width, height, format, type, taken.Get());
        });
    entry(target, level, x, y, width, height, format, type, pixels);
}

// A compressed upload states its size in bytes, so neither the format nor the unpack state is
// needed to know how much to copy.
void RecordCompressedTexImage2D(GLenum target, GLint level, GLenum internalformat, GLsizei width, GLsizei height,
                                GLint border, GLsizei size, const void* data)
{
    auto entry = gReal.glCompressedTexImage2D;
    Pixels taken;
    if (TakePixels(kIndex_glCompressedTexImage2D, data, size_t(std::max(size, 0)), taken))
        gRecording->Keep(kIndex_glCompressedTexImage2D, [=, taken = std::move(taken)](ReplayContext&) {
            entry(target, level, internalformat, width, height, border, size, taken.Get());
        });
    entry(target, level, internalformat, width, height, border, size, data);
}

void RecordCompressedTexSubImage2D(GLenum target, GLint level, GLint x, GLint y, GLsizei width, GLsizei height,
                                   GLenum format, GLsizei size, const void* data)
{
    auto entry = gReal.glCompressedTexSubImage2D;
    Pixels taken;
    if (TakePixels(kIndex_glCompressedTexSubImage2D, data, size_t(std::max(size, 0)), taken))
        gRecording->Keep(kIndex_glCompressedTexSubImage2D, [=, taken = std::move(taken)](ReplayContext&) {
            entry(target, level, x, y, width, height, format, size, taken.Get());
        });
    entry(target, level, x, y, width, height, format, size, data);
}

// A mapped range is replayed as mapped again, what was written into it copied in where it was flushed
// or, without explicit flushes, at the unmap.
void* RecordMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access)
{
    auto entry = gReal.glMapBufferRange;
    // A replay gets an address of its own from the map, which can differ from the recorded one. It
    // is stored by target, for the writes and the unmap that follow.
    gRecording->Keep(kIndex_glMapBufferRange, [=](ReplayContext& context) {
        context.Mapped(target) = static_cast<uint8_t*>(entry(target, offset, length, access));
    });
    void* pointer = entry(target, offset, length, access);
    gMappings.erase(std::remove_if(gMappings.begin(), gMappings.end(), [&](const Mapping& m) { return m.target == target; }),
                    gMappings.end());
    // A failed map leaves no entry, so KeepWrite finds nothing to copy from for this target.
    if (pointer != nullptr)
        gMappings.push_back({target, static_cast<uint8_t*>(pointer), length, access});
    return pointer;
}

// The result points into gMappings and is valid only until that vector changes.
const Mapping* FindMapping(GLenum target)
{
    for (const Mapping& mapping : gMappings)
        if (mapping.target == target)
            return &mapping;
    return nullptr;
}

// Stores the mapped bytes as they are now, for the replay to copy into its own mapping. The offset
// counts from the start of the mapped range, not of the buffer. Ranges that are empty or reach
// outside the mapping, and mappings without write access, are left out.
void KeepWrite(GLenum target, GLintptr offset, GLsizeiptr length)
{
    const Mapping* mapping = FindMapping(target);
    if (mapping == nullptr || (mapping->access & GL_MAP_WRITE_BIT) == 0 || offset < 0 || length <= 0 ||
        offset + length > mapping->length)
        return;
    std::vector<uint8_t> bytes = gRecording->Copy(mapping->pointer + offset, size_t(length));
    // There is no GL function behind this step, so it goes under the extra index one past the last
    // function, which Describe names separately.
    gRecording->Keep(kGLFunctionIndexCount, [target, offset, bytes = std::move(bytes)](ReplayContext& context) {
        if (uint8_t* base = context.Mapped(target))
            std::memcpy(base + offset, bytes.data(), bytes.size());
    });
}

void RecordFlushMappedBufferRange(GLenum target, GLintptr offset, GLsizeiptr length)
{
    // Must come before the flush is kept, so that the replay has the bytes in place when it
    // flushes them.
    KeepWrite(target, offset, length);
    auto entry = gReal.glFlushMappedBufferRange;
    gRecording->Keep(kIndex_glFlushMappedBufferRange, [=](ReplayContext&) { entry(target, offset, length); });
    entry(target, offset, length);
}

GLboolean RecordUnmapBuffer(GLenum target)
{
    // Must run before the real unmap, after which the pointer may no longer be read, and before
    // the erase below, which would invalidate the found entry. With explicit flushes the written
    // parts were already kept one by one.
    if (const Mapping* mapping = FindMapping(target); mapping != nullptr && (mapping->access & GL_MAP_FLUSH_EXPLICIT_BIT) == 0)
        KeepWrite(target, 0, mapping->length);
    gMappings.erase(std::remove_if(gMappings.begin(), gMappings.end(), [&](const Mapping& m) { return m.target == target; }),
                    gMappings.end());
    auto entry = gReal.glUnmapBuffer;
    gRecording->Keep(kIndex_glUnmapBuffer, [entry, target](ReplayContext& context) {
        entry(target);
        // Cleared so that a later write for this target is dropped unless it has been mapped
        // again.
        context.Mapped(target) = nullptr;
    });
    return entry(target);
}

// Read back into memory of the replay's own (the engine reads its kept frames so).
void RecordReadPixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type, void* pixels)
{
    auto entry = gReal.glReadPixels;
    // With a pack buffer bound, the pointer is an offset into it and can be replayed as it is.
    if (Integer(GL_PIXEL_PACK_BUFFER_BINDING) != 0)
        gRecording->Keep(kIndex_glReadPixels, [=](ReplayContext&) { entry(x, y, width, height, format, type, pixels); });
    else
    {
        // Worked out while recording, with at least 4 bytes a pixel: reading 3 x 2 pixels of
        // GL_RGB bytes reserves 3 * 2 * 4 + 16 = 40. A format PixelBytes does not know also counts
        // as 4.
        const size_t size = size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * std::max<size_t>(PixelBytes(format, type), 4) + 16;
        gRecording->Keep(kIndex_glReadPixels, [=](ReplayContext& context) {
            context.scratch.resize(std::max(context.scratch.size(), size));
            entry(x, y, width, height, format, type, context.scratch.data());
        });
    }
    entry(x, y, width, height, format, type, pixels);
}
} // namespace

// These members are defined here because State is complete only in this file. A recording that has
// been moved from holds no state, and must be assigned to before it is replayed or asked for
// anything.
GLFrameRecording::GLFrameRecording() : m_State(std::make_unique<State>()) {}
GLFrameRecording::~GLFrameRecording() = default;
GLFrameRecording::GLFrameRecording(GLFrameRecording&&) noexcept = default;
GLFrameRecording& GLFrameRecording::operator=(GLFrameRecording&&) noexcept = default;

// Each run starts with a fresh context, so no mapped address carries over and a recording can be
// replayed repeatedly. GL state is not put back afterwards; the calls leave it as they set it.
void GLFrameRecording::Replay() const
{
    ReplayContext context;
    for (const Call& call : m_State->calls)
        call(context);
}

// Counts closures, so client arrays set before a draw and writes through a mapping are included.
size_t GLFrameRecording::CallCount() const
{
    return m_State->calls.size();
}

size_t GLFrameRecording::SkippedCount() const
{
    return m_State->skipped;
}

const std::vector<std::string>& GLFrameRecording::SkippedNames() const
{
    return m_State->skippedNames;
}

std::string GLFrameRecording::Describe() const
{
    // One more than the functions, to leave room for the index that stands for writes through a
    // mapping.
    std::vector<size_t> counts(kGLFunctionIndexCount + 1, 0);
    for (uint16_t function : m_State->functions)
        ++counts[function];
    std::vector<int> order;
    for (int i = 0; i <= kGLFunctionIndexCount; ++i)
        if (counts[size_t(i)] > 0)
            order.push_back(i);
    // Most frequent first; the stable sort leaves functions with equal counts in table order, so
    // the text is the same from run to run.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return counts[size_t(a)] > counts[size_t(b)]; });
    std::string text;
    for (int i : order)
        text += std::string(i == kGLFunctionIndexCount ? "(written through a mapping)" : GetGLFunctionName(i)) + " " +
                std::to_string(counts[size_t(i)]) + "\n";
    return text;
}

GLFrameRecorder::GLFrameRecorder()
{
    // Has to precede the wrapping below, or the saved entries would be the wrappers and call
    // themselves.
    gReal = gGL;
    gRecording = new GLFrameRecording::State;
    gMappings.clear();
    gClientArrays.clear();
    // The wrappers look kinds up by index, so the names are compared once here and not on each
    // call.
    for (int i = 0; i < kGLFunctionIndexCount; ++i)
        gKinds[i] = KindOf(GetGLFunctionName(i));
// An entry that is null stays null, so a caller testing for a missing function still sees it as
// missing.
#define ZANTH_GL_WRAP(ret, name, params, args) \
    if (gGL.name) \
    { \
        Wrapper<kIndex_##name, decltype(GLFunctionTable::name)>::real = gReal.name; \
        gGL.name = &Wrapper<kIndex_##name, decltype(GLFunctionTable::name)>::Call; \
    }
    // The generic wrappers go in first, and the special ones below then replace those whose
    // pointer arguments they know how to copy.
    ZANTH_GL_FUNCTIONS(ZANTH_GL_WRAP)
#undef ZANTH_GL_WRAP
#define ZANTH_GL_SPECIAL(name, wrapper) \
    if (gGL.name) \
        gGL.name = wrapper;
    ZANTH_GL_SPECIAL(glBufferData, &RecordBufferData)
    ZANTH_GL_SPECIAL(glBufferSubData, &RecordBufferSubData)
    ZANTH_GL_SPECIAL(glUniform1fv, (&RecordUniform<kIndex_glUniform1fv, GLfloat, 1, &GLFunctionTable::glUniform1fv>))
    ZANTH_GL_SPECIAL(glUniform2fv, (&RecordUniform<kIndex_glUniform2fv, GLfloat, 2, &GLFunctionTable::glUniform2fv>))
    ZANTH_GL_SPECIAL(glUniform3fv, (&RecordUniform<kIndex_glUniform3fv, GLfloat, 3, &GLFunctionTable::glUniform3fv>))
    ZANTH_GL_SPECIAL(glUniform4fv, (&RecordUniform<kIndex_glUniform4fv, GLfloat, 4, &GLFunctionTable::glUniform4fv>))
    ZANTH_GL_SPECIAL(glUniform1iv, (&RecordUniform<kIndex_glUniform1iv, GLint, 1, &GLFunctionTable::glUniform1iv>))
    ZANTH_GL_SPECIAL(glUniform2iv, (&RecordUniform<kIndex_glUniform2iv, GLint, 2, &GLFunctionTable::glUniform2iv>))
    ZANTH_GL_SPECIAL(glUniform3iv, (&RecordUniform<kIndex_glUniform3iv, GLint, 3, &GLFunctionTable::glUniform3iv>))
    ZANTH_GL_SPECIAL(glUniform4iv, (&RecordUniform<kIndex_glUniform4iv, GLint, 4, &GLFunctionTable::glUniform4iv>))
    ZANTH_GL_SPECIAL(glUniformMatrix3fv, (&RecordUniformMatrix<kIndex_glUniformMatrix3fv, 9, &GLFunctionTable::glUniformMatrix3fv>))
    ZANTH_GL_SPECIAL(glUniformMatrix4fv, (&RecordUniformMatrix<kIndex_glUniformMatrix4fv, 16, &GLFunctionTable::glUniformMatrix4fv>))
    ZANTH_GL_SPECIAL(glDrawBuffers, &RecordDrawBuffers)
    ZANTH_GL_SPECIAL(glInvalidateFramebuffer, &RecordInvalidateFramebuffer)
    ZANTH_GL_SPECIAL(glDrawElements, &RecordDrawElements)
    ZANTH_GL_SPECIAL(glDrawRangeElements, &RecordDrawRangeElements)
    ZANTH_GL_SPECIAL(glVertexAttribPointer, &RecordVertexAttribPointer)
    ZANTH_GL_SPECIAL(glVertexAttribIPointer, &RecordVertexAttribIPointer)
    ZANTH_GL_SPECIAL(glBindVertexArray, &RecordBindVertexArray)
    ZANTH_GL_SPECIAL(glDrawArrays, &RecordDrawArrays)
    ZANTH_GL_SPECIAL(glTexImage2D, &RecordTexImage2D)
    ZANTH_GL_SPECIAL(glTexSubImage2D, &RecordTexSubImage2D)
    ZANTH_GL_SPECIAL(glCompressedTexImage2D, &RecordCompressedTexImage2D)
    ZANTH_GL_SPECIAL(glCompressedTexSubImage2D, &RecordCompressedTexSubImage2D)
    ZANTH_GL_SPECIAL(glMapBufferRange, &RecordMapBufferRange)
    ZANTH_GL_SPECIAL(glFlushMappedBufferRange, &RecordFlushMappedBufferRange)
    ZANTH_GL_SPECIAL(glUnmapBuffer, &RecordUnmapBuffer)
    ZANTH_GL_SPECIAL(glReadPixels, &RecordReadPixels)
#undef ZANTH_GL_SPECIAL
}

// If Stop was not called, this restores the table and discards the recording.
GLFrameRecorder::~GLFrameRecorder()
{
    if (m_Recording)
        Stop();
}

// A second call finds recording already ended and returns an empty recording, leaving the table
// alone.
GLFrameRecording GLFrameRecorder::Stop()
{
    GLFrameRecording recording;
    if (!m_Recording)
        return recording;
    m_Recording = false;
    // The table goes back before gRecording is cleared, so that no wrapper is left in it to use a
    // null recording.
    gGL = gReal;
    gMappings.clear();
    gClientArrays.clear();
    // Ownership passes to the recording here, replacing the empty state its constructor made.
    recording.m_State.reset(gRecording);
    gRecording = nullptr;
    return recording;
}
