// Run-time services every area uses: the entry points of the folder.
#pragma once

#include "runtime/arena.hpp"         // memm: the per-process memory arena
#include "runtime/input_files.hpp"   // open_regular, file_reason: input files and why they fail
#include "runtime/input_text.hpp"    // check_deck_text: NUL bytes in groups, abbreviated group names
#include "runtime/iteration_limit.hpp"  // stop_at_limit: an iterative method at its limit gives no result
#include "runtime/message.hpp"       // mpi_message: typed messages, broadcasts, reductions
#include "runtime/model_rows.hpp"    // ModelRow, add_model_rows, model_row: the joined model rows of the theory words
#include "runtime/namelist.hpp"      // namelist, keyword: input groups
#include "runtime/print_keys.hpp"    // strkey: print-key tests
#include "runtime/process.hpp"       // Iproc, Nproc, master, stop, clocks
#include "runtime/record_access.hpp"  // read_doubles, write_doubles, read_double, write_double: doubles of records
#include "runtime/record_store.hpp"  // disk_*: named records
#include "runtime/run_end.hpp"       // used, finish: the usage report and the orderly end
#include "runtime/records.hpp"       // rec::: names of the control records, the layout of "scf_data" (ScfSettings)
#include "runtime/result_dipole.hpp"  // DipoleOf, dipole_of: which density the result block's dipole belongs to
#include "runtime/strings.hpp"       // upcase, name tables: case folding and fixed-width names
#include "runtime/timer.hpp"         // timer: named CPU and wall timers
