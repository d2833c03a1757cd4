// Orbital models of the QM model: the bench dispatcher `qm_n3_test`
// (its orbital-model tests pending).
#pragma once

#include "models/qm/orbital_models/bench_dispatcher.hpp"  // qm_n3_test: the door into the test bench
