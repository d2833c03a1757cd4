// Drivers and classical terms of the DM model.
//
//   dm_text.hpp        the "$dmdata" text: dm_input, dm_print and the entry writers
//   dm_kb.hpp          bond graph and atom typing: dm_kb, dm_cbnn, dm_ka
//   dm_energy_1p.hpp   one evaluation by the model code, the check dm_test_E_1p
// Pending: the default variant dm_E_0_1p (pending.cpp).
#pragma once

#include "models/dm/drivers/dm_energy_1p.hpp"
#include "models/dm/drivers/dm_kb.hpp"
#include "models/dm/drivers/dm_text.hpp"
