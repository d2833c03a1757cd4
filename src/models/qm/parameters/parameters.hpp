// Parameters of the QM model: the entry points of the folder.
#pragma once

#include "models/qm/parameters/fit_binding.hpp"        // qm_ppar, qm_ii, qm_iik: fit-parameter names to block doubles
#include "models/qm/parameters/label_lists.hpp"        // qm_lga ... qm_luc: the label lists of the kinds
#include "models/qm/parameters/line_readers.hpp"       // qm_ime, qm_ikr, qm_iqa0, qm_iline: the "$qmdata" lines
#include "models/qm/parameters/parameter_block.hpp"    // qmp::: header offsets, the table of kinds kKinds, accessors
#include "models/qm/parameters/parameter_layout.hpp"   // qm_pset, qm_pmem: layout and pointers of the block
#include "models/qm/parameters/parameter_print.hpp"    // qm_print: a block back as "$qmdata" text
#include "models/qm/parameters/parameter_records.hpp"  // inpqm, qm_pread, qm_inc, qm_L0, qm_ne0: the records
#include "models/qm/parameters/parameter_text.hpp"     // qm_input: the "$qmdata" group into a block
#include "models/qm/parameters/records.hpp"            // qm_rec::: "qmdata", "qmctrl"
