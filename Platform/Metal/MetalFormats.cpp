#include "Platform/Metal/MetalHostSupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

// The host-memory layer's pixel formats, the check of a library's text and the class registry: what does not
// depend on the host objects.

// --- Pixel formats ---

namespace
{
bool IsPVRTC(MTLPixelFormat f)
{
    return f >= MTLPixelFormatPVRTC_RGB_2BPP && f <= MTLPixelFormatPVRTC_RGBA_4BPP_sRGB;
}
bool IsETCOrEAC(MTLPixelFormat f)
{
    return f >= MTLPixelFormatEAC_R11Unorm && f <= MTLPixelFormatETC2_RGB8A1_sRGB;
}

uint16_t ToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint32_t sign = (bits >> 16) & 0x8000u;
    int exponent = int((bits >> 23) & 0xFF) - 127 + 15;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (((bits >> 23) & 0xFF) == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0));
    if (exponent >= 31)
        return uint16_t(sign | 0x7C00u);
    if (exponent <= 0)
    {
        if (exponent < -10)
            return uint16_t(sign);
        mantissa |= 0x800000u;
        return uint16_t(sign | (mantissa >> (14 - exponent)));
    }
    return uint16_t(sign | (uint32_t(exponent) << 10) | (mantissa >> 13));
}

uint8_t Unorm8(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return uint8_t(std::lround(v * 255.0));
}
double LinearToSRGB(double v)
{
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
}

} // namespace

bool MetalEncodeClearColor(MTLPixelFormat f, const MTLClearColor& c, uint8_t out[16])
{
    const double r = c.red, g = c.green, b = c.blue, a = c.alpha;
    auto halves = [&](int n) {
        const float v[4] = {float(r), float(g), float(b), float(a)};
        for (int i = 0; i < n; ++i)
        {
            const uint16_t h = ToHalf(v[i]);
            std::memcpy(out + 2 * i, &h, 2);
        }
    };
    auto floats = [&](int n) {
        const float v[4] = {float(r), float(g), float(b), float(a)};
        std::memcpy(out, v, 4u * n);
    };
    switch (f)
    {
    case MTLPixelFormatA8Unorm: out[0] = Unorm8(a); return true;
    case MTLPixelFormatR8Unorm: out[0] = Unorm8(r); return true;
    case MTLPixelFormatR8Unorm_sRGB: out[0] = Unorm8(LinearToSRGB(r)); return true;
    case MTLPixelFormatRGBA8Unorm:
        out[0] = Unorm8(r), out[1] = Unorm8(g), out[2] = Unorm8(b), out[3] = Unorm8(a);
        return true;
    case MTLPixelFormatRGBA8Unorm_sRGB:
        out[0] = Unorm8(LinearToSRGB(r)), out[1] = Unorm8(LinearToSRGB(g)), out[2] = Unorm8(LinearToSRGB(b)),
        out[3] = Unorm8(a);
        return true;
    case MTLPixelFormatBGRA8Unorm:
        out[0] = Unorm8(b), out[1] = Unorm8(g), out[2] = Unorm8(r), out[3] = Unorm8(a);
        return true;
    case MTLPixelFormatBGRA8Unorm_sRGB:
        out[0] = Unorm8(LinearToSRGB(b)), out[1] = Unorm8(LinearToSRGB(g)), out[2] = Unorm8(LinearToSRGB(r)),
        out[3] = Unorm8(a);
        return true;
    case MTLPixelFormatR16Float: halves(1); return true;
    case MTLPixelFormatRG16Float: halves(2); return true;
    case MTLPixelFormatRGBA16Float: halves(4); return true;
    case MTLPixelFormatR32Float: floats(1); return true;
    case MTLPixelFormatRG32Float: floats(2); return true;
    case MTLPixelFormatRGBA32Float: floats(4); return true;
    case MTLPixelFormatB5G6R5Unorm:
    {
        const uint16_t v = uint16_t((std::lround(std::clamp(r, 0.0, 1.0) * 31) << 11) |
                                    (std::lround(std::clamp(g, 0.0, 1.0) * 63) << 5) | std::lround(std::clamp(b, 0.0, 1.0) * 31));
        std::memcpy(out, &v, 2);
        return true;
    }
    default: return false;
    }
}

// --- Pixel format sizes ---

uint32_t MTLPixelFormatBytesPerPixel(MTLPixelFormat f)
{
    switch (f)
    {
    case MTLPixelFormatA8Unorm:
    case MTLPixelFormatR8Unorm:
    case MTLPixelFormatR8Unorm_sRGB:
    case MTLPixelFormatStencil8: return 1;
    case MTLPixelFormatR16Unorm:
    case MTLPixelFormatR16Float:
    case MTLPixelFormatB5G6R5Unorm:
    case MTLPixelFormatA1BGR5Unorm:
    case MTLPixelFormatABGR4Unorm: return 2;
    case MTLPixelFormatR32Sint:
    case MTLPixelFormatR32Float:
    case MTLPixelFormatRG16Float:
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatRGBA8Unorm_sRGB:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatBGRA8Unorm_sRGB:
    case MTLPixelFormatRGB10A2Unorm:
    case MTLPixelFormatRG11B10Float:
    case MTLPixelFormatDepth32Float: return 4;
    case MTLPixelFormatRG32Sint:
    case MTLPixelFormatRG32Float:
    case MTLPixelFormatRGBA16Float: return 8;
    case MTLPixelFormatRGBA32Sint:
    case MTLPixelFormatRGBA32Float: return 16;
    default: return 0;
    }
}

bool MTLPixelFormatIsCompressed(MTLPixelFormat f)
{
    return IsPVRTC(f) || IsETCOrEAC(f);
}

size_t MTLPixelFormatImageBytes(MTLPixelFormat f, uint32_t width, uint32_t height)
{
    if (IsPVRTC(f))
    {
        // 2 bits a pixel in 8x4 blocks, 4 bits in 4x4 blocks; at least two blocks each way.
        const bool twoBpp = f == MTLPixelFormatPVRTC_RGB_2BPP || f == MTLPixelFormatPVRTC_RGB_2BPP_sRGB ||
                            f == MTLPixelFormatPVRTC_RGBA_2BPP || f == MTLPixelFormatPVRTC_RGBA_2BPP_sRGB;
        const size_t bw = std::max(2u, (width + (twoBpp ? 7 : 3)) / (twoBpp ? 8 : 4));
        const size_t bh = std::max(2u, (height + 3) / 4);
        return bw * bh * 8;
    }
    if (IsETCOrEAC(f))
    {
        const bool sixteen = f == MTLPixelFormatEAC_RG11Unorm || f == MTLPixelFormatEAC_RG11Snorm ||
                             f == MTLPixelFormatEAC_RGBA8 || f == MTLPixelFormatEAC_RGBA8_sRGB;
        return size_t((width + 3) / 4) * ((height + 3) / 4) * (sixteen ? 16 : 8);
    }
    return size_t(width) * height * MTLPixelFormatBytesPerPixel(f);
}

MTLRef<MTLTextureDescriptor> MTLTextureDescriptor::texture2DDescriptorWithPixelFormat(const NSClass* cls,
                                                                                      MTLPixelFormat format,
                                                                                      uint32_t width, uint32_t height,
                                                                                      bool mipmapped)
{
    MTLRef<MTLTextureDescriptor> d = MTLNew<MTLTextureDescriptor>(cls);
    if (!d)
        return nullptr;
    d->setPixelFormat(format), d->setWidth(width), d->setHeight(height);
    uint32_t levels = 1;
    while (mipmapped && (std::max(width, height) >> levels) > 0)
        ++levels;
    d->setMipmapLevelCount(levels);
    return d;
}

// --- Libraries ---

namespace
{
bool IsIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

} // namespace

std::string MetalCheckLibrarySource(const std::string& s, std::vector<std::pair<std::string, int>>& entries)
{
    std::vector<char> stack;
    int line = 1;
    for (size_t i = 0; i < s.size(); ++i)
    {
        const char c = s[i];
        if (c == '\n')
            ++line;
        else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*')
        {
            const size_t end = s.find("*/", i + 2);
            if (end == std::string::npos)
                return "program_source:" + std::to_string(line) + ": unterminated comment";
            line += int(std::count(s.begin() + long(i), s.begin() + long(end), '\n'));
            i = end + 1;
        }
        else if (c == '/' && i + 1 < s.size() && s[i + 1] == '/')
        {
            while (i < s.size() && s[i] != '\n')
                ++i;
            --i;
        }
        else if (c == '(' || c == '{' || c == '[')
            stack.push_back(c);
        else if (c == ')' || c == '}' || c == ']')
        {
            const char open = c == ')' ? '(' : c == '}' ? '{' : '[';
            if (stack.empty() || stack.back() != open)
                return "program_source:" + std::to_string(line) + ": unbalanced '" + std::string(1, c) + "'";
            stack.pop_back();
        }
        else if (stack.empty() && IsIdentChar(c) && (i == 0 || !IsIdentChar(s[i - 1])))
        {
            // At file scope: "vertex|fragment|kernel <type> <name>(".
            size_t end = i;
            while (end < s.size() && IsIdentChar(s[end]))
                ++end;
            const std::string word = s.substr(i, end - i);
            const int kind = word == "vertex" ? 1 : word == "fragment" ? 2 : word == "kernel" ? 3 : 0;
            if (kind)
            {
                size_t p = end;
                auto skipSpace = [&] {
                    while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p])))
                        ++p;
                };
                auto ident = [&] {
                    skipSpace();
                    const size_t start = p;
                    while (p < s.size() && (IsIdentChar(s[p]) || s[p] == ':'))
                        ++p;
                    return s.substr(start, p - start);
                };
                ident();
                const std::string name = ident();
                skipSpace();
                if (!name.empty() && p < s.size() && s[p] == '(')
                    entries.emplace_back(name, kind);
            }
            i = end - 1;
        }
    }
    if (!stack.empty())
        return "program_source:" + std::to_string(line) + ": expected '" +
               std::string(1, stack.back() == '(' ? ')' : stack.back() == '{' ? '}' : ']') + "'";
    if (entries.empty())
        return "program_source: no vertex, fragment or kernel function";
    return {};
}

namespace
{
// --- The class registry ---

template <class T>
class DescriptorClass final : public NSClass
{
public:
    explicit DescriptorClass(const char* name) : m_Name(name) {}
    const char* name() const override { return m_Name; }
    MTLRef<NSObject> newObject() const override { return std::make_shared<T>(); }

private:
    const char* m_Name;
};

class FrameworkBundle final : public NSBundle
{
public:
    const NSClass* classNamed(const char* name) const override
    {
        static const DescriptorClass<MTLDepthStencilDescriptor> c0("MTLDepthStencilDescriptor");
        static const DescriptorClass<MTLStencilDescriptor> c1("MTLStencilDescriptor");
        static const DescriptorClass<MTLRenderPipelineDescriptor> c2("MTLRenderPipelineDescriptor");
        static const DescriptorClass<MTLRenderPipelineColorAttachmentDescriptor> c3(
            "MTLRenderPipelineColorAttachmentDescriptor");
        static const DescriptorClass<MTLRenderPassDescriptor> c4("MTLRenderPassDescriptor");
        static const DescriptorClass<MTLRenderPassAttachmentDescriptor> c5("MTLRenderPassAttachmentDescriptor");
        static const DescriptorClass<MTLRenderPassColorAttachmentDescriptor> c6("MTLRenderPassColorAttachmentDescriptor");
        static const DescriptorClass<MTLRenderPassDepthAttachmentDescriptor> c7("MTLRenderPassDepthAttachmentDescriptor");
        static const DescriptorClass<MTLRenderPassStencilAttachmentDescriptor> c8(
            "MTLRenderPassStencilAttachmentDescriptor");
        static const DescriptorClass<MTLSamplerDescriptor> c9("MTLSamplerDescriptor");
        static const DescriptorClass<MTLVertexDescriptor> c10("MTLVertexDescriptor");
        static const DescriptorClass<MTLVertexAttributeDescriptor> c11("MTLVertexAttributeDescriptor");
        static const DescriptorClass<MTLVertexBufferLayoutDescriptor> c12("MTLVertexBufferLayoutDescriptor");
        static const DescriptorClass<MTLTextureDescriptor> c13("MTLTextureDescriptor");
        static const NSClass* const kClasses[] = {&c0, &c1, &c2, &c3, &c4, &c5, &c6, &c7, &c8, &c9, &c10, &c11, &c12, &c13};
        if (!name)
            return nullptr;
        for (const NSClass* cls : kClasses)
            if (std::strcmp(cls->name(), name) == 0)
                return cls;
        return nullptr;
    }
};
} // namespace

const NSBundle& MTLFrameworkBundle()
{
    static const FrameworkBundle bundle;
    return bundle;
}
