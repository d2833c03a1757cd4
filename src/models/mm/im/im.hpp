// The IM model: molecules as rigid fragment instances with interaction
// sites. Built: the parameter block and its "$imdata" text, the selectors of
// its fit parameters, the instances and poses, the energy with its dipole
// and potential, the per-molecule properties and parameter derivatives of
// the fit (their caller is the parametrisation's IM task).
#pragma once

#include "models/mm/im/im_data.hpp"  // ImData, ImFragment: the 4,534,280-byte block
#include "models/mm/im/im_energy.hpp"  // im_energy_1p, im_Ez, im_Ezij, im_u1r, im_un: energy, dipole, potential
#include "models/mm/im/im_fit.hpp"   // im_ppar, im_gpar_1p: fit selectors, properties and their derivatives
#include "models/mm/im/im_instances.hpp"  // ImPose, im_str, im_zn, im_zr, im_xz, im_Ex: instances and poses
#include "models/mm/im/im_text.hpp"  // im_input, im_print, im_set: the "$imdata" text, normalisation
