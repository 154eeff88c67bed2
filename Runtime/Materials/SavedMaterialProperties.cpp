/*
 * Keeps a material's saved textures, floats and colours in three maps keyed by property name, and
 * moves values between them and a shader's property sheet. AddNewShaderProperties fills gaps from
 * the defaults without replacing saved values, and AssignToPropertySheet writes the saved values
 * back. Assigning walks the sheet's own entries, so the sheet must already hold the shader's
 * properties. Colours are stored unconverted; any change to linear space happens on the way to the
 * sheet.
 */
#include "Runtime/Materials/SavedMaterialProperties.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Shaders/ColorSpaceConversion.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "Runtime/Textures/Texture.h"

using Prismol::PropertySheet;

// Compares the text behind the ids byte by byte, so the order does not depend on the id numbers,
// and upper case sorts before lower case.
bool SavedPropertiesDetail::ByName::operator()(const FastPropertyName& a, const FastPropertyName& b) const
{
    return std::strcmp(FastPropertyName::GetName(a.index), FastPropertyName::GetName(b.index)) < 0;
}

namespace
{
FastPropertyName Name(int id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// True when the vector is the "_ST" or "_TexelSize" value of one of the sheet's textures.
bool IsTextureVector(const PropertySheet& sheet, const Vector4f& value)
{
    // The test compares addresses, not contents: the value must be the element inside this sheet's
    // own vector map, since a copy would never match.
    for (const PropertySheet::TexEnvs::value_type& entry : sheet.GetTexEnvsMap())
        if (entry.second.scaleOffset == &value.x || entry.second.texelSize == &value.x)
            return true;
    return false;
}

template<class Map>
auto SortByName(const Map& map)
{
    // The pairs are copied out with a non-const key, because a map's own entries have const keys
    // and could not be reordered by the sort.
    std::vector<std::pair<FastPropertyName, typename Map::mapped_type>> list(map.begin(), map.end());
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        return SavedPropertiesDetail::ByName()(a.first, b.first);
    });
    return list;
}
} // namespace

// Returns true when at least one entry was added; a second call with the same defaults returns
// false.
bool ZanthPropertySheet::AddNewShaderProperties(const PropertySheet& defaults)
{
    bool added = false;
    // insert leaves an existing key alone, so a saved value wins over the default.
    for (const PropertySheet::Floats::value_type& entry : defaults.GetFloatsMap())
        added |= m_Floats.insert(std::make_pair(Name(entry.first), entry.second)).second;
    for (const PropertySheet::Vectors::value_type& entry : defaults.GetVectorsMap())
    {
        // Scale, offset and texel size vectors are skipped; scale and offset are saved with their
        // texture below.
        if (IsTextureVector(defaults, entry.second))
            continue;
        const Vector4f& v = entry.second;
        added |= m_Colors.insert(std::make_pair(Name(entry.first), ColorRGBAf(v.x, v.y, v.z, v.w))).second;
    }
    for (const PropertySheet::TexEnvs::value_type& entry : defaults.GetTexEnvsMap())
    {
        if (m_TexEnvs.count(Name(entry.first)))
            continue;
        // Only scale and offset are taken from the defaults; the texture reference stays as
        // constructed, and without a texEnv so do the other two.
        ZanthTexEnv saved;
        if (const TexEnv* texEnv = entry.second.texEnv)
        {
            saved.m_Scale = Vector2f(texEnv->m_Scale[0], texEnv->m_Scale[1]);
            saved.m_Offset = Vector2f(texEnv->m_Offset[0], texEnv->m_Offset[1]);
        }
        m_TexEnvs.insert(std::make_pair(Name(entry.first), saved));
        added = true;
    }
    return added;
}

void ZanthPropertySheet::AssignToPropertySheet(PropertySheet& sheet) const
{
    // Only properties the shader declares are touched; other saved values stay in the record unused.
    for (const PropertySheet::Floats::value_type& entry : sheet.GetFloatsMap())
    {
        FloatMap::const_iterator saved = m_Floats.find(Name(entry.first));
        if (saved != m_Floats.end())
            sheet.SetFloat(entry.first, saved->second);
    }
    const bool linear = IsActiveColorSpaceLinear();
    // New values are collected first and set after the walk, so SetVector does not run while the
    // sheet's vector map is being iterated. The textures below follow the same pattern.
    std::vector<std::pair<int, Vector4f>> vectors;
    for (const PropertySheet::Vectors::value_type& entry : sheet.GetVectorsMap())
    {
        ColorMap::const_iterator saved = m_Colors.find(Name(entry.first));
        if (saved == m_Colors.end())
            continue;
        ColorRGBAf c = saved->second;
        // Plain vectors share the colour map but are passed on unchanged. The conversion works on
        // a copy, so assigning repeatedly never converts a saved colour twice.
        if (linear && sheet.IsColorProperty(entry.first))
            c = GammaToLinearColor(c);
        vectors.push_back(std::make_pair(entry.first, Vector4f(c.r, c.g, c.b, c.a)));
    }
    for (const std::pair<int, Vector4f>& v : vectors)
        sheet.SetVector(v.first, v.second);
    std::vector<int> textures;
    for (const PropertySheet::TexEnvs::value_type& entry : sheet.GetTexEnvsMap())
        if (m_TexEnvs.count(Name(entry.first)))
            textures.push_back(entry.first);
    for (int id : textures)
    {
        // The find cannot miss: only ids present in m_TexEnvs were collected, and this const
        // method does not change that map.
        const ZanthTexEnv& saved = m_TexEnvs.find(Name(id))->second;
        Texture* texture = saved.m_Texture;
        sheet.SetTextureWithScaleOffset(id, texture, saved.m_Scale.x, saved.m_Scale.y, saved.m_Offset.x,
                                        saved.m_Offset.y);
    }
}

// Entries already here win: a float saved as 0.5 stays 0.5 when the other record holds 0.8.
void ZanthPropertySheet::AddMissingFrom(const ZanthPropertySheet& other)
{
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

// A missing entry is created with default values, so even a plain look-up adds to the record.
ZanthTexEnv& ZanthPropertySheet::GetTexEnv(int id)
{
    return m_TexEnvs[Name(id)];
}

float& ZanthPropertySheet::GetFloat(int id)
{
    // Returns the existing value, or a new entry of 0. Such an entry counts as saved:
    // AddNewShaderProperties will no longer take the shader's default for it, and assigning writes
    // the 0 to a sheet that has the property.
    return m_Floats.insert(std::make_pair(Name(id), 0.0f)).first->second;
}

ColorRGBAf& ZanthPropertySheet::GetColor(int id)
{
    // A missing colour starts as (0, 0, 0, 0), alpha included, and then counts as saved in the
    // same way.
    return m_Colors.insert(std::make_pair(Name(id), ColorRGBAf(0, 0, 0, 0))).first->second;
}

// The result is a sorted copy, so changing it does not affect the record.
std::vector<std::pair<FastPropertyName, ZanthTexEnv>> ZanthPropertySheet::SortTexEnvsByName() const
{
    return SortByName(m_TexEnvs);
}

std::vector<std::pair<FastPropertyName, float>> ZanthPropertySheet::SortFloatsByName() const
{
    return SortByName(m_Floats);
}

std::vector<std::pair<FastPropertyName, ColorRGBAf>> ZanthPropertySheet::SortColorsByName() const
{
    return SortByName(m_Colors);
}
