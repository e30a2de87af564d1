#pragma once

#include <cstddef>
#include <cstdint>

namespace vornalis {

// How far the pages of one sheet move toward the fold to make up for creep:
// creep x sheet / (sheetCount - 1) pixels, rounded to the nearest whole pixel
// with halves away from zero, where sheet 0 is the outermost of sheetCount
// sheets. The outermost sheet does not move, the innermost moves creep
// pixels; a booklet of one sheet does not move at all. Raises EngineError for
// a negative creep, which would move pages away from the fold.
std::int32_t CreepShift(std::int32_t creep, std::size_t sheet, std::size_t sheetCount);

} // namespace vornalis
