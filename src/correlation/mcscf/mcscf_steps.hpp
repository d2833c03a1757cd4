// The orbital steps of the MCSCF driver, on the master's records (the other
// processes return at once). C_c, C_a, C_v: the Nc core, No active and
// N - Nc - No virtual orbitals of the orbital record (orbital p at N p);
// gamma (alpha, beta) the packed active densities; Gno the generalised Fock
// matrix in mixed form, F C_c in the core columns and
// G_a = sum (mu k|j l) Gamma[(jl), (kt)] + 1/2 Fc C_a gamma in the active ones.
//   mcGnoI  F = Fc + G(gamma) into the active Fock record; completes G_a
//   mcGvoI  the orbital gradient, L values in four blocks (core-active t + No i,
//           active-active t(t+1)/2 + u, core-virtual a + Nv i, active-virtual
//           a + Nv t): X_ti = C_t^T F C_i - G_t^T C_i, X_tu = C_t^T G_u - C_u^T G_t
//           (zero within the occupation groups 0..nb-1, nb..na-1, na..No-1),
//           X_ai = C_a^T F C_i, X_at = C_a^T G_t; *g = max |X| on every process.
//           first != 0: core and virtual orbitals canonical first, the active
//           energies C_t^T G_t, and the preconditioner 1 / (d + s) per block;
//           with occupations (master, the No active ones) the differences of the
//           core-active and active-virtual blocks weighted by them, the plain
//           ones into Zd where given
//   mcCno   active natural orbitals within the groups (one group at the full
//           level), occupations printed (with print)
//   mcWnn   D = 2 C_c C_c^T + C_a gamma C_a^T, Do = D / 2, Da and Db likewise per
//           spin, W = 2 C_o M C_o^T with M = -C_o^T G_o (symmetrised), C_o = [C_c C_a]
// A gradient element is dE/dx / 4 for the rotation x of element (p, q) of
// mcXvo (q <- cos x q + sin x p). Checks: tests/decks/correlation/mcscf_old_*.
#pragma once

namespace qv {

void mcGnoI(const char* Gno, const char* Fc, const char* Fo, const char* C, const char* gamma, int N, int Nc, int No);
void mcGvoI(const char* G, const char* Z, const char* Zd, const char* Gno, const char* F, const char* C, const char* e,
            double* g, int N, int Nc, int No, int na, int nb, int first, const double* occupations = nullptr);
void mcCno(const char* C, const char* gamma, int N, int Nc, int No, int na, int nb, int K, bool print = true);
void mcWnn(const char* Do, const char* Da, const char* Db, const char* D, const char* W, const char* gamma_a,
           const char* gamma_b, const char* gamma, const char* Gno, const char* C, int N, int Nc, int No);

}  // namespace qv
