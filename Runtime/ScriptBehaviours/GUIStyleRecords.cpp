/*
 * Moves GUI style values between their native records and the binary script data, and remaps the
 * object references they hold. Reading and writing go through the same two templates, so the field
 * order is written down once and both directions agree on it. Only the style's name is handled
 * apart, before the shared body. The remap does not use the templates and visits the references by
 * itself.
 */
#include "Runtime/ScriptBehaviours/GUIStyleRecords.h"

#include "Runtime/ObjectModel/PPtr.h"
#include "Runtime/ScriptBehaviours/ScriptTransferCommands.h"
#include "Runtime/Serialize/ObjectTransfer.h"

namespace
{
// The order left, right, top, bottom is part of the stored format. Swapping two lines would still
// compile but would exchange the values of existing data.
template<class TransferFunction>
void TransferOffset(RectOffset& offset, TransferFunction& transfer)
{
    transfer.Transfer(offset.left, "m_Left");
    transfer.Transfer(offset.right, "m_Right");
    transfer.Transfer(offset.top, "m_Top");
    transfer.Transfer(offset.bottom, "m_Bottom");
}

// The binary body, in the order of the type tree; the name is read by the caller's own rules.
template<class TransferFunction>
void TransferStyleBody(GUIStyle& style, TransferFunction& transfer)
{
    // The states have no count in the stream: exactly kStateCount of them are stored, so changing
    // that number changes the format.
    for (GUIStyleState& state : style.states)
    {
        TransferPPtrInstanceID(state.background, transfer);
        transfer.Transfer(state.textColor.r, "r");
        transfer.Transfer(state.textColor.g, "g");
        transfer.Transfer(state.textColor.b, "b");
        transfer.Transfer(state.textColor.a, "a");
    }
    TransferOffset(style.border, transfer);
    TransferOffset(style.margin, transfer);
    TransferOffset(style.padding, transfer);
    TransferOffset(style.overflow, transfer);
    TransferPPtrInstanceID(style.font, transfer);
    transfer.Transfer(style.fontSize, "m_FontSize");
    transfer.Transfer(style.fontStyle, "m_FontStyle");
    transfer.Transfer(style.alignment, "m_Alignment");
    transfer.Transfer(style.wordWrap, "m_WordWrap");
    transfer.Transfer(style.richText, "m_RichText");
    // The two one-byte flags before this leave the stream off its boundary, and the next value is
    // a full int32.
    transfer.Align();
    transfer.Transfer(style.textClipping, "m_TextClipping");
    transfer.Transfer(style.imagePosition, "m_ImagePosition");
    transfer.Transfer(style.contentOffset.x, "x");
    transfer.Transfer(style.contentOffset.y, "y");
    transfer.Transfer(style.fixedWidth, "m_FixedWidth");
    transfer.Transfer(style.fixedHeight, "m_FixedHeight");
    transfer.Transfer(style.stretchWidth, "m_StretchWidth");
    transfer.Transfer(style.stretchHeight, "m_StretchHeight");
    // Pads after the last two flags, so that whatever follows the style begins on a boundary.
    transfer.Align();
}
} // namespace

void RectOffset::TransferRead(BinaryReadTransfer& transfer)
{
    TransferOffset(*this, transfer);
}

void RectOffset::TransferWrite(BinaryWriteTransfer& transfer)
{
    TransferOffset(*this, transfer);
}

void GUIStyle::TransferRead(BinaryReadTransfer& transfer)
{
    // Read into a local first: when no string is delivered, the style keeps the name it already
    // has.
    EngineString text;
    if (ReadScriptString(transfer, text, "m_Name"))
        name = text;
    else
        transfer.Align();
    // Matches the Align after the name in TransferWrite, so the body starts at the same place in
    // both directions.
    transfer.Align();
    TransferStyleBody(*this, transfer);
}

void GUIStyle::TransferWrite(BinaryWriteTransfer& transfer)
{
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    TransferStyleBody(*this, transfer);
}

// A reference added to the style has to be added here as well as to the body above, or it would
// keep its old ID after a remap.
void GUIStyle::RemapPPtrs(PPtrRemapTransfer& transfer)
{
    for (GUIStyleState& state : states)
        transfer.TransferInstanceID(state.background);
    transfer.TransferInstanceID(font);
}
