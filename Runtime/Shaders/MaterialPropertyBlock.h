#pragma once

#include <cstdint>

#include "Foundation/Utilities/DynamicArray.h"

// Property values a renderer draws with on top of its materials: a flat pair of arrays, property records
// and 32-bit value words, that the device copies for the next draw.
class MaterialPropertyBlock
{
public:
    struct Property
    {
        int32_t nameIndex;       // property id
        uint8_t rows;            // 1 floats, vectors, textures; 4 matrices
        uint8_t cols;            // 1 float or texture; 4 vector, colour, matrix
        uint8_t texDim;          // texture dimension for a texture property, else 0
        uint8_t unused;
        int32_t arraySize;       // 1
        int32_t offset;          // first value word
    };
    static_assert(sizeof(Property) == 16, "property records are copied byte for byte");

    MaterialPropertyBlock() = default;
    // A block over records and words it does not own (a received command); the first append copies them.
    MaterialPropertyBlock(Property* properties, size_t propertyCount, uint32_t* values, size_t valueCount);

    // Appends a record and rows x cols x arraySize words; an id already present is added once more.
    void AddProperty(int id, const float* data, uint8_t rows, uint8_t cols, int arraySize);
    void AddPropertyFloat(int id, float value);
    void AddPropertyVector(int id, const float value[4]);
    // Red, green and blue are converted to linear in a linear project (the block knows no shader, so every
    // colour is converted).
    void AddPropertyColor(int id, const float color[4]);
    void AddPropertyMatrix(int id, const float matrix[16]);
    void AddPropertyTexture(int id, int textureDimension, int textureID);

    // Overwrite the first record of the id in place, or append when there is none; a record of another
    // shape is left alone with an error.
    void ReplacePropertyTexture(int id, int textureDimension, int textureID);
    void ReplacePropertyVector(int id, const float value[4]);
    void ReplacePropertyFloat(int id, float value);
    // A missing record becomes 1 x cols with zeros around the component.
    void ReplacePropertyComponent(int id, uint32_t word, int cols, int component);
    // Converted to linear in a linear project unless it is alpha (component 3).
    void ReplacePropertyColorComponent(int id, float value, int cols, int component);

    // The words of the first record with that id and shape (array size not compared), or null.
    const float* FindProperty(int id, int rows, int cols) const;
    const float* FindFloat(int id) const { return FindProperty(id, 1, 1); }
    const float* FindVector(int id) const { return FindProperty(id, 1, 4); }
    // The vector as an sRGB colour (converted back in a linear project); false when absent.
    bool GetColor(int id, float outColor[4]) const;

    const DynamicArray<Property>& GetProperties() const { return m_Properties; }
    const DynamicArray<uint32_t>& GetValues() const { return m_Values; }
    DynamicArray<Property>& GetProperties() { return m_Properties; }
    DynamicArray<uint32_t>& GetValues() { return m_Values; }
    // Empties both arrays (keeps their storage).
    void Clear()
    {
        m_Properties.clear();
        m_Values.clear();
    }

private:
    Property* FindRecord(int id);
    uint32_t* AppendWords(int id, uint8_t rows, uint8_t cols, uint8_t texDim, int arraySize);
    // The record to overwrite with this shape; null after appending a fresh one (then appended is set) or on
    // a shape mismatch.
    Property* RecordToReplace(int id, uint8_t cols, bool& mismatch);

    DynamicArray<Property> m_Properties;
    DynamicArray<uint32_t> m_Values;
};
