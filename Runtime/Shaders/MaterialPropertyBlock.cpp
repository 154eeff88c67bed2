/*
 * Stores property overrides as fixed-size records that point by offset into one shared array of
 * 32-bit words. The Add calls all end in AppendWords, which writes the record and makes room for
 * its words, while the Replace calls first look for a record through RecordToReplace and append
 * only when the id is absent. Floats and texture ids share the word array as raw bits. Colours are
 * converted on the way in and back again in GetColor, so what is stored follows the active colour
 * space.
 */
#include "Runtime/Shaders/MaterialPropertyBlock.h"

#include <cstring>

#include "Foundation/Logging/LogAssert.h"
#include "Runtime/Shaders/ColorSpaceConversion.h"

MaterialPropertyBlock::MaterialPropertyBlock(Property* properties, size_t propertyCount, uint32_t* values,
                                             size_t valueCount)
{
    // Both arrays are only pointed at the caller's memory here, so that memory has to outlive the
    // block for as long as they still refer to it.
    m_Properties.assign_external(properties, properties + propertyCount);
    m_Values.assign_external(values, values + valueCount);
}

uint32_t* MaterialPropertyBlock::AppendWords(int id, uint8_t rows, uint8_t cols, uint8_t texDim, int arraySize)
{
    Property property;
    property.nameIndex = id;
    property.rows = rows;
    property.cols = cols;
    property.texDim = texDim;
    property.unused = 0;
    property.arraySize = arraySize;
    // The offset is the word count before growth. After a single float, a 4 x 4 matrix gets offset
    // 1 and the array grows from 1 to 17 words.
    property.offset = int32_t(m_Values.size());
    m_Properties.push_back(property);
    const size_t count = size_t(rows) * cols * size_t(arraySize);
    const size_t offset = m_Values.size();
    m_Values.reserve(offset + count);
    m_Values.resize_uninitialized(offset + count);
    // The new words are uninitialised, so the caller must fill all of them. The pointer holds only
    // until the array next grows.
    return &m_Values[offset];
}

void MaterialPropertyBlock::AddProperty(int id, const float* data, uint8_t rows, uint8_t cols, int arraySize)
{
    uint32_t* words = AppendWords(id, rows, cols, 0, arraySize);
    std::memcpy(words, data, sizeof(float) * rows * cols * size_t(arraySize));
}

void MaterialPropertyBlock::AddPropertyFloat(int id, float value)
{
    AddProperty(id, &value, 1, 1, 1);
}

void MaterialPropertyBlock::AddPropertyVector(int id, const float value[4])
{
    AddProperty(id, value, 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyColor(int id, const float color[4])
{
    float value[4] = {color[0], color[1], color[2], color[3]};
    if (IsActiveColorSpaceLinear())
        for (int i = 0; i < 3; ++i)
            value[i] = GammaToLinearSpace(value[i]);
    AddProperty(id, value, 1, 4, 1);
}

void MaterialPropertyBlock::AddPropertyMatrix(int id, const float matrix[16])
{
    AddProperty(id, matrix, 4, 4, 1);
}

void MaterialPropertyBlock::AddPropertyTexture(int id, int textureDimension, int textureID)
{
    *AppendWords(id, 1, 1, uint8_t(textureDimension), 1) = uint32_t(textureID);
}

MaterialPropertyBlock::Property* MaterialPropertyBlock::FindRecord(int id)
{
    // Stops at the first record of the id, so later duplicates made by the Add calls are never the
    // ones replaced.
    for (Property& property : m_Properties)
        if (property.nameIndex == id)
            return &property;
    return nullptr;
}

MaterialPropertyBlock::Property* MaterialPropertyBlock::RecordToReplace(int id, uint8_t cols, bool& mismatch)
{
    // Set on every path, which lets callers pass it uninitialised. Null with mismatch false means
    // the id is absent and may be appended; null with mismatch true means a record of another
    // shape exists, and appending would create a duplicate.
    mismatch = false;
    Property* property = FindRecord(id);
    if (property == nullptr)
        return nullptr;
    if (property->rows != 1 || property->cols != cols || property->arraySize != 1)
    {
        ZANTH_LOG_ERROR("The material property is different from already stored property.");
        mismatch = true;
        return nullptr;
    }
    return property;
}

void MaterialPropertyBlock::ReplacePropertyTexture(int id, int textureDimension, int textureID)
{
    bool mismatch;
    if (Property* property = RecordToReplace(id, 1, mismatch))
    {
        // The shape test does not compare the dimension, so it is rewritten together with the
        // texture id.
        property->texDim = uint8_t(textureDimension);
        m_Values[size_t(property->offset)] = uint32_t(textureID);
    }
    else if (!mismatch)
        AddPropertyTexture(id, textureDimension, textureID);
}

void MaterialPropertyBlock::ReplacePropertyVector(int id, const float value[4])
{
    bool mismatch;
    if (Property* property = RecordToReplace(id, 4, mismatch))
        std::memcpy(&m_Values[size_t(property->offset)], value, sizeof(float) * 4);
    else if (!mismatch)
        AddPropertyVector(id, value);
}

void MaterialPropertyBlock::ReplacePropertyFloat(int id, float value)
{
    bool mismatch;
    if (Property* property = RecordToReplace(id, 1, mismatch))
        std::memcpy(&m_Values[size_t(property->offset)], &value, sizeof(float));
    else if (!mismatch)
        AddPropertyFloat(id, value);
}

void MaterialPropertyBlock::ReplacePropertyComponent(int id, uint32_t word, int cols, int component)
{
    // Checked before cols is narrowed to a byte and before component is used as an index: 4
    // columns accept components 0 to 3.
    if (cols < 1 || cols > 4 || component < 0 || component >= cols)
    {
        ZANTH_LOG_ERROR("Material property component %d of %d columns is out of range.", component, cols);
        return;
    }
    bool mismatch;
    // Only the one word changes in an existing record: offset 5 and component 2 write word 7.
    if (Property* property = RecordToReplace(id, uint8_t(cols), mismatch))
        m_Values[size_t(property->offset + component)] = word;
    else if (!mismatch)
    {
        // AppendWords leaves its words uninitialised, hence the zero fill first. Component 2 of 4
        // gives 0, 0, word, 0.
        uint32_t* words = AppendWords(id, 1, uint8_t(cols), 0, 1);
        for (int i = 0; i < cols; ++i)
            words[i] = 0;
        words[component] = word;
    }
}

void MaterialPropertyBlock::ReplacePropertyColorComponent(int id, float value, int cols, int component)
{
    // Alpha is coverage, not a colour channel: only red, green and blue are converted.
    if (component != 3 && IsActiveColorSpaceLinear())
        value = GammaToLinearSpace(value);
    uint32_t word;
    std::memcpy(&word, &value, sizeof(word));
    ReplacePropertyComponent(id, word, cols, component);
}

const float* MaterialPropertyBlock::FindProperty(int id, int rows, int cols) const
{
    // Goes on past a record of the right id but another shape, unlike FindRecord. The result
    // points into the value array, so appending to the block can invalidate it.
    for (const Property& property : m_Properties)
        if (property.nameIndex == id && property.rows == rows && property.cols == cols)
            return reinterpret_cast<const float*>(&m_Values[size_t(property.offset)]);
    return nullptr;
}

bool MaterialPropertyBlock::GetColor(int id, float outColor[4]) const
{
    const float* value = FindVector(id);
    if (value == nullptr)
        return false;
    for (int i = 0; i < 4; ++i)
        outColor[i] = value[i];
    // Undoes the conversion of AddPropertyColor and leaves alpha as stored. Records do not say
    // whether they were added as a colour, so a plain vector is converted here too.
    if (IsActiveColorSpaceLinear())
        for (int i = 0; i < 3; ++i)
            outColor[i] = LinearToGammaSpace(outColor[i]);
    return true;
}
