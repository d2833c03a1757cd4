// Finite-difference checks of LCCD+MP2: the energy differentiated by central
// differences with respect to one input record at a time, for comparison
// with the analytic Lagrangian, density and localisation weights.
#pragma once

namespace qv {

// The records of one LCCD+MP2 computation (those of rsdl2_Energy) and its sizes.
struct LocalTwoSpaceRecords {
  const char *V, *F, *S, *Sxyz, *C, *Cloc, *Cooloc, *Cvvloc;
  const char *FnO, *FnV, *FOO, *FVV, *Foo, *Fvv, *eo, *ev;
  const char *RnnnO, *Rnnnv, *RnnOO, *Rnnoo, *Rnono, *Rnvno, *Rnvnv, *RnVOO, *Rnooo, *Rnvoo, *Rnovo, *Rnvvv;
  const char *RVVOO, *Roooo, *Rvooo, *Rvvoo, *Rvovo, *Rvvvv;
  const char *TVVOO, *ZVVOO, *GVVOO, *Tvvoo, *Zvvoo, *Gvvoo, *Qoooo, *Qvvoo, *Qoo, *Qvv;
  const double* eref;
  int N, Nc, NO, NV, No, Nv, M;
};

// Collective; each prints its derivatives on the master and leaves the
// displaced record as it found it (the work records hold the last
// evaluation). Step 1e-4; each energy from the transformation and the
// LCCD+MP2 equations to 1e-10, at most 80 iterations.
// "Y(num):" dE/dC of the localised orbitals at fixed localisation (N x N,
// zero in the core columns).
void rsdl2_test_Y(const LocalTwoSpaceRecords& r);
// "Y(num):" dE/dC of the canonical orbitals, relocalised and reranked at
// each step (N x N, non-core columns).
void rsdl2_test_Y0(const LocalTwoSpaceRecords& r);
// "D(num):" dE/dF of the packed AO Fock matrix, off-diagonal elements halved.
void rsdl2_test_D(const LocalTwoSpaceRecords& r);
// "Wx(num):" dE/dSxyz of the three packed dipole matrices, relocalised and
// reranked at each step, off-diagonal elements halved.
void rsdl2_test_Wx(const LocalTwoSpaceRecords& r);

}  // namespace qv
