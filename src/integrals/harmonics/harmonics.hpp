// Solid-harmonic basis-function values: the entry points of the folder.
#pragma once

#include "integrals/harmonics/harmonic_values.hpp"  // shval0 .. shval3: solid harmonics at a point with derivatives up to 3
