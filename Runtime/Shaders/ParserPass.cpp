/*
 * Destroys passes of each kind, releasing a normal pass's program slots first.
 */
#include "Runtime/Shaders/ParserPass.h"

namespace Prismol
{
ParserPass::~ParserPass()
{
    programs.Destroy();
}
}

void DestroyParserPass(Prismol::ParserBasePass* pass)
{
    DeleteParserNode(pass, kMemNewDelete);
}
