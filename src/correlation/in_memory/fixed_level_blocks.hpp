// Coupling blocks between the spin-orbital levels 0 (reference), 1 (singles)
// and 2 (doubles): each adds the part of H - E0 of one Fock or integral block
// acting on a source level block into a target level block, never clearing.
// Singles X1(i,a) at i Nv + a; doubles X2(ij,ab), i < j, a < b, at
// pair(i,j) Pvv + pair(a,b), antisymmetric in both pairs. Blocks as
// sRNNNNmem leaves them: K(ia,jb) = ovov, U(ij;kc) = ooov, V(ia;bc) = ovvv.
// Name: sCI, the target level, the source level, the block letters.
#pragma once

namespace qv {

void sCI01ov(double* Y, const double* Fov, const double* X, int No, int Nv);     // Y0 += sum f_ia X1(ia)
void sCI10ov(double* Y, const double* Fov, const double* X, int No, int Nv);     // Y1(ia) += f_ia X0
void sCI02oovv(double* Y, const double* oovv, const double* X, int No, int Nv);  // Y0 += sum <ij||ab> X2
void sCI20oovv(double* Y, const double* oovv, const double* X, int No, int Nv);  // Y2 += <ij||ab> X0
void sCI11oo(double* Y, const double* Foo, const double* X, int No, int Nv);     // Y1(ia) -= f_ij X1(ja)
void sCI11vv(double* Y, const double* Fvv, const double* X, int No, int Nv);     // Y1(ia) += f_ab X1(ib)
void sCI11ovov(double* Y, const double* ovov, const double* X, int No, int Nv);  // Y1(ia) += K(ia,jb) X1(jb)
void sCI12ov(double* Y, const double* Fov, const double* X, int No, int Nv);     // Y1(ia) += f_jb X2(ij,ab)
void sCI21ov(double* Y, const double* Fov, const double* X, int No, int Nv);     // Y2 += P(ij)P(ab) X1(ia) f_jb
void sCI12ooov(double* Y, const double* ooov, const double* X, int No, int Nv);  // Y1(ka) += U(ij;kc) X2(ij,ac)
void sCI21ooov(double* Y, const double* ooov, const double* X, int No, int Nv);  // its transpose
void sCI12ovvv(double* Y, const double* ovvv, const double* X, int No, int Nv);  // Y1(ia) += V(ja;bc) X2(ij,bc)
void sCI21ovvv(double* Y, const double* ovvv, const double* X, int No, int Nv);  // its transpose
void sCI22oo(double* Y, const double* Foo, const double* X, int No, int Nv);     // -f_ik X2(kj,ab) - f_jk X2(ik,ab)
void sCI22vv(double* Y, const double* Fvv, const double* X, int No, int Nv);     // f_ac X2(ij,cb) + f_bc X2(ij,ac)
void sCI22oooo(double* Y, const double* oooo, const double* X, int No, int Nv);  // <ij||kl> X2(kl,ab), k < l
void sCI22ovov(double* Y, const double* ovov, const double* X, int No, int Nv);  // P(ij)P(ab) K(ia,kc) X2(kj,cb)
void sCI22vvvv(double* Y, const double* vvvv, const double* X, int No, int Nv);  // <ab||cd> X2(ij,cd), c < d

// The coupled-cluster doubles terms quadratic in T (W the oovv block):
// Y2 += sum_{k<l,c<d} T(ij,cd) <kl||cd> T(kl,ab); M: Poo x Poo work.
void sCC22oooo(double* Y, const double* W, const double* T, double* M, int No, int Nv);
// The ring, occupied and virtual quadratic terms and the disconnected E_c T;
// Z (No No Nv Nv), O (No No), Vi (Nv Nv) work; *e = E_c = sum <ij||ab> T.
void sCC22ovov(double* Y, const double* W, const double* T, double* Z, double* O, double* Vi, double* e, int No,
               int Nv);

}  // namespace qv
