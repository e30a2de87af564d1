#pragma once

#include "ByteSink.h"
#include "Error.h"

#include <cstddef>
#include <cstdint>

namespace vornalis::fixtures {

// A sink that takes `room` bytes and then fails like a full disk.
class FailingSink : public ByteSink {
public:
    explicit FailingSink(std::size_t room) : room_(room) {}
    void Write(const std::uint8_t*, std::size_t size) override {
        if (size > room_) {
            throw EngineError("sink is full");
        }
        room_ -= size;
    }

private:
    std::size_t room_;
};

} // namespace vornalis::fixtures
