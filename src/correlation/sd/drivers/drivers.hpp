// Drivers of the singles-and-doubles methods.
#pragma once

// rsd_Energy, rsd_profile, rsd_word_built: the closed-shell driver
#include "correlation/sd/drivers/restricted_driver.hpp"
// rsd_ri_Energy, rsd_ri_word_built: the closed-shell driver over fitted integrals
#include "correlation/sd/drivers/fitted_driver.hpp"
// usd_Energy, usd_word_built: the unrestricted driver
#include "correlation/sd/drivers/unrestricted_driver.hpp"
// rCIn_Energy, rCIn_level: the determinant CI over a frozen core (the words "CI(K)")
#include "correlation/sd/drivers/determinant_ci_driver.hpp"
