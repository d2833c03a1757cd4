// The response of the fourth-order series when the zeroth-order occupied
// orbitals diagonalise F + V, V the parametrised model potential of the
// occupied density: the rotation U of the HF occupied orbitals that keeps
// C'^T (F + V) C' diagonal, the potential's terms of the Lagrangian, and its
// nuclear derivative at fixed density.
#pragma once

namespace qv {

// The records of one run (names chosen by the driver).
struct PotentialRecords {
  const char *molecule, *basis, *functional, *grid, *weights;
  const char* Chf;   // HF orbitals (N x N, AO row)
  const char* ehf;   // HF orbital energies (N)
  const char* Uoo;   // rotation of the correlated occupied block, C'_o = C_o Uoo
  const char* Uvv;   // rotation of the virtual block
  const char* Do;    // density of all occupied orbitals (packed, spin)
  const char* V;     // V(Do) (packed)
  const char* Q;     // C' Y C'^T (packed)
  const char* K;     // adjoint kernel of Q (packed)
  const char* fock;  // HF Fock matrix (packed)
  const char* Kco;   // C^T K C over the occupied orbitals
};

// Master records, collective. In: the series' Doo (dE/dFoo), do (dE/dg) and
// the zeroth-order energies g, Dvv completed as for canonical orbitals, the
// Lagrangian Wno over the C' columns. Out, in the HF basis: Doo the density
// coupling to C^T F C, Dvv, Wno with the potential's terms; Q. A pair of
// zeroth-order energies closer than 1e-8 is left unrotated when its
// rotation gradient is below 1e-8 too (a degenerate shell), else it stops
// the run naming the pair.
void rpt_potential_response(const PotentialRecords& p, const char* cmo, const char* Doo, const char* Dvv, const char* d,
                            const char* g, const char* Wno, int n, int nc, int no, int nv);
// After the HF response: the energy-weighted density (packed AO, master)
// gains the core-correlated block of the kernel term.
void rpt_potential_energy_weighted(const PotentialRecords& p, const char* wdens, int n, int nc, int no);
// gradient (master, 3 natom) += tr(Q dV/dR) at fixed density, the grid's
// weights moving with the atoms.
void rpt_potential_gradient(const PotentialRecords& p, double* gradient);

}  // namespace qv
