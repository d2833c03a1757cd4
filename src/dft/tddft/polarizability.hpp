// Frequency-dependent polarisabilities of a closed-shell Kohn-Sham reference
// of the fitted model: the time-dependent coupled-perturbed equations for
// the three field directions in a growing subspace, with the fitted Coulomb
// and exchange-correlation response. Collective; records on the master.
#pragma once

#include "dft/ks_scf/fitted_scf.hpp"
#include "dft/xc/functional_names.hpp"
#include "runtime/records.hpp"

namespace qv {

// wave: nwave photon energies (hartree). Per frequency prints the electric
// dipole - electric dipole tensor (au) with its eigenvalues, the electric
// dipole - magnetic dipole and dipole - quadrupole tensors, and writes the
// 33 doubles of the frequency to "Polariz" (at 33 k).
void Polariz(const FittedScfRecords& r, const rec::ScfSettings& scf, const FunctionalDescriptor& functional,
             const double* wave, int nwave);

// The companions, in Polariz's calling order; collective unless marked.
// vo vectors are occupied-major (i nv + a); "twice" writes each vector as
// both halves (X; Y) of a response vector (slot k at 2 nvo k), else once
// (at nvo k). p = n(n+1)/2.
//
// Dipole (x, y, z) and second-moment vo blocks of the orbitals Ca: the
// moments arrive xx, yy, zz, xy, xz, yz and go to slots 0, 2, 5, 1, 3, 4
// (packed order xx, xy, yy, xz, yz, zz).
void pol_Yvo(const char* molecule, const char* basis, const char* Ca, const char* dipoles, const char* moments, int no,
             double cut, int twice);
// London-orbital magnetic-field derivatives, three components of p each:
// S^B to SB, F^B = T^B + V^B + sum_k fa_k (mu nu|k)^B to FB (fa the fitted
// Kohn-Sham potential coefficients); with FBb named, beta's F^B over fb.
void DFF1mag(const char* molecule, const char* basis, const char* fit_basis, const char* SB, const char* FB,
             const char* FBb, double cut, const char* fa, const char* fb);
// h_ia = (C_v^T F^B C_o)_ai - (C_v^T S^B C_o)_ai e_i for the three components.
void pol_Hvo(const char* SB, const char* FB, const char* Ca, const char* ea, const char* out, int no, int n,
             int twice);
// For trial vectors K .. K+m-1 of XK (2 nvo each), Z = (X + Y) / 2 and the
// symmetric density C_v Z C_o^T + C_o Z^T C_v^T (packed) to slot j of D1.
void pol_D1(const char* D1, const char* Ca, const char* XK, int n, int no, int K, int m);
// With G the vo block of response matrix j of F1 (packed), the product
// (G + (e_a - e_i + w) X; G + (e_a - e_i - w) Y) of trial vector K + j to YK.
void pol_F1(const char* F1, const char* Ca, const char* ea, const char* XK, const char* YK, int n, double w, int no,
            int K, int m);
// Master only: out[ns q + k] = 2 (X_k . V_q + sign Y_k . W_q) over the ns
// solutions (X_k; Y_k) and the nq property vectors (V_q; W_q).
void pol_xy(const char* solutions, const char* properties, double* out, int nv, int no, double sign, int ns, int nq);

}  // namespace qv
