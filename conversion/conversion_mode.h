// Which of the two conversions a job asks for.
#pragma once

#include <cstdint>

enum class ConversionMode : uint8_t {
    // The dialog's three steps, byte for byte.
    kPlain,
    // Keep everything of the sculpt file, take only the UVs.
    kPreserve,
};
