#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Entry points of the backend client's fuzz targets. Each source defines LLVMFuzzerTestOneInput when
// built as a libFuzzer binary (ZANTH_FUZZ_MAIN); the tests replay the seeds through the same entries.

// One received text: read as a backend object, written back and read again, and masked for a log.
int GSJsonFuzzOneInput(const uint8_t* data, size_t size);
// The bytes a server sends after the WebSocket upgrade: read as frames by the client's WebSocket
// stream, each text message handed to the backend reader.
int WebSocketFrameFuzzOneInput(const uint8_t* data, size_t size);
// Text messages the last frame input delivered (so a test can see the harness reaches the reader).
int WebSocketFrameFuzzMessages();

// Seeds made by the client's own writers.
std::vector<std::string> GSJsonFuzzSeeds();
std::vector<std::string> WebSocketFrameFuzzSeeds();
