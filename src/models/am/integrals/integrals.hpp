// Integrals of the AM model.
//   am_data.hpp  byte layout of the AM parameter record "am_data" (offsets,
//                key tables, block positions, byte accessors)
#pragma once
#include "models/am/integrals/am_data.hpp"
