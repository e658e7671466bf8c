#pragma once

#include <array>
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
