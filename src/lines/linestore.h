// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// Five 8-bit line slots numbered 1 to 5; there is no slot 0. A slot may hold
// any byte, NUL included.
class arrstr {
public:
    static constexpr int kFirstSlot = 1;
    static constexpr int kLastSlot = 5;

    std::string &operator[](int slot) { return slots_.at(indexOf(slot)); }
    const std::string &operator[](int slot) const { return slots_.at(indexOf(slot)); }

private:
    static std::size_t indexOf(int slot)
    {
        if (slot < kFirstSlot || slot > kLastSlot)
            throw std::out_of_range("line slot " + std::to_string(slot) + " does not exist");
        return static_cast<std::size_t>(slot - kFirstSlot);
    }

    std::array<std::string, kLastSlot> slots_;
};

// How many leading slots the last read filled.
using LineCount = std::int32_t;

// The most bytes a line of the data file may have: 256 MiB.
inline constexpr std::size_t kMaxLineLength = std::size_t(1) << 28;

// Up to this capacity a slot keeps its memory, whatever it holds.
inline constexpr std::size_t kSmallSlotCapacity = 64 * 1024;

// Gives back a slot's storage when it is far larger than the text it now
// holds, so that one huge line does not keep its memory after a small read.
// Up to twice what the text needs, or 128 KiB, is kept: a read of a file of
// the same size reuses the slot without growing it again.
inline void releaseSpareRoom(std::string &slot)
{
    if (slot.capacity() > 2 * std::max(slot.size(), kSmallSlotCapacity))
        slot.shrink_to_fit();
}

// Empties the large slots above lineCount and gives their memory back: their
// text is never shown.
inline void releaseSlotsAbove(arrstr &lines, LineCount lineCount) noexcept
{
    for (int slot = std::max(lineCount + 1, arrstr::kFirstSlot); slot <= arrstr::kLastSlot;
         ++slot) {
        if (lines[slot].capacity() > kSmallSlotCapacity)
            std::string().swap(lines[slot]);
    }
}
