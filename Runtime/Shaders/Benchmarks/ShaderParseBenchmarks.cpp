// Parse throughput of the shader front end on the full-feature fixture, beside reading the same bytes
// from a file with read() for scale.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Shaders/ParserShader.h"
#include "Runtime/Shaders/ShaderParseDriver.h"
#include "Runtime/Shaders/ShaderParseErrors.h"

namespace
{
// Loads the file on the first call and keeps the text for the rest of the run, so later calls do
// no file access.
const std::string& Fixture()
{
    static const std::string text = [] {
        std::ifstream file(std::string(ZANTH_SHADERS_DATA_DIR) + "/FullFeature.shader", std::ios::binary);
        std::stringstream stream;
        stream << file.rdbuf();
        return stream.str();
    }();
    return text;
}

// The fixture with its program pass repeated, so one text is about `copies` times the fixture's size.
std::string RepeatedFixture(int copies)
{
    const std::string& text = Fixture();
    // Both markers must occur in the fixture with this exact indentation and in this order, since
    // the positions go straight into substr.
    size_t passStart = text.find("        Pass {\n            Name \"program\"");
    size_t passEnd = text.find("        GrabPass");
    std::string pass = text.substr(passStart, passEnd - passStart);
    std::string body;
    // Adds whole passes while they stay below the limit. A 1000-byte fixture with a 300-byte pass
    // and 16 copies takes 53 of them, 15900 bytes. The pass must not be empty, or the loop would
    // not end.
    while (body.size() + pass.size() < text.size() * size_t(copies))
        body += pass;
    return text.substr(0, passStart) + body + text.substr(passStart);
}

void BM_ParseShaderText(benchmark::State& state)
{
    // Built before the loop so that its cost stays out of the timing; the loop covers parsing and
    // destroying the tree.
    std::string text = RepeatedFixture(int(state.range(0)));
    for (auto _ : state)
    {
        ShaderParseErrors errors;
        ParserShader* shader = ParseShaderTextToTree(text.data(), text.size(), kShaderRendererGLES20, errors);
        if (shader == nullptr)
        {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("fixture did not parse");
            break;
        }
        DestroyParserShader(shader);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseShaderText)->Arg(1)->Arg(16);

void BM_ReadShaderFile(benchmark::State& state)
{
    std::string text = RepeatedFixture(int(state.range(0)));
    const char* folder = std::getenv("TMPDIR");
    std::string path = std::string(folder != nullptr && folder[0] != '\0' ? folder : "/tmp") + "/zanth_shader_benchXXXXXX";
    // mkstemp replaces the six X characters in place, so it needs the string's writable buffer.
    int fd = mkstemp(path.data());
    // A short write counts as failure too, since the loop below expects the full length.
    const bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0)
        close(fd);
    if (!written)
    {
        if (fd >= 0)
            unlink(path.c_str());
        state.SkipWithError("cannot write the temporary file");
        return;
    }
    std::vector<char> buffer(text.size());
    for (auto _ : state)
    {
        int in = open(path.c_str(), O_RDONLY);
        size_t done = 0;
        // read may return fewer bytes than asked for, so it is repeated until the buffer is full,
        // the file ends or an error occurs.
        while (done < buffer.size())
        {
            ssize_t n = read(in, buffer.data() + done, buffer.size() - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
        close(in);
        benchmark::DoNotOptimize(buffer.data());
    }
    unlink(path.c_str());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ReadShaderFile)->Arg(1)->Arg(16);
}
