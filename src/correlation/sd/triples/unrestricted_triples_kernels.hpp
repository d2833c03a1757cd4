// Kernels of the unrestricted perturbative triples for one occupied triple:
// aaa (i > j > k of one spin, called alpha) and aab (i > j alpha, k beta),
// on slices the driver has placed in memory (layouts in
// unrestricted_triples_kernels.cpp). One process, no records.
#pragma once

namespace qv {

// W[a + Nva b + Nva^2 c], the doubles intermediate, antisymmetric in a, b, c.
void uG32aaa(double* W, const double* Sj, const double* Si, const double* Sk, const double* Rj, const double* Ri,
             const double* Rk, const double* Tj, const double* Ti, const double* Tk, int j, int i, int k, int Noa,
             int Nva);
// W[a + Nva b + Nva^2 c] (a, b alpha, c beta), antisymmetric in a, b.
void uG32aab(double* W, const double* Si, const double* Sbaj, const double* Sbai, const double* Sabk, const double* Rj,
             const double* Ri, const double* Rbaj, const double* Rbai, const double* Rabk, const double* Tj,
             const double* Ti, const double* Ubaj, const double* Ubai, const double* Uk, int j, int i, int k, int Noa,
             int Nob, int Nva, int Nvb);
// The singles intermediates W1 of the two cases.
void uG31aaa(double* W1, const double* Bj, const double* Bi, const double* Bk, const double* ta, int j, int i, int k,
             int Nva);
void uG31aab(double* W1, const double* Bj, const double* Bi, const double* Babk, const double* ta, const double* tb,
             int j, int i, int k, int Nva, int Nvb);
// Add the triple's energy W^2/(6D) (aaa) or W^2/(2D) (aab) to *E, with
// D = e_i + e_j + e_k - e_a - e_b - e_c; dE/d(eo), dE/d(ev) to do, dv;
// V = dE/dW overwritten.
void uE32aaa(const double* W, double* V, const double* eo, const double* ev, double* do_, double* dv, double* E, int j,
             int i, int k, int Nva);
void uE32aab(const double* W, double* V, const double* eoa, const double* eob, const double* eva, const double* evb,
             double* doa, double* dob, double* dva, double* dvb, double* E, int j, int i, int k, int Nva, int Nvb);
// Both parts: the doubles one to *E32, the singles one W W1/(6D) or
// W W1/(2D) to *E31; V, V1 the derivatives of E32 + E31 by W and W1.
void uE321aaa(const double* W, const double* W1, double* V, double* V1, const double* eo, const double* ev, double* do_,
              double* dv, double* E32, double* E31, int j, int i, int k, int Nva);
void uE321aab(const double* W, const double* W1, double* V, double* V1, const double* eoa, const double* eob,
              const double* eva, const double* evb, double* doa, double* dob, double* dva, double* dvb, double* E32,
              double* E31, int j, int i, int k, int Nva, int Nvb);

// Add dE/d(slices) of the triple's energy from V (and V1), for the
// symmetric inputs: integrals and mixed doubles their plain derivative,
// same-spin doubles 4 times it, the mixed vvoo block a quarter of it.
void uP32aaa(const double* V, const double* Sj, const double* Si, const double* Sk, const double* Rj, const double* Ri,
             const double* Rk, const double* Tj, const double* Ti, const double* Tk, double* dSj, double* dSi,
             double* dSk, double* dRj, double* dRi, double* dRk, double* dTj, double* dTi, double* dTk, int j, int i,
             int k, int Noa, int Nva);
void uP32aab(const double* V, const double* Si, const double* Sbaj, const double* Sbai, const double* Sabk,
             const double* Rj, const double* Ri, const double* Rbaj, const double* Rbai, const double* Rabk,
             const double* Tj, const double* Ti, const double* Ubaj, const double* Ubai, const double* Uk, double* dSi,
             double* dSbaj, double* dSbai, double* dSabk, double* dRj, double* dRi, double* dRbaj, double* dRbai,
             double* dRabk, double* dTj, double* dTi, double* dUbaj, double* dUbai, double* dUk, int j, int i, int k,
             int Noa, int Nob, int Nva, int Nvb);
void uP31aaa(const double* V1, const double* Bj, const double* Bi, const double* Bk, const double* ta, double* dBj,
             double* dBi, double* dBk, double* dta, int j, int i, int k, int Nva);
void uP31aab(const double* V1, const double* Bj, const double* Bi, const double* Babk, const double* ta,
             const double* tb, double* dBj, double* dBi, double* dBabk, double* dta, double* dtb, int j, int i, int k,
             int Nva, int Nvb);

}  // namespace qv
