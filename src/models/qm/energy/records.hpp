// Records of the QM model's distributed drivers.
#pragma once

namespace qv::qm_n2_rec {

// The QM_N2 density kept between the evaluations of one run, every process
// its own: int64 capacity (bytes of the record), int32 atoms and int32
// set-0 functions of the molecule (atoms -1: the record holds no density),
// this process's d lower rows (atoms + 1 int32), on the master the global d
// rows (atoms + 1), this process's columns, on the master the global
// columns and the owner of every global pair (int32 each), then this
// process's blocks of D (doubles).
constexpr char kDensity[] = "C";

}  // namespace qv::qm_n2_rec
