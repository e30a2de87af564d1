#include "compose/Creep.h"

namespace vornalis {

std::int32_t CreepShift(std::int32_t creep, std::size_t sheet, std::size_t sheetCount) {
    if (sheetCount <= 1) {
        return 0;
    }
    // With fewer than 2^31 sheets, |creep| x sheet stays below 2^62, so twice it
    // still fits.
    const std::int64_t magnitude = creep < 0 ? -std::int64_t{creep} : std::int64_t{creep};
    const auto steps = static_cast<std::int64_t>(sheetCount - 1);
    const auto twice = 2 * magnitude * static_cast<std::int64_t>(sheet);
    const std::int64_t rounded = (twice + steps) / (2 * steps);
    return static_cast<std::int32_t>(creep < 0 ? -rounded : rounded);
}

std::size_t SheetOfSpread(std::size_t spreadIndex) {
    return spreadIndex / 2;
}

} // namespace vornalis
