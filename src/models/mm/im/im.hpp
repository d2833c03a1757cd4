// The IM model: molecules as rigid fragment instances with interaction
// sites. Built: the parameter block and its "$imdata" text, the selectors of
// its fit parameters, the instances and poses. Pending (not called yet): the
// energy, the per-molecule property derivatives.
#pragma once

#include "models/mm/im/im_data.hpp"  // ImData, ImFragment: the 4,534,280-byte block
#include "models/mm/im/im_fit.hpp"   // im_ppar: fit parameters bound by selector
#include "models/mm/im/im_instances.hpp"  // ImPose, im_str, im_zn, im_zr, im_xz, im_Ex: instances and poses
#include "models/mm/im/im_text.hpp"  // im_input, im_print, im_set: the "$imdata" text, normalisation
