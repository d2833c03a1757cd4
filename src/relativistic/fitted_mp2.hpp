// The density-fitted Dirac-Coulomb MP2 energy over the half-transformed
// three-index integrals of the fitted SCF. Slots of the per-occupied
// records ("Rmvo", "Qmvo", "Pmvo": M x V complex, fit index fastest) live
// on the process o mod Nproc at slot o div Nproc.
#pragma once

namespace qv {

// *energy (HF on entry) gains E2 on the master, which prints " E0 = ",
// " E2 = ", " E  = "; leaves the fit-space term in Pmm (master). All
// processes; its own records are freed on return.
void rel4_EriMP2(const char* values, const char* index, const char* metric, const char* Pmm, const char* C,
                 const char* e, const char* po, const char* Rmon, const char* Imon, const char* Rmvo,
                 const char* Qmvo, const char* Pmvo, double* energy, int Nc, int No, int N, int M);
// R_o(m, a) = sum_n R(m; n, o) C(n, first + O + a) for the O occupied o,
// from the half-transformed records; creates and fills Rmvo. Collective.
void rel4_RmonCnv(const char* Rmvo, const char* Imon, const char* Rmon, const char* C, int first, int O, int V);
// out slot = A in slot for the active occupied o (A the inverse metric, the
// first triangle of the metric record); out is created like Rmvo when
// missing and may be in. Collective.
void rel4_AmmRmvo(const char* out, const char* in, const char* metric, int Nc, int No, int V, int M);
// The pair energies of W = R_j^T Q_i, the populations (master, po at Nc ..
// N-1), and P_i = 2 sum_j R_j T_ij into Pmvo (core slots zero); *E2 on the
// master. A denominator below 1e-10 in magnitude stops with i, j, a, b.
// Collective.
void rel4_E2mvo(const char* Rmvo, const char* Qmvo, const char* Pmvo, const char* e, const char* po, double* E2,
                int Nc, int No, int V, int M);
// Pmm = Re(-1/2 sum_i P_i Q_i^T), packed real symmetric M x M (master).
// Collective.
void rel4_RmvoPmvo(const char* Qmvo, const char* Pmvo, const char* Pmm, int Nc, int No, int V, int M);

}  // namespace qv
