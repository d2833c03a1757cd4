// File names of the structure-writing tasks made from a name pattern of the
// input and a few integers. The pattern is the user's text, so it is never
// handed to printf as a format: only integer conversions (flags, a width and
// precision of up to three digits, one of d i o u x X) and "%%" are taken,
// each filled with the next value in turn.
#pragma once
#include <cstddef>

namespace qv {

// out (size bytes) = pattern with its conversions filled from values[0 ..
// count-1]. Returns false, leaving out empty, for any other conversion, more
// conversions than values or a name longer than size - 1.
bool format_name(char* out, size_t size, const char* pattern, const int* values, int count);

}  // namespace qv
