// Tests: tests/integrals/shell_pairs/one_centre_moments_test.cpp.
#include "integrals/shell_pairs/one_centre_moments.hpp"

#include <cmath>
#include <numbers>

#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/overlap_tables.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "numlib/numerics/vector.hpp"

namespace qv {

namespace {

constexpr int kMaxCart = ncart(kSpharmMaxDegree);

}  // namespace

// The tables are read up to power l + 1, and l may not exceed kSpharmMaxDegree, which sizes the
// stack rows. For l = 1 and the monomial x, the integral row gets X[1] Y[0] Z[0], zero by
// symmetry, and the x-moment row X[2] Y[0] Z[0].
void Sari(double* out, const double* X, const double* Y, const double* Z, int l) {
  double cart[4][kMaxCart];
  const int8_t* t = cartlist(l);
  for (int i = 0; i < ncart(l); ++i, t += 3) {
    const int ax = t[0], ay = t[1], az = t[2];
    cart[0][i] = X[ax] * Y[ay] * Z[az];
    cart[1][i] = X[ax + 1] * Y[ay] * Z[az];
    cart[2][i] = X[ax] * Y[ay + 1] * Z[az];
    cart[3][i] = X[ax] * Y[ay] * Z[az + 1];
  }
  for (int c = 0; c < 4; ++c) spharm(cart[c], out + c * nharm(l), l, 0);
}

void Sbri(double* out, const AtomicBasisBlock* A) {
  const int64_t n = A->nf;
  clear(out, 4 * n, 0.0);
  double m[kSpharmMaxDegree + 3];
  double block[4 * nharm(kSpharmMaxDegree)];
  for (int p = 0; p < A->np; ++p) {
    const double a = A->exps[p];
    // One table serves all three axes because the Gaussian is isotropic about the atom. Power
    // lhigh + 1 is what the first moments of the highest degree read.
    m[0] = std::sqrt(std::numbers::pi / a);
    s0xint(m, A->lhigh[p] + 1, a);
    for (int s = 0; s < A->ns; ++s) {
      const double c = A->c1[int64_t{p} * A->ns + s];
      if (c == 0.0) continue;
      const int l = A->lshell[s], w = nharm(l);
      Sari(block, m, m, m, l);
      // block is packed by the shell's own width w, whereas out keeps the stride n of the whole
      // atom.
      for (int k = 0; k < 4; ++k)
        for (int i = 0; i < w; ++i) out[k * n + A->fshell[s] + i] += c * block[k * w + i];
    }
  }
}

}  // namespace qv
