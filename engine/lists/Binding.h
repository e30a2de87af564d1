#pragma once

namespace vornalis {

// The edge the booklet is bound at: right for books read right to left, left
// for those read left to right.
enum class Binding { right, left };

} // namespace vornalis
