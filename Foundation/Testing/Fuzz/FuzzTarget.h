#pragma once

// The three functions a fuzz target defines (one source per target, in Runtime/<Module>/Fuzz/). The same
// source builds into a libFuzzer binary (scripts/fuzz) and into a replay program that the ordinary tests
// run over the target's seeds and over the inputs that once broke it (see cmake/ZanthFuzz.cmake).
//
//   void ZanthFuzzInitialize() { ...start the engine parts the reader needs, once... }
//   void ZanthFuzzSeeds(FuzzSeeds& seeds) { ...seeds.Add("name", bytes, size) with the engine's writers... }
//   int ZanthFuzzOneInput(const uint8_t* data, size_t size) { ...hand data to the reader; return 0... }
//
// An input must never crash, hang, leak or allocate without bound; a clear logged error is fine (the
// drivers keep the console quiet).

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class FuzzSeeds
{
public:
    struct Seed
    {
        std::string name;
        std::vector<uint8_t> bytes;
    };

    void Add(std::string_view name, const void* data, size_t size);
    void Add(std::string_view name, std::string_view text) { Add(name, text.data(), text.size()); }
    const std::vector<Seed>& All() const { return m_Seeds; }

private:
    std::vector<Seed> m_Seeds;
};

// Takes fixed-size values off the front of an input (zeros once it runs out); the rest is the payload.
class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_Data(data), m_Size(data ? size : 0) {}
    template<class T>
    T Take()
    {
        T value{};
        const size_t n = m_Size < sizeof(T) ? m_Size : sizeof(T);
        if (n > 0)
            std::memcpy(&value, m_Data, n);
        m_Data += n;
        m_Size -= n;
        return value;
    }
    const uint8_t* Rest() const { return m_Data; }
    size_t RestSize() const { return m_Size; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

// Builds seeds in the layout FuzzInput takes apart.
class FuzzInputWriter
{
public:
    template<class T>
    FuzzInputWriter& Put(T value)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + sizeof(T));
        return *this;
    }
    FuzzInputWriter& Append(const void* data, size_t size)
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(data);
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + size);
        return *this;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }

private:
    std::vector<uint8_t> m_Bytes;
};

void ZanthFuzzInitialize();
void ZanthFuzzSeeds(FuzzSeeds& seeds);
int ZanthFuzzOneInput(const uint8_t* data, size_t size);

// Shared by both drivers: the seeds written as files into folder (created); false when one cannot be.
bool WriteFuzzSeeds(const FuzzSeeds& seeds, const std::string& folder);
// Keeps the engine's console and log output quiet while inputs run (errors are expected).
void QuietFuzzLogging();
