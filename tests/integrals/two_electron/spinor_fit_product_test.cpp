// The two-spinor three-index kernel add_V44LLL (the values V44fffI stores)
// against the four-index kernel V44LLLL under an exact fit. A shell G of one
// s primitive g (exponent a) without small components has pair densities
// g^2 delta(kc, kd) for its two spinors, and g^2 is the s Gaussian m of
// exponent 2a up to a constant k. So the one-function fit {m} is exact for
// the pair (G G): (ab|G G) = (ab|m) V(m m)^-1 (m|G G) = k (m|ab) for every
// spinor pair (a, b) of the other shells, small components, j-dependent sets
// and p and d shells included, with k = (G G|G G) / (m|G G) from the ghost
// pair alone; the spin-flip density of G gives zero. The three-index value
// with a in the A slot and b in the B slot is the four-index V1 = (ab|cd)
// with the same slots (and V2 = (ba|cd) the one with A and B exchanged).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "integrals/shell_pairs/coulomb_types.hpp"
#include "integrals/shell_pairs/four_component_spinor_quartets.hpp"
#include "integrals/shell_pairs/four_component_three_index.hpp"
#include "integrals/shell_pairs/one_centre_hermite.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "support/atomic_support.hpp"
#include "two_electron_fixture.hpp"

namespace qv {
namespace {

using cplx = std::complex<double>;

class SpinorFitProduct : public TwoElectron {
 protected:
  static constexpr double kGhost = 0.7;
  void SetUp() override {
    TwoElectron::SetUp();
    m_ = test_molecule({{8, 0.1, -0.2, 0.3, "STO-3G"}, {1, 1.9, 0.4, -0.5, "STO-3G"}, {6, -0.6, 1.7, 1.2, "STO-3G"}});
    b_ = staged_basis({{staged_shell(0, {5.0, 1.1}, {0.4, 0.7}, 1.0), staged_shell(1, {0.9}, {1.0}, 1.0),
                        staged_shell(2, {0.7}, {1.0}, 1.0)},
                       {staged_shell(0, {1.3, 0.4}, {0.6, 0.5}, 1.0), staged_shell(1, {1.2, 0.5}, {0.5, 0.6}, 1.0)},
                       {staged_shell(0, {kGhost}, {1.0})}},
                      m_->xyz);
    // j-dependent small sets on l > 0, so both spinor kinds are tested.
    for (int a = 0; a < 2; ++a) {
      AtomicBasisBlock* x = b_->atoms[a];
      for (int p = 0; p < x->np; ++p)
        for (int sh = 0; sh < x->ns; ++sh) {
          const int64_t k = int64_t{p} * x->ns + sh;
          x->c2[k] = x->c1[k] != 0.0 ? x->c1[k] + 0.05 * (k % 3) : 0.0;
          const bool s = x->lshell[sh] == 0;
          x->c3[k] = x->c1[k];
          x->c4[k] = s ? x->c2[k] : 1.7 * x->c2[k];
        }
    }
    f_ = staged_basis({{staged_shell(0, {3.0}, {1.0})}, {staged_shell(0, {1.0}, {1.0})},
                       {staged_shell(0, {2.0 * kGhost}, {1.0})}},
                      m_->xyz);
  }
  PrimitivePair* pair_list(int i, int l, int j, int k, int32_t* n) const {
    PrimitivePair* p = nullptr;
    const AtomicBasisBlock *X = b_->atoms[i], *Y = b_->atoms[j];
    setdLL(&p, n, X, Y, b_->xyz + 3 * i, b_->xyz + 3 * j, 0.0, l, k, 2, 5);
    if (*n > 0) prod44LL(p, X, Y, b_->xyz + 3 * i, b_->xyz + 3 * j, *n, l, k);
    return p;
  }
  // add_V44LLL of the ghost fit function with shells of degree la on atom i
  // (A slot) and lb on atom j (B slot): [c_B][c_A][spinor B][spinor A].
  std::vector<cplx> three(int i, int la, int j, int lb) const {
    int32_t np = 0, nf = 0;
    PrimitivePair* pairs = pair_list(i, la, j, lb, &np);
    PrimitivePair* fit = nullptr;
    const AtomicBasisBlock* K = f_->atoms[2];
    setdL(&fit, &nf, K, f_->xyz + 6, 0, 1);
    prodL(fit, nf, K, f_->xyz + 6, 0);
    const int sA = b_->atoms[i]->nsl[la], sB = b_->atoms[j]->nsl[lb];
    const int64_t n = int64_t{sA} * sB * (4 * la + 2) * (4 * lb + 2);
    std::vector<double> out(2 * n, 0.0);
    if (np > 0) add_V44LLL(out.data(), fit, pairs, K, b_->atoms[i], b_->atoms[j], Threshold(0.0), nf, np, 0, la, lb);
    arena_free(fit);
    if (pairs != nullptr) arena_free(pairs);
    std::vector<cplx> v(n);
    for (int64_t e = 0; e < n; ++e) v[e] = {out[2 * e], out[2 * e + 1]};
    return v;
  }
  // V44LLLL of (A B|G G): [c_B][c_A][kd][kc][spinor B][spinor A][x], x = V1, V2.
  std::vector<cplx> four(int i, int la, int j, int lb) const {
    int32_t n1 = 0, n2 = 0;
    PrimitivePair* ab = pair_list(i, la, j, lb, &n1);
    PrimitivePair* gg = pair_list(2, 0, 2, 0, &n2);
    const int sA = b_->atoms[i]->nsl[la], sB = b_->atoms[j]->nsl[lb];
    const int64_t n = int64_t{sA} * sB * spinor_quartet_size(la, lb, 0, 0);
    std::vector<double> out(2 * n, 0.0);
    if (n1 > 0)
      V44LLLL(out.data(), ab, gg, b_->atoms[i], b_->atoms[j], b_->atoms[2], Threshold(0.0), b_->atoms[2], n1, n2, la,
              lb, 0, 0);
    arena_free(gg);
    if (ab != nullptr) arena_free(ab);
    std::vector<cplx> v(n);
    for (int64_t e = 0; e < n; ++e) v[e] = {out[2 * e], out[2 * e + 1]};
    return v;
  }
  // k = (G G|G G) / (m|G G) from spinor 0 of the ghost pair.
  cplx ratio() const {
    const std::vector<cplx> t = three(2, 0, 2, 0), q = four(2, 0, 2, 0);
    return q[0] / t[0];
  }
  BasisBlock* f_ = nullptr;
};

// Largest |four - k three| over the shell pair for the spin-diagonal ghost
// densities, largest |four| for the spin-flip ones, and the largest |four|.
struct Deviation {
  double diagonal = 0.0, flip = 0.0, size = 0.0;
};

TEST_F(SpinorFitProduct, ExactFitOfTheProductGivesTheFourIndexValues) {
  const cplx k = ratio();
  ASSERT_GT(std::abs(k), 1e-3);
  EXPECT_LT(std::abs(k.imag()), 1e-14 * std::abs(k));  // a product of real Gaussians
  struct Case {
    int i, la, j, lb;
  };
  const Case cases[] = {{0, 0, 0, 0}, {0, 1, 1, 0}, {1, 1, 0, 2}, {0, 2, 0, 1}, {1, 1, 1, 1}, {0, 2, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "atoms " << c.i << " " << c.j << " l " << c.la << " " << c.lb);
    const std::vector<cplx> t = three(c.i, c.la, c.j, c.lb), q = four(c.i, c.la, c.j, c.lb);
    const std::vector<cplx> tswap = three(c.j, c.lb, c.i, c.la);
    const int na = 4 * c.la + 2, nb = 4 * c.lb + 2;
    const int sA = b_->atoms[c.i]->nsl[c.la], sB = b_->atoms[c.j]->nsl[c.lb];
    Deviation v1, v2;
    for (int cb = 0; cb < sB; ++cb)
      for (int ca = 0; ca < sA; ++ca)
        for (int kd = 0; kd < 2; ++kd)
          for (int kc = 0; kc < 2; ++kc)
            for (int ib = 0; ib < nb; ++ib)
              for (int ia = 0; ia < na; ++ia) {
                const int64_t quartet = int64_t{cb} * sA + ca;
                const int64_t e = quartet * spinor_quartet_size(c.la, c.lb, 0, 0) +
                                  2 * ((((int64_t{kd} * 2 + kc) * nb + ib) * na) + ia);
                const cplx want1 = k * t[(quartet * nb + ib) * na + ia];
                // (ba|..): the three-index value with b in the A slot.
                const cplx want2 = k * tswap[((int64_t{ca} * sB + cb) * na + ia) * nb + ib];
                for (int x = 0; x < 2; ++x) {
                  Deviation& d = x == 0 ? v1 : v2;
                  const cplx got = q[e + x];
                  d.size = std::max(d.size, std::abs(got));
                  if (kc == kd)
                    d.diagonal = std::max(d.diagonal, std::abs(got - (x == 0 ? want1 : want2)));
                  else
                    d.flip = std::max(d.flip, std::abs(got));
                }
              }
    EXPECT_GT(v1.size, 1e-3);
    EXPECT_LT(v1.diagonal, 1e-12 * v1.size);
    EXPECT_LT(v2.diagonal, 1e-12 * v2.size);
    EXPECT_LT(v1.flip, 1e-13 * v1.size);
    EXPECT_LT(v2.flip, 1e-13 * v2.size);
  }
}

// The small densities of the pairs move the values well above the tolerance
// of the test above, so it tells the kernels' small-component terms apart
// from their omission.
TEST_F(SpinorFitProduct, SmallComponentsCarryAVisiblePartOfTheValues) {
  const std::vector<cplx> t = three(0, 1, 1, 0);
  for (int a = 0; a < 2; ++a) {
    AtomicBasisBlock* x = b_->atoms[a];
    for (int64_t e = 0; e < int64_t{x->np} * x->ns; ++e) x->c2[e] = x->c4[e] = 0.0;
  }
  const std::vector<cplx> t0 = three(0, 1, 1, 0);
  double moved = 0.0, size = 0.0;
  for (size_t e = 0; e < t.size(); ++e) {
    moved = std::max(moved, std::abs(t[e] - t0[e]));
    size = std::max(size, std::abs(t[e]));
  }
  EXPECT_GT(moved, 1e-3 * size);
}

}  // namespace
}  // namespace qv
