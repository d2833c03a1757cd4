// Counts, pair lists and work division of the QM_N3 orbital-rotation SCF
// on all processes: the g list (atoms within the sum of their "r0" radii,
// both triangles, diagonal included), the owner of every atom by the domain
// division with the set-0 block sizes as weights, and this process's lists:
// h (its share of the g-list pairs j <= i), r (the whole g rows of its
// atoms) and k (its share of all atom pairs j <= i).
#pragma once

#include <cstdint>
#include <vector>

#include "models/qm/energy/n2/n2_setup.hpp"

namespace qv {

struct QmN3Setup {
  int n = 0;                                       // atoms
  int N = 0, N1 = 0, N2 = 0;                       // functions of shell sets 0, 1, 2
  int Ne0 = 0;                                     // valence electrons of the neutral atoms
  int Na = 0, Nb = 0, Ns = 0;                      // alpha, beta and singly occupied orbitals
  int Nva = 0, Nvb = 0;                            // alpha and beta virtual orbitals
  int open = 0;                                    // 0 only for the restricted closed shell
  int64_t M = 0;                                   // occupied-virtual rotation parameters
  int64_t Nt = 0;                                  // doubles of a packed N x N matrix
  std::vector<int32_t> off0, off1, off2, weights;  // n + 1 offsets each; set-0 block sizes
  std::vector<double> R;                           // "r0" per atom (bohr)
  std::vector<int32_t> owner;                      // process of every atom
  QmN2Pattern g, h, r, k;
};

// Fills s on every process (collective) for n atoms at xyz (bohr) with
// atomic numbers Z and the parameter block; restricted: one orbital set for
// both spins. The master prints the counts. A multiplicity below 1, a
// negative electron count or more alpha electrons than orbitals, and a
// radius below 0.5 bohr, stop the run with one line.
void qm_n3_setup(QmN3Setup* s, const double* xyz, const int32_t* Z, const char* qmdata, int n, int charge, int mult,
                 int restricted);

}  // namespace qv
