#include "compose/Creep.h"

#include "Error.h"

#include <string>

namespace vornalis {

std::int32_t CreepShift(std::int32_t creep, std::size_t sheet, std::size_t sheetCount) {
    if (creep < 0) {
        throw EngineError("creep " + std::to_string(creep) + " is negative");
    }
    if (sheetCount <= 1) {
        return 0;
    }
    // With fewer than 2^31 sheets, creep x sheet stays below 2^62, so twice it
    // still fits; adding half the divisor rounds halves up, away from zero.
    const auto steps = static_cast<std::int64_t>(sheetCount - 1);
    const auto twice = 2 * std::int64_t{creep} * static_cast<std::int64_t>(sheet);
    return static_cast<std::int32_t>((twice + steps) / (2 * steps));
}

} // namespace vornalis
