// The MM0 and IM models: the entry points of the folder (none built yet).
// The MM0 energy and its sub-models type their atoms and list their bonds
// with the force field's typing and bond lists (`MMType`, `mm_Kb`), fill the
// H0 model Hessian for fitting and bind their fit parameters (`mm0_ppar`,
// `im_ppar`); the parameter layout the model Hessian reads is
// models/mm/mm0_data's.
#pragma once
#include "models/mm/mm0_data/mm0_data.hpp"  // Mm0Data, mm0_fpe0: the MM0 parameter layout and the radial factor
