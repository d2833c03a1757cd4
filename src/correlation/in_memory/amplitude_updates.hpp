// Amplitude updates of the spin-orbital methods by orbital-energy
// denominators (eo, ev the diagonals of Foo and Fvv; hartree).
#pragma once

namespace qv {

// T2(ij,ab) += R2(ij,ab) / (eo_i + eo_j - ev_a - ev_b) over the stored
// doubles (i < j, a < b); nothing when No < 2 or Nv < 2.
void sT2oovv(double* T2, const double* R2, const double* eo, const double* ev, int No, int Nv);

}  // namespace qv
