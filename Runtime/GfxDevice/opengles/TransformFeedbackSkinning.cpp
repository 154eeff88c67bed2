/*
 * Skins meshes on the GPU: vertices are drawn as points and transform feedback captures the vertex
 * shader's output in the destination vertex buffer. UpdateSourceData interleaves vertices with
 * bone influences, and UpdateSourceBones hands the poses to a transport (plain uniforms, a uniform
 * buffer or a float texture). Both then call PrepareProgram, which finds or builds the shader and
 * records the vertex layout. SkinMesh only queues a job; FlushTransformFeedbackSkinning runs the
 * queue. Programs, queue and texture staging memory are globals without locks, so calls belong on
 * the thread that owns the GL context.
 */
#include "Runtime/GfxDevice/opengles/TransformFeedbackSkinning.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Platform/EGL/GLFunctions.h"
#include "Foundation/Logging/LogMessage.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES30.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/VBOGLES30.h"

// Owned by gPrograms and shared by all infos with the same configuration, so an info must not
// delete the one it points to.
struct TransformFeedbackSkinningProgram
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLint bonesLocation = -1;
    GLint attributes[5] = {-1, -1, -1, -1, -1}; // vertex, normal, tangent, bone indices, bone weights
};

namespace
{
// An ES 3 program needs a fragment shader to link. This one has no visible effect, since jobs run
// with rasterization discarded.
const char kFragmentText[] = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\nvoid main(void) { outcol = "
                             "vec4(1.0, 1.0, 1.0, 1.0); }\n";

GLuint gFragmentShader = 0;
// Keyed by the packed configuration that PrepareProgram computes.
std::map<uint64_t, TransformFeedbackSkinningProgram*> gPrograms;
// Configurations whose program did not build: not tried again, their jobs are skipped.
std::set<uint64_t> gFailedPrograms;
// Ordering by program first puts jobs that share a shader next to each other. The pointers are not
// owned, so an info has to take itself out when it is destroyed.
std::map<std::pair<TransformFeedbackSkinningProgram*, uint32_t>, TransformFeedbackSkinningInfo*> gQueue;
// One scratch array for all texture transports. Its contents belong to a transport only from its
// Prepare to the Upload that follows.
std::vector<float> gTextureStaging;

// Dividing by 4 turns the driver's limit into vec4s; ten are held back and a bone takes three. A
// limit of 1024 gives (256 - 10) / 3 = 82, and as callers compare with less-than, 81 bones are the
// most that fit.
int UniformLimit()
{
    return (gGraphicsCaps.gles.maxVertexUniforms / 4 - 10) / 3;
}

bool UniformBuffersUsable()
{
    return gGraphicsCaps.gles.hasUniformBuffers && !gGraphicsCaps.gles.isAdrenoGpu;
}

// Uniform values belong to a program, and the right one is current only while the job runs. The
// matrices therefore wait in memory, Upload does nothing, and Bind sends them.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(0) {}
    float* Prepare(int n) override
    {
        if (int(m_Values.size()) != n)
            m_Values.resize(size_t(n), 0.0f);
        return m_Values.data();
    }
    void Upload() override {}
    void Bind(int location) override
    {
        // The count is in vec4s: 8 bones are 96 floats, or 24 vectors.
        gGL.glUniform4fv(location, GLsizei(m_Values.size() / 4), m_Values.data());
    }
    void Unbind() override {}
    bool Supports(unsigned bones) const override { return int(bones) < UniformLimit(); }

private:
    std::vector<float> m_Values;
};

// Takes a buffer from the manager for each pose update and gives it back after the draw, so a
// buffer is held only from Prepare to Unbind.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(1) {}
    ~UniformBufferTFMethod() override
    {
        if (m_Buffer)
            m_Buffer->Release();
    }
    float* Prepare(int n) override
    {
        // From floats to bytes: 8 bones give n = 96 and 384 bytes.
        m_Size = 4 * n;
        // Still set when poses are updated twice with no draw in between; the unused buffer goes
        // back before another is taken.
        if (m_Buffer)
            m_Buffer->Release();
        m_Buffer = GetBufferManagerGLES30().AcquireBuffer(m_Size, kDataBufferDynamicUniform);
        m_Buffer->EnsureSize(m_Size);
        // The caller writes straight into the mapped range, so the pointer is good only until
        // Upload unmaps it.
        return static_cast<float*>(m_Buffer->Map(0, m_Size, GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT));
    }
    void Upload() override
    {
        m_Buffer->Unmap();
        m_Buffer->RecordUpdate();
    }
    void Bind(int) override
    {
        // Binding point 0 is the one BuildProgram assigns to MtxBlock, which is why the location
        // argument is not needed.
        if (m_Buffer)
            gGL.glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer->GetName());
    }
    void Unbind() override
    {
        if (!m_Buffer)
            return;
        m_Buffer->RecordUse();
        m_Buffer->Release();
        m_Buffer = nullptr;
    }
    bool Supports(unsigned bones) const override
    {
        // A bone takes 48 bytes, three vec4s of 16. A block limit of 16384 bytes allows 16384 / 48
        // = 341 bones.
        return UniformBuffersUsable() && gGraphicsCaps.gles.maxUniformBlockSize / 48 >= int(bones);
    }

private:
    DataBufferGLES30* m_Buffer = nullptr;
    int m_Size = 0;
};

// Stores one bone per texture row, three RGBA float texels wide. Rotating through three textures
// keeps an upload from writing to the texture the latest draw may still be reading.
class TextureTFMethod : public TFMethod
{
public:
    explicit TextureTFMethod(GfxDeviceGLES30& device) : TFMethod(2), m_Device(device)
    {
        gGL.glGenTextures(3, m_Textures);
    }
    ~TextureTFMethod() override { gGL.glDeleteTextures(3, m_Textures); }
    float* Prepare(int n) override
    {
        m_Rows = n / 12;
        // Grows but never shrinks, so it can be longer than this mesh needs; Upload reads only the
        // first m_Rows rows.
        if (int(gTextureStaging.size()) < n)
            gTextureStaging.resize(size_t(n), 0.0f);
        return gTextureStaging.data();
    }
    void Upload() override
    {
        m_Device.BindTextureUnit0(m_Textures[m_Current]);
        if (m_StorageRows[m_Current] < m_Rows)
        {
            // 32-bit float textures cannot be filtered in core ES 3, so nearest sampling is
            // required. Limiting the levels to 0 makes the texture complete without mipmaps.
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
            gGL.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            gGL.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Rows, 0, GL_RGBA, GL_FLOAT, gTextureStaging.data());
        }
        else
            gGL.glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Rows, GL_RGBA, GL_FLOAT, gTextureStaging.data());
        m_StorageRows[m_Current] = m_Rows;
    }
    void Bind(int) override { m_Device.BindTextureUnit0(m_Textures[m_Current]); }
    void Unbind() override
    {
        m_Device.BindTextureUnit0(0);
        // Moves on only after a draw, so repeated pose updates before one draw reuse the same
        // texture.
        m_Current = (m_Current + 1) % 3;
    }
    // Bones are stacked vertically, so the texture height limits their number.
    bool Supports(unsigned bones) const override { return gGraphicsCaps.maxTextureSize >= int(bones); }

private:
    GfxDeviceGLES30& m_Device;
    GLuint m_Textures[3] = {};
    int m_Current = 0;
    int m_Rows = 0;
    int m_StorageRows[3] = {};
};

// Longer logs are cut to the buffer; the zero fill yields an empty string when GL writes nothing.
std::string InfoLog(GLuint object, bool program)
{
    char log[512] = {};
    if (program)
        gGL.glGetProgramInfoLog(object, sizeof(log), nullptr, log);
    else
        gGL.glGetShaderInfoLog(object, sizeof(log), nullptr, log);
    return log;
}

bool Compile(GLuint shader, const std::string& text)
{
    const char* source = text.c_str();
    gGL.glShaderSource(shader, 1, &source, nullptr);
    gGL.glCompileShader(shader);
    GLint ok = 0;
    gGL.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok != 0;
}

// Writes the shader for one configuration. Mask bit 2 adds normals and bit 32 adds tangents; kind
// is the transport's number. The bone count is compiled in as a constant, so a different count
// needs a different program.
std::string VertexText(uint32_t mask, uint32_t bones, int kind, int boneCount)
{
    std::string t = "#version 300 es\n\nconst int max_bone_count = " + std::to_string(boneCount) +
                    ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \nconst highp float "
                    "half_texel = 0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (mask & 2u)
        t += "in vec3 in_normal;\n";
    if (mask & 32u)
        t += "in vec4 in_tangent;\n";
    if (bones == 2)
        t += "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bones == 4)
        t += "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        t += "in int in_boneIndices;\n";
    t += "out vec3 out_pos;\n";
    if (mask & 2u)
        t += "out vec3 out_normal;\n";
    if (mask & 32u)
        t += "out vec4 out_tangent;\n";
    t += "\n";
    if (kind == 1)
        t += "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == 2)
        t += "uniform sampler2D bones;\n";
    else
        t += "uniform vec4 bones[max_bone_count*3];\n";
    // The macro's mat4( stays open here and is closed after the branches with the shared last row.
    // In the texture form the coordinates hit texel centres: bone 3 of 8 samples at 3/8 + 1/16 =
    // 0.4375, the middle of the fourth row.
    t += "#define GET_MATRIX(idx) ";
    if (kind == 1)
        t += "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == 2)
        t += "mat4(textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
             "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        t += "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    t += ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bones == 2 || bones == 4)
    {
        // The first influence is taken without a test; later ones are fetched only when their
        // weight is above zero.
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n";
        t += "\tif(in_boneWeights[1] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * "
             "in_boneWeights[1] ;\n ";
        if (bones == 4)
            t += "\tif(in_boneWeights[2] > 0.0)\n\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * "
                 "in_boneWeights[2] ;\n \tif(in_boneWeights[3] > 0.0)\n\t\tlocalToWorldMatrix += "
                 "GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
    }
    else
        t += " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    // The mat4 is filled with matrix rows where GLSL expects columns, so the vector has to stand
    // on the left of the product. Swapping the operands would apply the transpose and lose the
    // translation.
    t += "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    if (mask & 2u)
        t += "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    // Only xyz is transformed and normalized; w passes through unchanged.
    if (mask & 32u)
        t += "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, "
             "in_tangent.w);\n";
    t += "}\n";
    return t;
}

// Copes with half-built entries, so BuildProgram can use it on its error paths. The shared
// fragment shader is left alone.
void DeleteSkinProgram(TransformFeedbackSkinningProgram* entry)
{
    if (entry->program)
        gGL.glDeleteProgram(entry->program);
    if (entry->vertexShader)
        gGL.glDeleteShader(entry->vertexShader);
    delete entry;
}

// Returns null after logging when a compile or the link fails, with the partial entry already
// freed. On success the caller stores the entry in gPrograms.
TransformFeedbackSkinningProgram* BuildProgram(GfxDeviceGLES30& device, uint32_t mask, uint32_t bones, int kind,
                                               int boneCount)
{
    if (!gFragmentShader)
    {
        gFragmentShader = gGL.glCreateShader(GL_FRAGMENT_SHADER);
        if (!Compile(gFragmentShader, kFragmentText))
        {
            PrintConsole("ERROR: Unable to compile Transform Feedback fragment shader!\n Error log:\n%s",
                         InfoLog(gFragmentShader, false).c_str());
            gGL.glDeleteShader(gFragmentShader);
            // Back to zero, so that a later build tries to compile it again.
            gFragmentShader = 0;
            return nullptr;
        }
    }
    TransformFeedbackSkinningProgram* entry = new TransformFeedbackSkinningProgram();
    entry->program = gGL.glCreateProgram();
    entry->vertexShader = gGL.glCreateShader(GL_VERTEX_SHADER);
    if (!Compile(entry->vertexShader, VertexText(mask, bones, kind, boneCount)))
    {
        PrintConsole("ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s",
                     InfoLog(entry->vertexShader, false).c_str());
        DeleteSkinProgram(entry);
        return nullptr;
    }
    gGL.glAttachShader(entry->program, entry->vertexShader);
    gGL.glAttachShader(entry->program, gFragmentShader);
    const char* varyings[3];
    int varyingCount = 0;
    if (mask & 1u)
        varyings[varyingCount++] = "out_pos";
    if (mask & 2u)
        varyings[varyingCount++] = "out_normal";
    if (mask & 32u)
        varyings[varyingCount++] = "out_tangent";
    // Has to come before the link, which fixes the captured outputs. Their order is the layout of
    // the destination vertex: position, normal and tangent take 12 + 12 + 16 = 40 bytes.
    gGL.glTransformFeedbackVaryings(entry->program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS);
    gGL.glLinkProgram(entry->program);
    GLint linked = 0;
    gGL.glGetProgramiv(entry->program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        PrintConsole("ERROR: Unable to link Transform Feedback shader! Error: \n%s",
                     InfoLog(entry->program, true).c_str());
        DeleteSkinProgram(entry);
        return nullptr;
    }
    if (kind == 1)
    {
        // For this kind the field holds a block index rather than a uniform location.
        entry->bonesLocation = GLint(gGL.glGetUniformBlockIndex(entry->program, "MtxBlock"));
        gGL.glUniformBlockBinding(entry->program, GLuint(entry->bonesLocation), 0);
    }
    else
    {
        entry->bonesLocation = gGL.glGetUniformLocation(entry->program, "bones");
        if (kind == 2)
        {
            // glUniform1i writes to the current program, so this one is made current first. Going
            // through the device lets it see the change. The sampler reads unit 0, where the
            // texture transport binds.
            device.UseProgram(entry->program);
            gGL.glUniform1i(entry->bonesLocation, 0);
        }
    }
    const char* names[5] = {"in_vertex", "in_normal", "in_tangent", "in_boneIndices", "in_boneWeights"};
    for (int i = 0; i < 5; ++i)
        entry->attributes[i] = gGL.glGetAttribLocation(entry->program, names[i]);
    // Empties GL's error queue so that errors raised during the build do not show up at a later
    // check.
    while (gGL.glGetError() != GL_NO_ERROR)
    {
    }
    return entry;
}
} // namespace

TransformFeedbackSkinningInfo::~TransformFeedbackSkinningInfo()
{
    // The queue holds plain pointers; a job left in it would call into a destroyed object at the
    // next flush.
    for (auto it = gQueue.begin(); it != gQueue.end();)
        it = it->second == this ? gQueue.erase(it) : std::next(it);
    if (m_SourceBuffer)
        gGL.glDeleteBuffers(1, &m_SourceBuffer);
    if (m_VertexArray)
        gGL.glDeleteVertexArrays(1, &m_VertexArray);
    if (m_TransformFeedback)
        gGL.glDeleteTransformFeedbacks(1, &m_TransformFeedback);
    delete m_Transport;
}

// Size of an interleaved vertex in 4-byte words. One bone adds an index, two add 2 weights and 2
// indices, four add 4 and 4. A 40-byte vertex with four bones has 10 + 8 = 18 words, or 72 bytes.
int TransformFeedbackSkinningInfo::GetSourceStrideFloats() const
{
    const int base = m_Stride / 4;
    return m_BonesPerVertex == 1 ? base + 1 : m_BonesPerVertex == 2 ? base + 4 : base + 8;
}

// Returns true when the buffer is new or has new storage, and so holds no vertex data yet. Storage
// only grows; a smaller mesh keeps the larger buffer.
bool TransformFeedbackSkinningInfo::EnsureSourceBuffer()
{
    bool changed = false;
    if (!m_SourceBuffer)
    {
        gGL.glGenBuffers(1, &m_SourceBuffer);
        changed = true;
    }
    const int size = int(m_VertexCount) * GetSourceStrideFloats() * 4;
    if (m_SourceCapacity < size)
    {
        gGL.glBindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
        gGL.glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
        gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
        m_SourceCapacity = size;
        changed = true;
    }
    return changed;
}

void TransformFeedbackSkinningInfo::UpdateSourceData(const void* vertices, const BoneInfluence* influences,
                                                     bool dirty)
{
    // EnsureSourceBuffer stands first so that it runs even when the data is dirty.
    if (!EnsureSourceBuffer() && !dirty)
        return;
    // A vertex array made before the buffer had its storage reads nothing: build it again.
    if (m_VertexArray)
    {
        gGL.glDeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    const int words = GetSourceStrideFloats();
    const int boneWords = words - m_Stride / 4;
    // Starts zeroed, so a null vertex or influence pointer leaves zeros in its part of the record.
    std::vector<uint32_t> records(size_t(m_VertexCount) * size_t(words), 0);
    const uint8_t* source = static_cast<const uint8_t*>(vertices);
    const uint8_t* bones = reinterpret_cast<const uint8_t*>(influences);
    for (uint32_t v = 0; v < m_VertexCount; ++v)
    {
        uint32_t* record = &records[size_t(v) * size_t(words)];
        if (source)
            std::memcpy(record, source + size_t(v) * size_t(m_Stride), size_t(m_Stride));
        // Influences are read as tightly packed records of boneWords words, weights before
        // indices, the order in which PrepareProgram sets up the attributes.
        if (bones)
            std::memcpy(record + m_Stride / 4, bones + size_t(v) * size_t(boneWords) * 4, size_t(boneWords) * 4);
    }
    gGL.glBindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    gGL.glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(records.size() * 4), records.data());
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Before the first poses there is no transport, and UpdateSourceBones prepares the program
    // later.
    if (m_Transport)
        PrepareProgram();
}

void TransformFeedbackSkinningInfo::UpdateSourceBones(int count, const float* poses)
{
    // Rounding up to a multiple of 8 lets meshes with similar bone counts share a program: 50
    // becomes 57 & ~7 = 56, and 48 stays 48.
    const int rounded = (std::max(count, 0) + 7) & ~7;
    if (rounded != m_BoneCount && m_Transport)
    {
        if (!m_Transport->Supports(unsigned(rounded)))
        {
            delete m_Transport;
            m_Transport = nullptr;
        }
        // The bone count is part of the program's key. Dropping the vertex array is what makes
        // PrepareProgram choose a program again.
        if (m_VertexArray)
            gGL.glDeleteVertexArrays(1, &m_VertexArray);
        m_VertexArray = 0;
    }
    m_BoneCount = rounded;
    if (!m_Transport)
    {
        // Tries plain uniforms, then a uniform buffer, then the texture as the last resort. With a
        // uniform limit of 82, 80 bones go into uniforms and 88 move on to the next choice.
        if (rounded < UniformLimit())
            m_Transport = new UniformTFMethod();
        else if (UniformBuffersUsable() && gGraphicsCaps.gles.maxUniformBlockSize / 48 >= rounded)
            m_Transport = new UniformBufferTFMethod();
        else
            m_Transport = new TextureTFMethod(m_Device);
    }
    FillBoneMatrices(count, poses);
    PrepareProgram();
}

// Turns 4 x 4 matrices stored by column into three rows of four, leaving out the fourth row, which
// the shader adds as a constant. The translation in m[12] to m[14] ends up last in each row. Bones
// past count, added by the rounding, are not written, so vertex indices must stay below count.
void TransformFeedbackSkinningInfo::FillBoneMatrices(int count, const float* poses)
{
    float* p = m_Transport->Prepare(12 * m_BoneCount);
    const int n = poses ? std::min(m_BoneCount, count) : 0;
    for (int i = 0; i < n; ++i)
    {
        const float* m = poses + 16 * i;
        float* rows = p + 12 * i;
        for (int r = 0; r < 3; ++r)
        {
            rows[r * 4 + 0] = m[r];
            rows[r * 4 + 1] = m[4 + r];
            rows[r * 4 + 2] = m[8 + r];
            rows[r * 4 + 3] = m[12 + r];
        }
    }
    m_Transport->Upload();
}

void TransformFeedbackSkinningInfo::PrepareProgram()
{
    // An existing vertex array means program and layout are up to date. Code that changes the
    // configuration deletes the array to force this work.
    if (m_VertexArray || !m_Transport)
        return;
    // Packs the configuration into separate bit ranges: mask from bit 0, bones per vertex from 16,
    // transport kind from 19, bone count from 25. Whatever changes the shader text has to be in
    // here, or two configurations would share one program.
    const uint64_t key = uint64_t(m_ChannelMask & 0xFFFF) + (uint64_t(m_BonesPerVertex) << 16) +
                         (uint64_t(m_Transport->kind) << 19) + (uint64_t(m_BoneCount) << 25);
    m_Program = nullptr;
    auto found = gPrograms.find(key);
    if (found != gPrograms.end())
        m_Program = found->second;
    else if (!gFailedPrograms.count(key))
    {
        m_Program = BuildProgram(m_Device, m_ChannelMask, m_BonesPerVertex, m_Transport->kind, m_BoneCount);
        if (m_Program)
            gPrograms.emplace(key, m_Program);
        else
            gFailedPrograms.insert(key);
    }
    if (!m_Program)
        return;
    gGL.glGenVertexArrays(1, &m_VertexArray);
    gGL.glBindVertexArray(m_VertexArray);
    // The attribute calls below record the buffer bound at that moment, so it has to be bound
    // before them.
    gGL.glBindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer);
    const GLsizei stride = GLsizei(GetSourceStrideFloats() * 4);
    auto floats = [&](int attribute, int size, uintptr_t offset) {
        const GLint location = m_Program->attributes[attribute];
        // The location is -1 when the linked program does not use the attribute.
        if (location < 0)
            return;
        gGL.glVertexAttribPointer(GLuint(location), size, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offset));
        gGL.glEnableVertexAttribArray(GLuint(location));
    };
    auto ints = [&](int attribute, int size, uintptr_t offset) {
        const GLint location = m_Program->attributes[attribute];
        if (location < 0)
            return;
        // The shader declares the indices as integers, so they need the integer call;
        // glVertexAttribPointer would convert them to floats.
        gGL.glVertexAttribIPointer(GLuint(location), size, GL_INT, stride, reinterpret_cast<const void*>(offset));
        gGL.glEnableVertexAttribArray(GLuint(location));
    };
    floats(0, 3, 0);
    // Byte offset of the next field. With normal and tangent it runs 12, 24, 40; four weights then
    // start at 40 and their indices at 56, filling the 72-byte stride.
    uintptr_t next = 12;
    if (m_ChannelMask & 2u)
    {
        floats(1, 3, 12);
        next = 24;
    }
    if (m_ChannelMask & 32u)
    {
        floats(2, 4, next);
        next += 16;
    }
    if (m_BonesPerVertex == 2)
    {
        floats(4, 2, next);
        ints(3, 2, next + 8);
    }
    else if (m_BonesPerVertex == 4)
    {
        floats(4, 4, next);
        ints(3, 4, next + 16);
    }
    else
        ints(3, 1, next);
    gGL.glBindVertexArray(0);
    gGL.glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// Queues the mesh, and on the last one of a batch runs everything queued. The flush happens even
// if this mesh has nothing to draw, so earlier jobs are not left waiting.
void TransformFeedbackSkinningInfo::SkinMesh(bool last)
{
    // Without a program (its build failed, or no poses came yet) there is nothing to draw.
    if (m_Program && m_VertexArray && m_DestVBO)
    {
        if (!m_TransformFeedback)
            gGL.glGenTransformFeedbacks(1, &m_TransformFeedback);
        // The feedback object belongs to this info, so queuing the same mesh again before a flush
        // finds the key taken and changes nothing.
        gQueue.emplace(std::make_pair(m_Program, m_TransformFeedback), this);
    }
    if (last)
        FlushTransformFeedbackSkinning();
}

// Expects FlushTransformFeedbackSkinning to have turned rasterization off.
void TransformFeedbackSkinningInfo::RunSkinJob()
{
    if (gGraphicsCaps.gles.textureDeleteWorkaround)
        gGL.glFlush();
    gGL.glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_TransformFeedback);
    // The target is looked up when the job runs, not when it is queued. The cast is unchecked: the
    // destination must be a GLES3VBO.
    const GLuint target = static_cast<GLES3VBO*>(m_DestVBO)->GetSkinningTargetBuffer();
    // Indexed feedback bindings are stored in the bound feedback object, so this comes after
    // glBindTransformFeedback.
    gGL.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, target);
    m_Device.UseProgram(m_Program->program);
    // Has to follow UseProgram, since the uniform transport writes to the current program.
    m_Transport->Bind(m_Program->bonesLocation);
    gGL.glBindVertexArray(m_VertexArray);
    gGL.glBeginTransformFeedback(GL_POINTS);
    // Drawing points without indices runs the shader once per vertex and writes the results in
    // source order, so the output matches the mesh's vertex numbering.
    gGL.glDrawArrays(GL_POINTS, 0, GLsizei(m_VertexCount));
    gGL.glEndTransformFeedback();
    gGL.glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
    m_Transport->Unbind();
    gGL.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
}

void FlushTransformFeedbackSkinning()
{
    // Leaves GL state untouched when there is nothing to run.
    if (gQueue.empty())
        return;
    gGL.glEnable(GL_RASTERIZER_DISCARD);
    for (auto& job : gQueue)
        job.second->RunSkinJob();
    gQueue.clear();
    gGL.glDisable(GL_RASTERIZER_DISCARD);
    // Clears the bindings the jobs used, so that later draws do not pick up a skinning buffer or
    // vertex array.
    gGL.glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
    gGL.glBindVertexArray(0);
    gGL.glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0);
    gGL.glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0);
}

// Infos keep pointers to these programs, so none may be skinned afterwards with a program it got
// before. Forgetting the failed configurations lets them be built again.
void CleanupTransformFeedbackSkinning()
{
    for (auto& entry : gPrograms)
        DeleteSkinProgram(entry.second);
    gPrograms.clear();
    gFailedPrograms.clear();
    gQueue.clear();
    if (gFragmentShader)
        gGL.glDeleteShader(gFragmentShader);
    // Zero makes the next BuildProgram compile the shared shader anew.
    gFragmentShader = 0;
}

// Counts the programs that were built; configurations that failed are kept elsewhere and not
// included.
int GetTransformFeedbackSkinningProgramCount()
{
    return int(gPrograms.size());
}
