#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The package format of the procedural kit: graphs of a few generators and filters, each with typed
// inputs and outputs that carry 32-bit UIDs. Little-endian throughout; the reader refuses anything
// malformed or beyond the limits below instead of trusting counts.
namespace ProceduralKit
{
// Input value types; the numbering is the one the engine's inputs carry.
enum InputType : uint8_t
{
    kInputFloat1 = 0,
    kInputFloat2 = 1,
    kInputFloat3 = 2,
    kInputFloat4 = 3,
    kInputInt1 = 4,
    kInputImage = 5,
    kInputInt2 = 8,
    kInputInt3 = 9,
    kInputInt4 = 10,
};
bool IsValidInputType(uint8_t type);

enum class NodeOp : uint8_t
{
    kConstant = 0, // params 0..3: the colour
    kNoise = 1,    // value noise: 0 cells, 1 octaves, 2 persistence, 3/4 offset, 5 seed offset
    kGradient = 2, // mode 0 horizontal, 1 vertical, 2 radial; params 0..3 and 4..7 the two colours
    kPattern = 3,  // mode 0 checker, 1 stripes, 2 bricks; param 0 the count
    kBlend = 4,    // sources a, b; mode 0 mix, 1 multiply, 2 add, 3 screen; param 0 opacity
    kLevels = 5,   // source a; params in low, in high, gamma, out low, out high
    kColorize = 6, // source a's red mapped between params 0..3 and 4..7
    kImage = 7,    // the image input named by imageInput
    kCount
};

// Replaces a node parameter with a component of an input's value before evaluation.
struct ParamBinding
{
    uint8_t param = 0;
    uint8_t component = 0;
    uint32_t inputUID = 0;
};

struct Node
{
    NodeOp op = NodeOp::kConstant;
    uint8_t mode = 0;
    uint16_t sources[2] = {0, 0}; // indices of earlier nodes
    float params[8] = {};
    uint32_t imageInput = 0;
    std::vector<ParamBinding> bindings;
};

struct InputDef
{
    uint32_t uid = 0;
    std::string name;
    uint8_t type = kInputFloat1;
    float defaults[4] = {};
};

struct OutputDef
{
    uint32_t uid = 0;
    uint16_t node = 0;
    std::string name;
};

struct Graph
{
    std::string name;
    std::vector<InputDef> inputs;
    std::vector<Node> nodes;
    std::vector<OutputDef> outputs;

    const InputDef* FindInput(const std::string& name) const;
};

struct Package
{
    std::vector<Graph> graphs;
};

inline constexpr size_t kMaxGraphs = 64;
inline constexpr size_t kMaxInputs = 256;
inline constexpr size_t kMaxNodes = 256;
inline constexpr size_t kMaxOutputs = 64;
inline constexpr size_t kMaxBindings = 16;
inline constexpr size_t kMaxNameLength = 255;
inline constexpr size_t kMaxPackageBytes = 16u << 20;

// The bytes of a package ("ZPKG", version 1).
std::vector<uint8_t> WritePackage(const Package& package);
// False (with a reason) for anything malformed: bad magic or version, counts beyond the limits, a
// source that is not an earlier node, an output naming no node, an unknown type or operation, a
// binding to a missing input or parameter, bytes left over.
bool ReadPackage(const void* data, size_t size, Package& package, std::string* error);

// One graph on its own, as the linked binary embeds it.
void WriteGraph(const Graph& graph, std::vector<uint8_t>& out);
class ByteReader;
bool ReadGraph(ByteReader& in, Graph& graph);

// Bounds-checked little-endian reads: after a failed read every later read fails too.
class ByteReader
{
public:
    ByteReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(data ? size : 0) {}
    bool U8(uint8_t& v);
    bool U16(uint16_t& v);
    bool U32(uint32_t& v);
    bool F32(float& v);
    bool String(std::string& v);
    bool Ok() const { return m_Ok; }
    bool AtEnd() const { return m_At == m_Size; }
    size_t Remaining() const { return m_Size - m_At; }
    void Fail() { m_Ok = false; }

private:
    bool Take(void* out, size_t n);
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
    bool m_Ok = true;
};

void PutU8(std::vector<uint8_t>& out, uint8_t v);
void PutU16(std::vector<uint8_t>& out, uint16_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);
void PutF32(std::vector<uint8_t>& out, float v);
void PutString(std::vector<uint8_t>& out, const std::string& v);
} // namespace ProceduralKit
