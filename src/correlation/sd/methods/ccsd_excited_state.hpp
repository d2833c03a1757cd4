// The closed-shell CCSD excited state: right and left eigenvectors of the
// CCSD Jacobian at converged T1, T2. Collective.
#pragma once

namespace qv {

// U1 holds the start singles (a CIS vector) on entry; U1, U2, V1, V2 (vo,
// vvoo, allocated by the caller) hold the right vector (<U|U> = 1) and the
// left (<V|U> = 1) on return, *E = *Eref + w with w the right eigenvalue
// (Eh). Blocks and scratch as for r_E_CCSD; G1 ... Qvv allocated here.
// direct != 0: the ladder through the AO integrals V and orbitals C with the
// pair records T1nnoo, G1nnoo (of U2) and Z1nnoo, Y1nnoo (of V2). K DIIS
// slots; maxit below 1 is refused by the drivers. Ucis holds the roots CIS
// vectors (vo, master; ccsdsd_counted_roots of those asked): the state of
// each is solved, and the own-th lowest of the distinct states (own from 0)
// is the one returned; with fewer the run stops naming the state. Ecc the
// ground state's CCSD correlation energy (Eh, the master's): it shifts the
// denominators of the subspace step a stalled ring falls back to. left 0:
// the right vector alone (V1, V2 untouched), where no density follows.
// The CIS roots whose states r_E_CCSDSD counts for `asked` roots of No Nv
// singles: those asked and the lowest-roots guard's margin.
int ccsdsd_counted_roots(int asked, int No, int Nv);

void r_E_CCSDSD(const char* eo, const char* ev, const char* Fvo, const char* Roooo, const char* Rvooo,
                const char* Rvvoo, double thr, const char* Rvovo, const char* Rvvvo, const char* Rvvvv, const char* T1,
                const char* T2, const char* U1, const char* U2, const char* V1, const char* V2, const char* G1,
                const char* G2, const char* A, const char* Qoooo, const char* Qvooo, const char* Qvvoo, const char* Qoo,
                const char* Qvo, const char* Qvv, const char* T1nnoo, const char* G1nnoo, const char* Z1nnoo,
                const char* Y1nnoo, const char* V, const char* C, const double* Eref, double* E, int N, int Nc, int No,
                int Nv, int direct, int maxit, int K, const char* Ucis, int roots, int own, double Ecc, int left);

}  // namespace qv
