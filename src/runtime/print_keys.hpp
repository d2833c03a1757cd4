// Print keys: "KEY1+KEY2-KEY3" texts that switch optional output on and off.
#pragma once

namespace qv {

// 1 when the key is switched on, -1 when switched off, 0 when not mentioned.
int strkey(const char* keys, const char* key);

}  // namespace qv
