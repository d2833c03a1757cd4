// Densities of the singles-and-doubles methods.
#pragma once

// r_D_HF: the orbital response of a closed-shell correlated density, the
// relaxed AO density and energy-weighted density (Eh)
#include "correlation/sd/densities/orbital_response.hpp"
