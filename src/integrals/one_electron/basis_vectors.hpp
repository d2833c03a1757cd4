// One number (or a few) per basis function, vectors over the N functions of
// the basis, one after another. Bohr.
//   SobN    out[mu] = <mu | g>, g = sum_k c_k exp(-a_k |r - C|^2) (n terms,
//           coefficients as given); SobxN: out[d N + mu] = d/dC_d (x, y, z);
//           SobxyN: out[k N + mu], second derivatives by C (xx, xy, yy, xz,
//           yz, zz). Every calling process gets the whole vector; no
//           messages. thr: the primitive-pair threshold.
//   S0bN    out[mu] = int mu dr (master only)
//   SbrN    out[mu] = int mu, out[N + mu], [2N + mu], [3N + mu] = int x mu,
//           int y mu, int z mu about the origin (master only)
#pragma once

namespace qv {

struct BasisBlock;

void SobN(double* out, const BasisBlock* basis, const double* C, const double* exponents, const double* coefficients,
          int n, double thr);
void SobxN(double* out, const BasisBlock* basis, const double* C, const double* exponents,
           const double* coefficients, int n, double thr);
void SobxyN(double* out, const BasisBlock* basis, const double* C, const double* exponents,
            const double* coefficients, int n, double thr);
void S0bN(const BasisBlock* basis, double* out);
void SbrN(const BasisBlock* basis, double* out);

}  // namespace qv
