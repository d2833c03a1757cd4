// One-electron blocks of two shells given explicitly (centre, exponents,
// coefficients, l) and of one atom's functions against one s-type Gaussian,
// and the integrals of an atom's functions over all space. Unnormalised
// primitives S_lm(r - A) exp(-a |r - A|^2) times the coefficients passed;
// the first shell's component fastest; outputs cleared first. Primitive
// pairs with ab R^2/(a + b) > -ln thr (50 for thr <= 0) are skipped. Bohr.
//
//   Sccij    overlap (order 0), its derivatives by RA (order 1: x, y, z;
//            order 2: xx, xy, yy, xz, yz, zz); (2lA+1)(2lB+1) per component
//   Sccrrij  S, x_A, y_A, z_A, x_A^2, y_A^2, z_A^2, x_A y_A, x_A z_A, y_A z_A
//   Tccij    kinetic energy (-1/2 nabla^2) and its RA-derivatives as Sccij
//   Sobij    out[mu] = <g | mu> over the functions of atom block B at RB,
//            g = sum_k c_k exp(-e_k |r - S|^2); Sobxij: 3 n derivatives by S;
//            Sobxyij: 6 n second derivatives by S (xx, xy, yy, xz, yz, zz)
//   S0bi     out[mu] = int mu dr (s functions only non-zero)
//   Sbri     out: int mu, then the x, y, z first moments about the atom (4 n)
//   Sari     one primitive of degree l, exponent a: int, x, y, z moments of
//            its 2l + 1 harmonics from the one-centre moment tables X, Y, Z
// An order outside 0 .. 2 or a shell above l = 9 stops the run with one line.
#pragma once

namespace qv {

struct AtomicBasisBlock;

void Sccij(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
           const double* coefA, double thr, const double* coefB, int nA, int nB, unsigned lA, unsigned lB, int order);
void Sccrrij(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
             const double* coefA, double thr, const double* coefB, int nA, int nB, unsigned lA, unsigned lB);
void Tccij(double* out, const double* RA, const double* RB, const double* expA, const double* expB,
           const double* coefA, double thr, const double* coefB, int nA, int nB, unsigned lA, unsigned lB, int order);
void Sobij(double* out, const double* S, const double* RB, const double* e, const double* c, const AtomicBasisBlock* B,
           double thr, int ns);
void Sobxij(double* out, const double* S, const double* RB, const double* e, const double* c,
            const AtomicBasisBlock* B, double thr, int ns);
void Sobxyij(double* out, const double* S, const double* RB, const double* e, const double* c,
             const AtomicBasisBlock* B, double thr, int ns);
void S0bi(const AtomicBasisBlock* A, double* out);
// Defined once, in one_centre_moments.cpp.
void Sbri(double* out, const AtomicBasisBlock* A);
void Sari(double* out, const double* X, const double* Y, const double* Z, int l);

}  // namespace qv
