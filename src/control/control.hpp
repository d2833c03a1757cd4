// Program control: the frame of a run, the task and energy dispatchers and
// the input readers, on top of the run-time services.
#pragma once

#include "runtime/runtime.hpp"  // memm, mpi_message, namelist, stop, disk_*, timer, strkey
#include "control/startup.hpp"          // setsig .. finish: the frame of a run
#include "control/theory_words.hpp"     // ntheory: theory-word predicates
#include "control/drivers.hpp"          // Task, Energy, Input0, Input1, test tasks
