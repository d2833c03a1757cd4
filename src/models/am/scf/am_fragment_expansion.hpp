// The fragment expansion of the AM reference model: the energy constant,
// one-electron matrix and two-electron array over the orthogonalised doubled
// basis of the molecule (o functions of every atom, then v functions), each
// the sum over the fragments of one to four atoms of the fragment weight
// times the fragment's own reference calculation, scattered through the
// index map of its function groups; and the gradient of that sum at fixed
// weights. H packed, V pair-packed over the doubled basis (hartree); coords 3
// per atom (bohr), atoms the element blocks of "am_data". order <= 4 (1 or
// less: single atoms); vmax the v-index limit of am_Vnnnn_1p. mode 0 the
// plain fragments, 1 shifted to the atoms' reference densities (E, H only),
// < 0 the density-functional part alone (the model grid terms of each
// fragment, untransformed; xc required). A functional xc (may be null in
// modes >= 0) adds each fragment's grid terms of second order before its
// basis is orthogonalised; tol is the grid's tolerance.
#pragma once

#include "dft/xc/functional_names.hpp"
#include "models/am/integrals/am_reference.hpp"

namespace qv {

// Reference occupations ne_l/(2l+1) over the o functions of the atoms, then
// zeros up to n (n >= the o functions).
void am_D0n(double* d, const AmEl* atoms, int natom, int n);
// The same for atoms given by atomic number Z[natom], their element blocks
// found through the slot table of the "am_data" record amdata; writes the
// (L + 1)^2 o functions of each atom only (the caller clears the rest). An
// element without a slot stops the run naming it.
void am_d0n(double* d, const int* Z, const unsigned char* amdata, int natom);

// mode >= 0 clears the outputs given (E, H, V may each be null), < 0 adds.
void am_VSnnnn_1p(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
                  const FunctionalDescriptor* xc, double tol, int N, int order, int vmax, int mode);
// One fragment of k atoms (coords and atoms in fragment order; offs, sizes:
// the 2k groups' molecular offsets and sizes, o groups then v groups):
// E += w E_f, H and V += w times its matrices.
void am_VSijkl(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
               const FunctionalDescriptor* xc, double w, double tol, const int* offs, const int* sizes, int k,
               int vmax, int mode);
// One fragment's grid terms alone, untransformed: E += w E_f, H and V (each
// may be null; V asks for the second-order terms) += w times its matrices.
void am_Vijkl_df(double* E, double* H, double* V, const double* coords, const AmEl* atoms,
                 const FunctionalDescriptor* xc, double w, double tol, const int* offs, const int* sizes, int k);
// Scatter (add, weight w) and gather (mov) between a fragment's packed or
// pair-packed array and the molecule's through the index map of g groups.
void am_addv2(double* M, const double* Mf, const int* offs, const int* sizes, int g, double w);
void am_addv4(double* V, const double* Vf, const int* offs, const int* sizes, int g, double w);
void am_movv2(const double* M, double* Mf, const int* offs, const int* sizes, int g);
void am_movv4(const double* V, double* Vf, const int* offs, const int* sizes, int g);

// G += the gradient of sum_f c_f [E'_f + D2 . H_f + D4 . V_f] at fixed D2
// (packed) and D4 (pair-packed), full-sum weights, either may be null;
// pairs and larger only (E'_f leaves out the core energy in mode 0).
void am_VSxDnnnn_1p(const double* D2, const double* D4, double* G, const double* coords, const AmEl* atoms,
                    const FunctionalDescriptor* xc, double tol, int N, int order, int vmax, int mode);
// One fragment's gradient, 3k doubles (overwritten).
void am_VSxDijkl(const double* D2, const double* D4, double* Gf, const double* coords, const AmEl* atoms,
                 const FunctionalDescriptor* xc, double tol, const int* offs, const int* sizes, int k, int vmax,
                 int mode);
// The gradient of one fragment's grid terms alone (mode < 0), 3k doubles.
void am_Vxijkl_df(const double* D2, const double* D4, double* Gf, const double* coords, const AmEl* atoms,
                  const FunctionalDescriptor* xc, double tol, const int* offs, const int* sizes, int k);

}  // namespace qv
