// Spin-orbital CIS, CID and CCD of the in-memory path over the blocks of
// sRNNNNmem. E0: the reference energy (hartree, with the nuclear repulsion
// and the frozen core). Each prints its tables and energies and returns the
// total energy of the state asked for; *converged (when given) is 0 when an
// iteration reached its limit.
#pragma once

namespace qv {

// CIS: the singles matrix of H - E0, every root printed. Returns E0 for
// state 0, E0 + e(state - 1) for state >= 1 (state - 1 < No Nv).
double EsCISmem(const double* E0, const double* Foo, const double* Fvv, const double* ovov, int No, int Nv,
                int state = 0);
// CID: amplitude iteration in intermediate normalisation with the Rayleigh
// quotient; returns E0 + e of the last iteration.
double EsCIDmem(const double* E0, const double* Foo, const double* Fvv, const double* oooo, const double* oovv,
                const double* ovov, const double* vvvv, int No, int Nv, int* converged = nullptr);
// CCD: the same iteration with the quadratic terms; returns E0 + T.W of the
// final amplitudes.
double EsCCDmem(const double* E0, const double* Foo, const double* Fvv, const double* oooo, const double* oovv,
                const double* ovov, const double* vvvv, int No, int Nv, int* converged = nullptr);

// The iteration limit of CID and CCD (amplitude updates).
inline constexpr int kDoublesIterations = 64;

}  // namespace qv
