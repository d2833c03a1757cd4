// Density-fitted MP2 on the RI-HF reference with a density-functional
// zero-order Fock matrix: the active occupied orbitals canonical for F +
// V_xc[D0] (D0 the reference density, spin-averaged for open shells), the
// virtual ones for F; the unrelaxed second-order density; with a record
// named, the derivatives of the functional's adjustable parameters.
// Collective; stored three-index integrals.
#pragma once

namespace qv {

struct Mp2DftRecords {
  const char *molecule, *basis, *functional, *gradient_xc, *grid, *weights;
  const char *index, *values, *metric, *PMM;
  const char *Ca, *Cb, *ea, *eb, *Fa, *Fb, *Da, *Db;
};

// energy: E(SCF) on entry; the master adds E2 (hartree). Rotates the active
// occupied and virtual orbitals, replaces their energies, leaves the
// orbital-basis second-order densities in Da (Db). restricted != 0 with oa
// == ob: the closed shell; restricted == 0: the open-shell path.
void EriMP2DF(const Mp2DftRecords& r, double* energy, int nc, int oa, int ob, int N, int M, int restricted,
              int grid_flag);
// EriMP2DF with the parameter derivatives, then the lines "PT2>E=" (E2) and
// one "PT2>g=" per parameter.
void EriMP2DF_param(const Mp2DftRecords& r, double* energy, int nc, int oa, int ob, int N, int M, int restricted);

}  // namespace qv
