// Coupling blocks of spin-orbital CI levels of any excitation level n: the
// level-n block holds C(No,n) C(Nv,n) doubles, the determinant (I, A) at
// rank(I) C(Nv,n) + rank(A) (levels 1 and 2: the singles and doubles
// layouts of the fixed-level blocks). Each adds (H - E0)(T,S) source(S)
// of one Fock or integral block into the target, never clearing it, and
// does nothing when n > min(No, Nv). Names: sCI, the target level, the
// source level (N = n, 1 = n - 1, 2 = n - 2), the block letters.
#pragma once

namespace qv {

// Into level n - 1 from level n, and the transposes into n from n - 1.
void sCI1Nov(double* Y, const double* Fov, const double* X, int No, int Nv, int n);
void sCIN1ov(double* Y, const double* Fov, const double* X, int No, int Nv, int n);
void sCI1Nooov(double* Y, const double* ooov, const double* X, int No, int Nv, int n);
void sCIN1ooov(double* Y, const double* ooov, const double* X, int No, int Nv, int n);
void sCI1Novvv(double* Y, const double* ovvv, const double* X, int No, int Nv, int n);
void sCIN1ovvv(double* Y, const double* ovvv, const double* X, int No, int Nv, int n);
// Into level n - 2 from level n (n >= 2), and the transpose.
void sCI2Noovv(double* Y, const double* oovv, const double* X, int No, int Nv, int n);
void sCIN2oovv(double* Y, const double* oovv, const double* X, int No, int Nv, int n);
// Within level n.
void sCINNoo(double* Y, const double* Foo, const double* X, int No, int Nv, int n);
void sCINNvv(double* Y, const double* Fvv, const double* X, int No, int Nv, int n);
void sCINNoooo(double* Y, const double* oooo, const double* X, int No, int Nv, int n);
void sCINNvvvv(double* Y, const double* vvvv, const double* X, int No, int Nv, int n);
void sCINNovov(double* Y, const double* ovov, const double* X, int No, int Nv, int n);

// T1(i,a) += R1(i,a) / (eo_i - ev_a).
void sT1ov(double* T1, const double* R1, const double* eo, const double* ev, int No, int Nv);
// T(I,A) -= R(I,A) / (sum_A Fvv(a,a) - sum_I Foo(i,i) - e) over level n
// (n = 0: the single element, denominator -e).
void sT2N(double* T, const double* R, const double* Foo, const double* Fvv, int No, int Nv, int n, double e);

}  // namespace qv
