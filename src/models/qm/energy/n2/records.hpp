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
// Theory QM_N2D keeps its purified density under the same name in its own
// layout (n2d_record.hpp): this process's row offsets, column atoms and
// blocks of D.
constexpr char kDensity[] = "C";

}  // namespace qv::qm_n2_rec
