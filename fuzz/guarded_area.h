// Memory whose edges fault: an overread or overwrite of a fuzzed buffer stops at the first byte
// out of bounds, also where the sanitizers watch no allocation.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

// At least capacity usable bytes between two inaccessible pages, never freed. Bytes placed at
// End(size) run into the trailing page; bytes placed at Start() run back into the leading one.
class GuardedArea {
  public:
    explicit GuardedArea(size_t capacity);

    size_t Capacity() const { return capacity_; }
    // Where size bytes (at most Capacity) begin so that they end against the trailing page.
    uint8_t* End(size_t size) const { return back_ - size; }
    // The first usable byte, just behind the leading page.
    uint8_t* Start() const { return front_; }

  private:
    uint8_t* front_;
    uint8_t* back_;
    size_t capacity_;
};

} // namespace fuzz
