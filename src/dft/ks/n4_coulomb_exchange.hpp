// Four-index Coulomb and exact-exchange terms of the DFT_N4 model, built
// directly from the orbital basis (no fit basis, nothing stored). Matrices
// are packed lower triangles of N(N+1)/2 doubles, stacks of them one after
// another; gradients 3 per atom (hartree/bohr). Collective: every process
// calls with the same arguments; the master alone reads and writes records.
// closed = 1: the alpha density stands for each spin and only alpha records
// are read or written.
#pragma once

namespace qv {

// null, or the long-range operator erf(r12/omega)/r12: {1/omega^2, 0, 1}
// (squared inverse range, weight of 1/r, weight of erf).
struct ExchangeAttenuation {
  double inverse_range2;
  double w_full;
  double w_erf;
};

// result[0 .. nmat) = J[D_k], J_mn = sum (mn|ls) D_ls, of nmat packed
// densities of record density; what follows in result is kept. The engine
// skips the primitive-pair couplings whose bound times the density they meet
// is below screen_cut (below cutoff when screen_cut is negative).
void dfn4_FJ(const char* result, const char* density, const char* molecule, const char* basis, int nmat,
             double cutoff, double screen_cut = -1.0);
// gradient += dE_J/dR, E_J = 1/2 D.(..|..).D of the total density.
void dfn4_ExJ(const char* gradient, const char* density, const char* molecule, const char* basis, double cutoff);
// hessian (leading 3A(3A+1)/2 doubles, packed over the nuclear coordinates)
// += the second derivatives of E_J at fixed density.
void dfn4_ExyJ(const char* hessian, const char* density, const char* molecule, const char* basis, double cutoff);
// derivatives (first 3A packed matrices, coordinate 3a + x) += dJ[D]/dR at
// fixed density; later matrices of the stack are kept.
void dfn4_FxJ(const char* derivatives, const char* density, const char* molecule, const char* basis,
              double cutoff);
// Exchange matrices -factor sum (ml|ns) D_ls of nmat densities of each spin
// (open: alpha k from densityA, beta k from densityB at matrix k). estimate
// != 0 first builds the shell-pair estimates and the block-pair process
// table and writes them under estimates and table; otherwise they are read
// from there. accumulate != 0 adds to the result records, else replaces.
// screen != 0 skips the shell-group quartets whose estimate times the
// largest density element they meet is below screen_cut (cutoff when
// screen_cut is not positive; ExchangeScreen of direct_exchange.hpp), for a
// whole density or a density difference.
// coulomb (closed, nmat 1, 1/r only): the same quartets also give J of the
// total density 2 D into that record (accumulated and, with screen 1,
// screened on its own blocks' density as the exchange is on its; with screen
// 2 the exchange alone is screened and J takes every quartet).
void dfn4_FK(const char* resultA, const char* resultB, const char* densityA, const char* densityB,
             const char* estimates, const char* table, double factor, double cutoff, const char* molecule,
             const char* basis, const ExchangeAttenuation* attenuation, int estimate, int nmat, int closed,
             int accumulate, int screen = 0, const char* coulomb = nullptr, double screen_cut = 0.0);
// gradient += factor d/dR of the exact-exchange energy -1/2 sum_s D_s.K(D_s)
// (closed: -Da.K(Da)), densities held fixed; table from dfn4_FK.
void dfn4_ExK(const char* gradient, const char* densityA, const char* densityB, const char* table,
              const char* molecule, const char* basis, double factor, double cutoff,
              const ExchangeAttenuation* attenuation, int closed);

// hessian (leading 3A(3A+1)/2 doubles) += factor times the second
// derivatives of the exact-exchange energy of dfn4_ExK.
void dfn4_ExyK(const char* hessian, const char* densityA, const char* densityB, const char* table,
               const char* molecule, const char* basis, double factor, double cutoff,
               const ExchangeAttenuation* attenuation, int closed);
// derivativesA (B) first 3A matrices += factor times the nuclear derivatives
// of each spin's exchange matrix of dfn4_FK at fixed density (closed: alpha
// only). The basis name stands after the two reals here.
void dfn4_FxK(const char* derivativesA, const char* derivativesB, const char* densityA, const char* densityB,
              const char* table, const char* molecule, double factor, double cutoff, const char* basis,
              const ExchangeAttenuation* attenuation, int closed);

}  // namespace qv
