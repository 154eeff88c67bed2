#pragma once

#include <map>
#include <vector>

#include "Foundation/Memory/StlAllocator.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/FastPropertyName.h"

class Texture;
namespace Prismol
{
class PropertySheet;
}

// A saved texture property: scale, offset and the texture.
struct ZanthTexEnv
{
    Vector2f m_Scale = Vector2f(1.0f, 1.0f);
    Vector2f m_Offset = Vector2f(0.0f, 0.0f);
    PPtr<Texture> m_Texture;

    static const char* GetTypeString() { return "ZanthTexEnv"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TRANSFER(m_Texture);
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
};

struct FastPropertyNameLess
{
    bool operator()(const FastPropertyName& a, const FastPropertyName& b) const { return a.index < b.index; }
};

// The property values a material's author chose, keyed by property id in memory and by name in files.
struct ZanthPropertySheet
{
    template<class V>
    using SavedMap = std::map<FastPropertyName, V, FastPropertyNameLess,
                              StlAllocator<std::pair<const FastPropertyName, V>, kMemShader>>;
    typedef SavedMap<ZanthTexEnv> TexEnvMap;
    typedef SavedMap<float> FloatMap;
    typedef SavedMap<ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    // Adds every float, colour and texture default of the shader's sheet the record lacks; true when any.
    // The "_ST" and "_TexelSize" vectors of texture entries are not colours.
    bool AddNewShaderProperties(const Prismol::PropertySheet& defaults);
    // Writes the saved values of the properties the sheet has into it, colours converted to linear for
    // colour properties of a linear project.
    void AssignToPropertySheet(Prismol::PropertySheet& sheet) const;
    // Adds the other record's entries whose ids this one lacks.
    void AddMissingFrom(const ZanthPropertySheet& other);

    // The entry of an id, inserted with its default (scale 1, offset 0; 0; zero colour) when absent.
    ZanthTexEnv& GetTexEnv(int id);
    float& GetFloat(int id);
    ColorRGBAf& GetColor(int id);

    // The entries in name order, as files list them.
    std::vector<std::pair<FastPropertyName, ZanthTexEnv>> SortTexEnvsByName() const;
    std::vector<std::pair<FastPropertyName, float>> SortFloatsByName() const;
    std::vector<std::pair<FastPropertyName, ColorRGBAf>> SortColorsByName() const;

    static const char* GetTypeString() { return "ZanthPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

namespace SavedPropertiesDetail
{
struct ByName
{
    bool operator()(const FastPropertyName& a, const FastPropertyName& b) const;
};
template<class V>
using ByNameMap = std::map<FastPropertyName, V, ByName>;

// Written as a map in name order; read back keyed by id, the first of two entries with one name kept.
template<class TransferFunction, class Map>
void TransferSavedMap(TransferFunction& transfer, Map& map, const char* name)
{
    typedef typename Map::mapped_type Value;
    if constexpr (TransferFunction::kIsRemapping)
    {
        for (auto& entry : map)
            transfer.Transfer(entry.second, "second");
        return;
    }
    else
    {
        ByNameMap<Value> byName;
        if constexpr (TransferFunction::kIsWriting)
            for (const auto& entry : map)
                byName.insert(entry);
        transfer.Transfer(byName, name);
        if constexpr (TransferFunction::kIsReading)
        {
            map.clear();
            for (const auto& entry : byName)
                map.insert(entry);
        }
    }
}
} // namespace SavedPropertiesDetail

template<class TransferFunction>
void ZanthPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    SavedPropertiesDetail::TransferSavedMap(transfer, m_TexEnvs, "m_TexEnvs");
    SavedPropertiesDetail::TransferSavedMap(transfer, m_Floats, "m_Floats");
    SavedPropertiesDetail::TransferSavedMap(transfer, m_Colors, "m_Colors");
}
