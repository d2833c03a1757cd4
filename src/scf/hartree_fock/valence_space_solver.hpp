// The SCF of the theory word HF2: orbitals rotated only inside a valence
// space spanned by the core and valence functions of every atom, a
// second-order correction from the remaining (external) functions, and the
// relaxed densities, energy-weighted density and two-particle density the
// nuclear gradient needs. One orbital set (closed shell when na = nb, else
// restricted open shell). Orbital columns: Nc core, Nv valence, the rest
// external.
#pragma once
#include <cstdint>

namespace qv {

// Collective. Energies by address (the total becomes SCF + E2o + E2s on
// the master); the integral record ends holding the two-particle density.
void EHF2I(const char* S, const char* H, const char* V, const char* order, const char* occupations, const char* Bnn,
           double threshold, const char* Ca, const char* ea, const char* Y, const char* Fa, const char* Fb,
           const char* Da, const char* Db, const char* D, const char* W, const char* D0, const char* F0,
           const char* FJ, const char* F1a, const char* F1b, const char* D1a, const char* D1b, const char* X1a,
           const char* X1b, const char* G, const char* X, const char* Z, double* e, double* e1, double* ej,
           double* ex, const double* enuc, int na, int nb, int Nc, int Nv, int n, int limit);
// Collective: the covalent orthonormal basis (n x n) -- core functions
// orthonormalised, valence ones orthogonal to them and orthonormalised, the
// rest orthogonal to both and orthonormalised -- in the order record's
// classes, rows in the overlap's function order.
void bfS12cov(const char* out, const char* S, const char* order, int Nc, int Nv, int n);
// Collective: energy-weighted density (packed) of the Lagrangian Y and
// orbitals C, both split by columns into core, valence and external.
void bfWcov(const char* W, const char* Y, const char* orbitals, int Nc, int Nv, int n);
// out(i, j) = S(q_i, q_j) (n x n) from a packed S.
void ordaij(double* out, const double* in, const int32_t* q, int n);
// Row j of in (n x n) becomes row q_j of out.
void ordci(double* out, const double* in, const int32_t* q, int n);

}  // namespace qv
