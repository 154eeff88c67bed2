#include "Game/Corlith/Content/ScreenContent.h"

#include "Game/Corlith/Content/Content.h"
#include "Game/GlyphKit/GlyphText.h"
#include "Game/GlyphKit/TextContainer.h"
#include "ScriptApi/EngineObjects.h"
#include "ScriptApi/RenderingApi.h"

namespace Corlith
{
namespace Content
{
namespace ZE = ZanthEngine;

ZE::GameObject* BuildTextLabelPrefab()
{
    // The label's text comes composed in lines, padded with line breaks to sit in the middle of its
    // maxLines: the lines hang from the label's place, centred on it, unwrapped and unbounded. The
    // font and its material are set by the label code; the renderer draws the text's mesh.
    ZE::GameObject* root = NewPrefabRoot("TextLabel");
    root->AddComponent<ZE::MeshFilter>();
    root->AddComponent<ZE::MeshRenderer>();
    root->AddComponent<GlyphKit::TextContainer>();
    auto* text = root->AddComponent<GlyphKit::GlyphText>();
    text->m_textAlignment = int32_t(GlyphKit::TextAlignmentOptions::Top);
    text->m_enableWordWrapping = false;
    // dark ink, read on the speech bubble and over the maze's floor
    text->m_fontColor = ZE::Color(0.2f, 0.16f, 0.12f, 1);
    text->m_fontColor32 = ZE::Color32(51, 41, 31, 255);
    return root;
}
} // namespace Content
} // namespace Corlith
