// The relaxed density of the Dirac-Coulomb MP2: the unrelaxed density
// correction, the right-hand side and operator of the orbital response,
// the vo-vector arithmetic of its conjugate-gradient solver and the
// energy-weighted density, all in the spinor (MO) basis (master only; the
// other processes return at once). vo records: slots of V x O complex
// numbers, virtual index fastest; packed matrices as in records.hpp.
#pragma once
#include <complex>

namespace qv {

// Y = the N x N AO-by-spinor intermediate, Ymo = C^H Y. Doo: the oo and vv
// blocks of rel4_diveoo(Ymo, po), zero vo block; Woo = -(Ymo + Ymo^H) / 4 on
// the oo and vv blocks, -Ymo(i, a) / 2 at row i, column a; Zvo(a, i) =
// (conj(Ymo(i, a)) - Ymo(a, i)) / 2.
void rel4_CnoYno(const char* Doo, const char* Woo, const char* Zvo, const char* Yno, const char* C,
                 const char* po, const char* e, int N, int O);
// D(x, y) = (Y(x, y) - conj(Y(y, x))) / (2 (e_y - e_x)) where |e_y - e_x| >
// thr, else 0; D(x, x) = d_x. full 0: packed triangle, else n x n.
void rel4_diveoo(std::complex<double>* out, const std::complex<double>* Y, const double* d, const double* e, int n,
                 int full, double thr);
// out = C X C^H (packed) of the packed MO matrix X.
void rel4_CnoDooCno(const char* out, const char* C, const char* X, int N);
// out = C_v x C_o^H + C_o x^H C_v^H (packed) of slot 0 of the vo record.
void rel4_CnvDvoCno(const char* out, const char* C, const char* vo, int N, int O);
// vo = beta vo + alpha C_v^H F C_o (slot 0); vo is read only when beta != 0.
void rel4_CnvFnnCno(const char* vo, const char* F, const char* C, int N, int O, double alpha, double beta);
// The vo block (rows O .., columns .. O-1) of the packed MO matrix = slot 0.
void rel4_Dvo(const char* Doo, const char* vo, int N, int O);
// out(a, i) = beta out(a, i) + alpha f in(a, i), f = 1 / (e_a - e_i) for
// mode < 0, else e_a - e_i; out read only when beta != 0.
void rel4_evo(const char* out, const char* in, const char* e, const char* ev, int O, int V, double alpha,
              double beta, int mode);
// out[slot] = s out[slot] + sum_k c[k] in[first + k]; zero terms not read.
void rel4_add_vo(const char* out, const char* in, const double* c, int slot, int first, int count, double s, int O,
                 int V);
// r[k] = sum conj(x[first + k]) y[slot].
void rel4_dot_vo(const char* x, const char* y, std::complex<double>* r, int first, int slot, int count, int O, int V);
// Completes Woo: oo block minus C_o^H G(dD) C_o (G(dD) in Ynn), then with the
// HF occupation added to Doo's occupied diagonal, rel4_addeoo on the oo and
// vv blocks and rel4_addeov on the vo block.
void rel4_Woo(const char* Woo, const char* Doo, const char* e, const char* Ynn, const char* C, int N, int O);
// W(x, y) -= (e_x + e_y) D(x, y) / 2 for start <= y <= x < start + count.
void rel4_addeoo(std::complex<double>* W, const std::complex<double>* D, const double* e, int start, int count);
// W(x, y) -= e_y D(x, y) for start <= x < end, 0 <= y < start.
void rel4_addeov(std::complex<double>* W, const std::complex<double>* D, const double* e, int start, int end);

}  // namespace qv
