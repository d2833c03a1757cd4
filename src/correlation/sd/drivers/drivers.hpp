// Drivers of the singles-and-doubles methods.
#pragma once

// rsd_Energy, rsd_profile: the closed-shell driver
#include "correlation/sd/drivers/restricted_driver.hpp"
// rsd_ri_Energy, rsd_ri_word_built: the closed-shell driver over fitted integrals
#include "correlation/sd/drivers/fitted_driver.hpp"
// usd_Energy: the unrestricted driver
#include "correlation/sd/drivers/unrestricted_driver.hpp"
// rCIn_Energy, rCIn_level: the determinant CI over a frozen core (the words "CI(K)")
#include "correlation/sd/drivers/determinant_ci_driver.hpp"
// rsd2p_Energy: CCD in the virtuals of a second basis with MP2 over the rest
#include "correlation/sd/drivers/two_space_driver.hpp"
// rsdl_Energy: the local-orbital driver (LMP2_N5, LCCD)
#include "correlation/sd/drivers/local_driver.hpp"
// rsdl2_Energy: LCCD+MP2, CCD over a ranked inner space of localised orbitals
#include "correlation/sd/drivers/local_two_space_driver.hpp"
