// The fitted matrices of the AM model over the doubled basis of a molecule
// (the occupied sets of all atoms in molecule order, then their virtual
// sets), and the gradients of their contractions, on one process: every
// element from the fits of "am_data", no Gaussian integral (hartree, bohr).
//
// R: three coordinates per atom; Z: atomic numbers; amd: the "am_data"
// record in memory; N atoms. S, F, W, D packed symmetric; V, Gamma
// pair-packed four-index; G three doubles per atom. A pair's blocks are
// built with its leading atom (the lower atomic number, else the earlier)
// in the role of i of the key names.
#pragma once
#include <cstdint>

namespace qv {

// E = sum_i E0_i + sum_(j>k) e(r_jk), e the pair's "eij" fit.
void am_pEqq_1p(double* E, const double* R, const int32_t* Z, const unsigned char* amd, int N);
// G = the gradient of that energy (cleared first).
void am_pExqq_1p(double* G, const double* R, const int32_t* Z, const unsigned char* amd, int N);
// One pair's "eij" energy (flag 0: out[0]) or its gradient by Ra (out[0..2]).
void am_pEij(double* out, const double* Ra, const double* Rb, const unsigned char* fit, int flag);
// The fitted overlap-type matrix S and Fock-type matrix F.
void am_pSnn_1p(double* S, const double* R, const int32_t* Z, const unsigned char* amd, int N);
void am_pFnn_1p(double* F, const double* R, const int32_t* Z, const unsigned char* amd, int N);
// The atom (0 .. N-1) of every function of the doubled basis.
void am_pAn(int32_t* atom, const int32_t* Z, const unsigned char* amd, int N);
// The fitted two-electron array V (cleared first): its non-zero elements
// lie on one or two atoms (am_pFJKn4_1p contracts it).
void am_pVSnnnn_1p(double* V, const double* R, const int32_t* Z, const unsigned char* amd, int N);
// G += the derivative of sum S W, of sum F D and of sum V Gamma (full sums)
// at fixed W, D, Gamma.
void am_pSxDnn_1p(const double* W, double* G, const double* R, const int32_t* Z, const unsigned char* amd, int N);
void am_pFxDnn_1p(const double* D, double* G, const double* R, const int32_t* Z, const unsigned char* amd, int N);
void am_pVSxDnnnn_1p(const double* Gamma, double* G, const double* R, const int32_t* Z, const unsigned char* amd,
                     int N);

}  // namespace qv
