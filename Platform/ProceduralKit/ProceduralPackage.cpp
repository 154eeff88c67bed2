/*
 * Turns graphs into bytes and back, one call per field, so WriteGraph and ReadGraph must name the
 * same fields in the same order. WritePackage puts magic, version and graph count before the
 * graphs; ReadPackage checks these, passes one ByteReader through ReadGraph for each graph and
 * requires it to end exactly at the last byte. A failed read makes the later ones fail too, so a
 * run of reads can be tested once through Ok before its values count. Writing validates nothing:
 * limits and references are enforced on reading.
 */
#include "Platform/ProceduralKit/ProceduralPackage.h"

#include <cmath>
#include <cstring>

namespace ProceduralKit
{
namespace
{
constexpr uint32_t kPackageMagic = 0x474B505A; // "ZPKG"
constexpr uint32_t kPackageVersion = 1;

// How many parameters each operation reads (bindings may name no other).
constexpr uint8_t kParamCount[size_t(NodeOp::kCount)] = {4, 6, 8, 1, 1, 5, 8, 0};
// Valid modes run from 0 to the count less one: kBlend takes 0..3, kNoise only 0.
constexpr uint8_t kModeCount[size_t(NodeOp::kCount)] = {1, 1, 3, 3, 4, 1, 1, 1};
// ReadGraph checks only this many sources of a node, so the rest may hold any index and must not
// be followed.
constexpr uint8_t kSourceCount[size_t(NodeOp::kCount)] = {0, 0, 0, 0, 2, 1, 1, 0};

// Returns false in every case so that callers can return its result directly; a null error drops
// the text.
bool Fail(std::string* error, const char* text)
{
    if (error)
        *error = text;
    return false;
}
} // namespace

// 6 and 7 are gaps in the numbering and are refused.
bool IsValidInputType(uint8_t type) { return type <= 5 || (type >= 8 && type <= 10); }

// The first match wins, since reading does not refuse repeated names. The pointer leads into
// inputs and is invalid once that vector grows.
const InputDef* Graph::FindInput(const std::string& inputName) const
{
    for (const InputDef& input : inputs)
        if (input.name == inputName)
            return &input;
    return nullptr;
}

bool ByteReader::Take(void* out, size_t n)
{
    // m_At never passes m_Size, so the subtraction cannot wrap, while m_At + n could for a huge n.
    if (!m_Ok || n > m_Size - m_At)
    {
        m_Ok = false;
        // Zeros on failure let callers postpone the check without holding uninitialised values.
        std::memset(out, 0, n);
        return false;
    }
    std::memcpy(out, m_Data + m_At, n);
    m_At += n;
    return true;
}

bool ByteReader::U8(uint8_t& v) { return Take(&v, 1); }
bool ByteReader::U16(uint16_t& v) { return Take(&v, 2); }
bool ByteReader::U32(uint32_t& v) { return Take(&v, 4); }
bool ByteReader::F32(float& v) { return Take(&v, 4); }
// One length byte, then the characters without a terminator. On failure v keeps its former text.
bool ByteReader::String(std::string& v)
{
    uint8_t length = 0;
    if (!U8(length) || length > Remaining())
    {
        m_Ok = false;
        return false;
    }
    v.assign(reinterpret_cast<const char*>(m_Data + m_At), length);
    m_At += length;
    return true;
}

void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void PutU16(std::vector<uint8_t>& out, uint16_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 2); }
void PutU32(std::vector<uint8_t>& out, uint32_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
void PutF32(std::vector<uint8_t>& out, float v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); }
void PutString(std::vector<uint8_t>& out, const std::string& v)
{
    // The length has to fit its single byte: a name of 300 characters is stored as 255 and its
    // first 255 characters.
    const size_t n = v.size() < kMaxNameLength ? v.size() : kMaxNameLength;
    PutU8(out, uint8_t(n));
    out.insert(out.end(), v.begin(), v.begin() + ptrdiff_t(n));
}

void WriteGraph(const Graph& graph, std::vector<uint8_t>& out)
{
    PutString(out, graph.name);
    PutU32(out, uint32_t(graph.inputs.size()));
    for (const InputDef& input : graph.inputs)
    {
        PutU32(out, input.uid);
        PutString(out, input.name);
        PutU8(out, input.type);
        for (float v : input.defaults)
            PutF32(out, v);
    }
    PutU32(out, uint32_t(graph.nodes.size()));
    for (const Node& node : graph.nodes)
    {
        PutU8(out, uint8_t(node.op));
        PutU8(out, node.mode);
        PutU16(out, node.sources[0]);
        PutU16(out, node.sources[1]);
        for (float v : node.params)
            PutF32(out, v);
        PutU32(out, node.imageInput);
        PutU8(out, uint8_t(node.bindings.size()));
        for (const ParamBinding& binding : node.bindings)
        {
            PutU8(out, binding.param);
            PutU8(out, binding.component);
            PutU32(out, binding.inputUID);
        }
    }
    PutU32(out, uint32_t(graph.outputs.size()));
    for (const OutputDef& output : graph.outputs)
    {
        PutU32(out, output.uid);
        PutU16(out, output.node);
        PutString(out, output.name);
    }
}

// Inputs come before nodes and nodes before outputs because each part is checked against the ones
// already read. On false the graph is left partly filled, so the caller has to discard it.
bool ReadGraph(ByteReader& in, Graph& graph)
{
    uint32_t count = 0;
    in.String(graph.name);
    // The count is checked before the resize, so corrupt bytes cannot ask for a huge allocation.
    // No inputs is valid; no nodes or no outputs is not.
    if (!in.U32(count) || count > kMaxInputs)
        return false;
    graph.inputs.resize(count);
    for (InputDef& input : graph.inputs)
    {
        in.U32(input.uid);
        in.String(input.name);
        in.U8(input.type);
        for (float& v : input.defaults)
            in.F32(v);
        if (!in.Ok() || !IsValidInputType(input.type))
            return false;
        for (float v : input.defaults)
            if (!std::isfinite(v))
                return false;
    }
    if (!in.U32(count) || count == 0 || count > kMaxNodes)
        return false;
    graph.nodes.resize(count);
    for (size_t i = 0; i < graph.nodes.size(); ++i)
    {
        Node& node = graph.nodes[i];
        uint8_t op = 0, bindings = 0;
        in.U8(op);
        in.U8(node.mode);
        in.U16(node.sources[0]);
        in.U16(node.sources[1]);
        for (float& v : node.params)
            in.F32(v);
        in.U32(node.imageInput);
        in.U8(bindings);
        // The operation must be in range before it indexes the tables below.
        if (!in.Ok() || op >= uint8_t(NodeOp::kCount) || bindings > kMaxBindings)
            return false;
        node.op = NodeOp(op);
        if (node.mode >= kModeCount[op])
            return false;
        // Node 0 has nothing before it, so it can only be an operation that takes no source.
        for (uint8_t s = 0; s < kSourceCount[op]; ++s)
            if (node.sources[s] >= i) // only earlier nodes: the graph cannot loop
                return false;
        for (float v : node.params)
            if (!std::isfinite(v))
                return false;
        if (node.op == NodeOp::kImage)
        {
            bool found = false;
            for (const InputDef& input : graph.inputs)
                found = found || (input.uid == node.imageInput && input.type == kInputImage);
            if (!found)
                return false;
        }
        node.bindings.resize(bindings);
        for (ParamBinding& binding : node.bindings)
        {
            in.U8(binding.param);
            in.U8(binding.component);
            in.U32(binding.inputUID);
            // kConstant reads four parameters, so 0..3 pass and 4 fails; kImage reads none, so it
            // can have no binding.
            if (!in.Ok() || binding.param >= kParamCount[op] || binding.component > 3)
                return false;
            bool found = false;
            // Bindings take numbers, so an image input with the right UID does not count.
            for (const InputDef& input : graph.inputs)
                found = found || (input.uid == binding.inputUID && input.type != kInputImage);
            if (!found)
                return false;
        }
    }
    if (!in.U32(count) || count == 0 || count > kMaxOutputs)
        return false;
    graph.outputs.resize(count);
    for (OutputDef& output : graph.outputs)
    {
        in.U32(output.uid);
        in.U16(output.node);
        in.String(output.name);
        if (!in.Ok() || output.node >= graph.nodes.size())
            return false;
    }
    return in.Ok();
}

std::vector<uint8_t> WritePackage(const Package& package)
{
    std::vector<uint8_t> out;
    PutU32(out, kPackageMagic);
    PutU32(out, kPackageVersion);
    PutU32(out, uint32_t(package.graphs.size()));
    for (const Graph& graph : package.graphs)
        WriteGraph(graph, out);
    return out;
}

bool ReadPackage(const void* data, size_t size, Package& package, std::string* error)
{
    package.graphs.clear();
    if (size > kMaxPackageBytes)
        return Fail(error, "package too large");
    // Null data gives a reader of size 0, which then fails on the magic.
    ByteReader in(data, size);
    uint32_t magic = 0, version = 0, count = 0;
    in.U32(magic);
    in.U32(version);
    in.U32(count);
    // A header cut short is reported the same way as a wrong magic.
    if (!in.Ok() || magic != kPackageMagic)
        return Fail(error, "not a package");
    if (version != kPackageVersion)
        return Fail(error, "unknown package version");
    if (count == 0 || count > kMaxGraphs)
        return Fail(error, "bad graph count");
    package.graphs.resize(count);
    for (Graph& graph : package.graphs)
        if (!ReadGraph(in, graph))
        {
            package.graphs.clear();
            return Fail(error, "malformed graph");
        }
    if (!in.AtEnd())
    {
        package.graphs.clear();
        return Fail(error, "bytes after the last graph");
    }
    return true;
}
} // namespace ProceduralKit
