// Program control and run-time services: the entry points of the area.
#pragma once

#include "control/arena.hpp"         // memm: the per-process memory arena
#include "control/message.hpp"       // mpi_message: typed messages, broadcasts, reductions
#include "control/namelist.hpp"      // namelist, keyword: input groups
#include "control/process.hpp"       // Iproc, Nproc, master, stop, clocks
#include "control/record_store.hpp"  // disk_*: named records
#include "control/startup.hpp"       // setsig .. finish: the frame of a run
#include "control/timer.hpp"         // timer: named CPU and wall timers
#include "control/print_keys.hpp"    // strkey: print-key tests
#include "control/theory_words.hpp"  // ntheory: theory-word predicates
#include "control/drivers.hpp"       // Task, Energy, Input0, Input1, test tasks
