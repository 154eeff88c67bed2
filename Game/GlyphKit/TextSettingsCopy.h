/*
 * Copies font, spacing, wrapping, overflow, mapping and visibility settings from a component into
 * a GlyphTextCore, in that direction only. Being a template, it needs no common base class: a
 * component fits if it has members with these names and suitable types. A setting added to both
 * sides must be added here too, or the core keeps the value it had.
 */
#pragma once

// The settings the world and the canvas text components both keep as fields, handed to the shared
// layout core before a generation; each component adds its own after.

#include "Game/GlyphKit/GlyphTextCore.h"

namespace GlyphKit
{
template<class Component>
void CopyCommonTextSettings(const Component& text, GlyphTextCore& core)
{
    core.m_fontAsset = text.m_fontAsset;
    core.m_fontSize = text.m_fontSize;
    core.m_fontSizeMin = text.m_fontSizeMin;
    core.m_fontSizeMax = text.m_fontSizeMax;
    core.m_fontStyle = text.m_fontStyle;
    core.m_fontColor = text.m_fontColor;
    core.m_enableVertexGradient = text.m_enableVertexGradient;
    core.m_fontColorGradient = text.m_fontColorGradient;
    core.m_characterSpacing = text.m_characterSpacing;
    core.m_lineSpacing = text.m_lineSpacing;
    core.m_paragraphSpacing = text.m_paragraphSpacing;
    // The explicit cast lets a component hold a plain integer, as a scoped enum accepts no
    // implicit conversion. The number must match the enumerator order; the same goes for the
    // overflow and mapping modes below.
    core.m_textAlignment = TextAlignmentOptions(text.m_textAlignment);
    core.m_enableKerning = text.m_enableKerning;
    core.m_enableWordWrapping = text.m_enableWordWrapping;
    core.m_enableAutoSizing = text.m_enableAutoSizing;
    core.m_isRichText = text.m_isRichText;
    core.m_isOrthographic = text.m_isOrthographic;
    core.m_overflowMode = TextOverflowModes(text.m_overflowMode);
    core.m_overrideHtmlColors = text.m_overrideHtmlColors;
    core.m_enableExtraPadding = text.m_enableExtraPadding;
    core.m_horizontalMapping = TextureMappingOptions(text.m_horizontalMapping);
    core.m_verticalMapping = TextureMappingOptions(text.m_verticalMapping);
    core.m_maxVisibleCharacters = text.m_maxVisibleCharacters;
    core.m_maxVisibleLines = text.m_maxVisibleLines;
    core.m_pageToDisplay = text.m_pageToDisplay;
}
} // namespace GlyphKit
