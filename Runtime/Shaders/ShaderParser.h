#pragma once

// Results of ParseShaderText.
enum ShaderParseResult
{
    kShaderParseOK = 0,
    kShaderParseSyntaxError = 1,
    kShaderParseMemoryExhausted = 2,
};

// Parses the text begun in the lexer into the parse context's root; stops at the first syntax error.
// Needs the parse context and the state stack set up (see ParseShaderTextToTree).
int ParseShaderText();
// Adds "Parse error: <message>" as an error at the lexer's current line to the parse's error list; returns 0.
int ReportParseError(const char* message);
