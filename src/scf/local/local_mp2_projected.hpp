// Closed-shell local MP2 over projected atom domains (theory RILMP2_NO):
// the active occupied orbitals localised, the virtual space the atomic
// orbitals projected against the occupied space, each occupied orbital's
// domain the atoms of large Loewdin population; after the energy its
// gradient with respect to occupied-virtual rotations (the domains held),
// checked against central differences of the energy over every pair. Collective; the correlation energy (hartree) on
// the master.
#pragma once

namespace qv {

struct LocalMp2Projected {
  const char *Fa, *S, *S12, *Sxyz, *Ca, *index, *values, *metric, *PMM, *atom_offsets;
  double conv, thr;
  double* ec;  // the correlation energy (master)
  int nc, no, n, natoms, iterations;
};

// Returns the largest |4 G(a, i) - d(a, i)| of the check (0 when there is
// nothing to check).
double ri_ELMP2r_no(const LocalMp2Projected& m);

}  // namespace qv
