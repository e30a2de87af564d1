#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vornalis {

// Where an encoder puts the bytes of the file it makes.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    // Raises EngineError when the bytes cannot be taken (for example a full disk).
    virtual void Write(const std::uint8_t* data, std::size_t size) = 0;
};

// Collects the bytes in memory.
class VectorSink : public ByteSink {
public:
    void Write(const std::uint8_t* data, std::size_t size) override {
        bytes.insert(bytes.end(), data, data + size);
    }
    std::vector<std::uint8_t> bytes;
};

} // namespace vornalis
