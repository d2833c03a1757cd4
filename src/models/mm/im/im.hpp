// The IM model: molecules as rigid fragment instances with interaction
// sites. Built: the parameter block and its "$imdata" text, the selectors of
// its fit parameters. Pending (not called yet): instances and poses, the
// energy, the per-molecule property derivatives.
#pragma once

#include "models/mm/im/im_data.hpp"  // ImData, ImFragment: the 4,534,280-byte block
#include "models/mm/im/im_fit.hpp"   // im_ppar: fit parameters bound by selector
#include "models/mm/im/im_text.hpp"  // im_input, im_print, im_set: the "$imdata" text, normalisation
