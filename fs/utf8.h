// Reading UTF-8 from names that may not be UTF-8 at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace twinsift::fs {

// Length of the valid UTF-8 sequence at text[pos] (1 to 4), or 0 when the byte there starts
// none: a stray or cut-short sequence, an overlong form, a surrogate or a value past U+10FFFF.
// *code_point receives the value when given.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t pos,
                               std::int32_t* code_point = nullptr);

}  // namespace twinsift::fs
