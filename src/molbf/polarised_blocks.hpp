// Polarised MBF blocks: every atom's core and occupied functions free
// combinations of all the atom's basis functions (one square m_a x m_a
// block per atom, vector j at j m_a: Nc_a core, No_a occupied, then the
// complement), their rotation parameters, the orbital-energy functional of
// the set with its gradient and Hessian products, and its optimiser.
// The function set runs over all core functions atom after atom, then all
// occupied ones; M = Nc + No.
#pragma once
#include <cstdint>

namespace qv {

// One arena block for all atoms: kind 1 square counts_a^2, -1 counts_a
// values, 0 packed; table[a] its part; returns the doubles.
int64_t mbf_cnmem(double** table, const int32_t* counts, int natoms, int kind);
// Sum of a per-atom count array.
int mpbf_nf(const int32_t* counts, int natoms);
// Parameters: per atom the (m_a - h_a) x h_a block x_a by columns, then
// with core the No_a x Nc_a block y_a.
int64_t mpbf_nx(const int32_t* m, const int32_t* Nc, const int32_t* No, int natoms, int core);
// C_out,a = C_in,a R_a(x) (in place allowed); mode > 0 Gram-Schmidt of
// 1 + K + K^2/2, 0 1 + K, < 0 K (the directional derivative C K).
void mpbf_clx(const double* x, double* const* Cout, double* const* Cin, const int32_t* m, const int32_t* Nc,
              const int32_t* No, int natoms, int core, int mode);
// g += the parameter gradient of the block gradient G.
void mpbf_clg(double* g, double* const* G, double* const* C, const int32_t* m, const int32_t* Nc, const int32_t* No,
              int natoms, int core);
// h += the curvature term of the rotation along the parameter direction x.
void mpbf_cly(double* h, const double* x, double* const* G, double* const* C, const int32_t* m, const int32_t* Nc,
              const int32_t* No, int natoms, int core);
// out (packed M) = C^T F C over the set; with Y: Y^T F C + C^T F Y.
void mpbf_CnoFnnCno(double* out, const double* F, double* const* C, double* const* Y, const int32_t* m,
                    const int32_t* Nc, const int32_t* No, int natoms);
// out_a(:, set columns) += 2 (F C D) on atom a's rows, D packed M.
void mpbf_FnnCnoDoo(const double* D, const double* F, double* const* C, double* const* out, const int32_t* m,
                    const int32_t* Nc, const int32_t* No, int natoms);
// Per atom: (Fa + Fb)/2 on the atom's rows in the atom's vectors,
// diagonalised within the first h_a and the rest (core: Nc_a, No_a, the
// rest); vectors rotated, eps the roots ascending per group.
void mpbf_cdiag(double* const* C, double* const* eps, const double* Fa, const double* Fb, const int32_t* m,
                const int32_t* Nc, const int32_t* No, int natoms, int core);
// E the orbital-energy functional of the set over Fa (and Fb when
// unrestricted) and S, weights wa, wb; G (when given) += dE/dC, Gk[k] +=
// its change along Yk[k]. Collective; results on the master.
void mpbf_E(double* E, double* const* G, double* const* const* Gk, double* const* C, double* const* const* Yk,
            const double* Fa, const double* Fb, const double* S, const double* wa, const double* wb,
            const int32_t* m, const int32_t* Nc, const int32_t* No, int natoms, int na, int nb, int count,
            int unrestricted, int core);
// Minimises E (relative to the incoming E) plus w times the subspace term
// (mpbf_Es with ws, Q, S_l and the per-l counts) over the blocks C by
// restricted Newton steps (16 Hessian directions per evaluation, trust
// 1/32 on the largest component); eps the groups' roots of (Fa + Fb)/2.
// E out: the functional of the last evaluation. Collective.
void mpbf_opt(double* const* C, double* const* eps, double* E, const double* Fa, const double* Fb, const double* S,
              double w, double ws, double tolerance, const double* wa, const double* wb, double** const* Sl,
              double** const* Q, const int32_t* m, const int32_t* Nc, const int32_t* No, const int32_t* const* n,
              const int32_t* const* c, const int32_t* const* o, const int32_t* L, int natoms, int na, int nb,
              int unrestricted, int core, int maxit);
// Check of mpbf_E by central differences (2^-16) of every parameter;
// prints " g(i)=g (g - difference)", per column "max=", the Hessians and
// the largest difference of the symmetrised ones; returns the largest
// gradient or symmetrised Hessian difference.
double mpbf_E_test(double* const* C, const double* Fa, const double* Fb, const double* S, const double* wa,
                   const double* wb, const int32_t* m, const int32_t* Nc, const int32_t* No, int natoms, int na, int nb,
                   int unrestricted, int core);

}  // namespace qv
