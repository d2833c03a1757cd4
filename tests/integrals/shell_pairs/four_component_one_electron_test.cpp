// Scalar four-component one-electron blocks: reductions to the
// non-relativistic kernels (zero small sets give S^LL = Sbbij and zero T
// arrays; T^SS is Tbbij over the second sets; the mixed arrays are Tbbij
// with one set of each kind, built as blocks whose first sets are swapped
// in), the exchange of the two atoms, the derivative forms against central
// differences of the values, and component 0 of the moment forms.
#include "integrals/shell_pairs/four_component_one_electron.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "integrals/shell_pairs/overlap_kinetic.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "runtime/arena.hpp"
#include "support/atomic_support.hpp"

namespace qv {
namespace {

class FourComponentBlocks : public testing::Test {
 protected:
  void SetUp() override { memm(nullptr, uint64_t{1} << 26, 0); }
  static AtomicBasisBlock* block(const std::vector<StagedShell>& shells) {
    AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
    atbnorm(b, 0);
    return b;
  }
  // s to f with contractions; the small sets a different contraction of the
  // same primitives (and one shell whose large coefficient on a primitive
  // is zero but whose small one is not).
  static AtomicBasisBlock* atom(double scale) {
    AtomicBasisBlock* b = block({staged_shell(0, {5.0 * scale, 1.1 * scale, 0.3 * scale}, {0.3, 0.5, 0.4}),
                                 staged_shell(1, {1.4 * scale, 0.4 * scale}, {0.6, 0.5}),
                                 staged_shell(2, {0.9 * scale}, {1.0}), staged_shell(3, {0.7 * scale}, {1.0})});
    for (int64_t k = 0; k < int64_t{b->np} * b->ns; ++k) b->c2[k] = (0.01 + 0.003 * (k % 5)) * (b->c1[k] + 0.2);
    return b;
  }
  // A copy of b, with set 2 moved into set 1 when small is set.
  static AtomicBasisBlock* with_first(const AtomicBasisBlock* b, bool small) {
    unsigned char* bytes = arena_alloc<unsigned char>(b->size);
    std::memcpy(bytes, b, b->size);
    AtomicBasisBlock* c = reinterpret_cast<AtomicBasisBlock*>(bytes);
    atbmem(c);
    if (small)
      for (int64_t k = 0; k < int64_t{c->np} * c->ns; ++k) c->c1[k] = b->c2[k];
    return c;
  }
};

struct FourArrays {
  std::vector<double> SLL, TSL, TLS, TSS;
  explicit FourArrays(int64_t n) : SLL(n), TSL(n), TLS(n), TSS(n) {}
};

FourArrays four_values(const AtomicBasisBlock* A, const AtomicBasisBlock* B, const double* RA, const double* RB) {
  FourArrays a(int64_t{A->nf} * B->nf);
  S4bbij(a.SLL.data(), a.TSL.data(), a.TLS.data(), a.TSS.data(), A, B, 0.0, RA, RB);
  return a;
}

const double kFourRA[3] = {0.1, 0.2, -0.1}, kFourRB[3] = {0.5, -0.3, 0.6};

TEST_F(FourComponentBlocks, ReduceToTheNonRelativisticBlocks) {
  AtomicBasisBlock* A = atom(1.0);
  AtomicBasisBlock* B = atom(1.4);
  const int64_t n = int64_t{A->nf} * B->nf;
  const FourArrays a = four_values(A, B, kFourRA, kFourRB);
  // Reference: Sbbij, and Tbbij over blocks whose first sets are the wanted ones.
  std::vector<double> S(n), T(4 * n);
  Sbbij(S.data(), A, B, kFourRA, kFourRB, 0.0);
  const AtomicBasisBlock* As = with_first(A, true);
  const AtomicBasisBlock* Bs = with_first(B, true);
  struct Case {
    const char* name;
    const AtomicBasisBlock *a, *b;
    const std::vector<double>* got;
  } cases[] = {{"TSL", As, B, &a.TSL}, {"TLS", A, Bs, &a.TLS}, {"TSS", As, Bs, &a.TSS}};
  for (int64_t k = 0; k < n; ++k) EXPECT_NEAR(a.SLL[k], S[k], 1e-14 * (1.0 + std::fabs(S[k])));
  for (const Case& c : cases) {
    Tbbij(kFourRA, kFourRB, c.a, c.b, T.data(), 0.0);
    for (int64_t k = 0; k < n; ++k)
      EXPECT_NEAR((*c.got)[k], T[k], 1e-14 * (1.0 + std::fabs(T[k]))) << c.name << " element " << k;
  }
  // Zero small sets: only S^LL is left.
  for (AtomicBasisBlock* x : {A, B})
    for (int64_t k = 0; k < int64_t{x->np} * x->ns; ++k) x->c2[k] = 0.0;
  const FourArrays z = four_values(A, B, kFourRA, kFourRB);
  for (int64_t k = 0; k < n; ++k) {
    EXPECT_EQ(z.SLL[k], a.SLL[k]);
    EXPECT_EQ(z.TSL[k], 0.0);
    EXPECT_EQ(z.TLS[k], 0.0);
    EXPECT_EQ(z.TSS[k], 0.0);
  }
}

TEST_F(FourComponentBlocks, ExchangingTheAtomsTransposes) {
  AtomicBasisBlock* A = atom(1.0);
  AtomicBasisBlock* B = atom(0.8);
  const int nA = A->nf, nB = B->nf;
  const FourArrays ab = four_values(A, B, kFourRA, kFourRB);
  const FourArrays ba = four_values(B, A, kFourRB, kFourRA);
  for (int nu = 0; nu < nB; ++nu)
    for (int mu = 0; mu < nA; ++mu) {
      const int64_t x = mu + int64_t{nA} * nu, y = nu + int64_t{nB} * mu;
      EXPECT_NEAR(ab.SLL[x], ba.SLL[y], 1e-14);
      EXPECT_NEAR(ab.TSS[x], ba.TSS[y], 1e-14);
      EXPECT_NEAR(ab.TSL[x], ba.TLS[y], 1e-14);
      EXPECT_NEAR(ab.TLS[x], ba.TSL[y], 1e-14);
    }
}

// First and second derivatives by the first centre against central
// differences (step 1e-4 bohr), and component 0 of the moment forms.
TEST_F(FourComponentBlocks, DerivativesAndMomentsOfTheValues) {
  AtomicBasisBlock* A = atom(1.0);
  AtomicBasisBlock* B = atom(1.2);
  const int64_t n = int64_t{A->nf} * B->nf;
  FourArrays x(3 * n), xy(6 * n), r(4 * n), xr(16 * n);
  S4bbxij(x.SLL.data(), x.TSL.data(), x.TLS.data(), x.TSS.data(), A, B, 0.0, kFourRA, kFourRB);
  S4bbxyij(kFourRA, kFourRB, A, B, xy.SLL.data(), xy.TSL.data(), 0.0, xy.TLS.data(), xy.TSS.data());
  S4bbrij(r.SLL.data(), r.TSL.data(), r.TLS.data(), r.TSS.data(), A, B, 0.0, kFourRA, kFourRB);
  S4bbxrij(xr.SLL.data(), xr.TSL.data(), xr.TLS.data(), xr.TSS.data(), A, B, 0.0, kFourRA, kFourRB);
  const FourArrays v = four_values(A, B, kFourRA, kFourRB);
  const double h = 1e-4;
  auto shifted = [&](int d, double s, int e = -1, double t = 0.0) {
    double R[3] = {kFourRA[0], kFourRA[1], kFourRA[2]};
    R[d] += s;
    if (e >= 0) R[e] += t;
    return four_values(A, B, R, kFourRB);
  };
  auto pick = [](const FourArrays& a, int k) -> const std::vector<double>& {
    return k == 0 ? a.SLL : k == 1 ? a.TSL : k == 2 ? a.TLS : a.TSS;
  };
  constexpr int kFourPairs[6][2] = {{0, 0}, {0, 1}, {1, 1}, {0, 2}, {1, 2}, {2, 2}};
  for (int d = 0; d < 3; ++d) {
    const FourArrays p = shifted(d, h), m = shifted(d, -h);
    for (int k = 0; k < 4; ++k)
      for (int64_t e = 0; e < n; ++e) {
        const double fd = (pick(p, k)[e] - pick(m, k)[e]) / (2 * h);
        EXPECT_NEAR(pick(x, k)[d * n + e], fd, 1e-7 * (1.0 + std::fabs(fd))) << "array " << k << " d " << d;
        EXPECT_NEAR(pick(xr, k)[(4 + 4 * d) * n + e], pick(x, k)[d * n + e], 1e-13);
      }
  }
  for (int c = 0; c < 6; ++c) {
    const int d = kFourPairs[c][0], e = kFourPairs[c][1];
    const FourArrays pp = shifted(d, h, e, h), pm = shifted(d, h, e, -h), mp = shifted(d, -h, e, h),
                     mm = shifted(d, -h, e, -h);
    for (int k = 0; k < 4; ++k)
      for (int64_t i = 0; i < n; ++i) {
        const double fd = (pick(pp, k)[i] - pick(pm, k)[i] - pick(mp, k)[i] + pick(mm, k)[i]) / (4 * h * h);
        EXPECT_NEAR(pick(xy, k)[c * n + i], fd, 2e-5 * (1.0 + std::fabs(fd))) << "array " << k << " c " << c;
      }
  }
  for (int k = 0; k < 4; ++k)
    for (int64_t e = 0; e < n; ++e) {
      EXPECT_EQ(pick(r, k)[e], pick(v, k)[e]);
      EXPECT_NEAR(pick(xr, k)[e], pick(v, k)[e], 1e-15);
    }
  // The moment of the first array is Sbbrij's.
  std::vector<double> Sr(4 * n);
  Sbbrij(Sr.data(), A, B, kFourRA, kFourRB, 0.0);
  for (int64_t e = 0; e < 4 * n; ++e) EXPECT_NEAR(r.SLL[e], Sr[e], 1e-14);
}

TEST_F(FourComponentBlocks, ScreenedPairsAddNothing) {
  AtomicBasisBlock* A = atom(1.0);
  AtomicBasisBlock* B = atom(1.0);
  const double far[3] = {40.0, 0.0, 0.0};
  const int64_t n = int64_t{A->nf} * B->nf;
  FourArrays a(n);
  for (auto* v : {&a.SLL, &a.TSL, &a.TLS, &a.TSS}) std::fill(v->begin(), v->end(), 7.0);
  S4bbij(a.SLL.data(), a.TSL.data(), a.TLS.data(), a.TSS.data(), A, B, 1e-12, kFourRA, far);
  for (auto* v : {&a.SLL, &a.TSL, &a.TLS, &a.TSS})
    for (double x : *v) EXPECT_EQ(x, 0.0);
}

}  // namespace
}  // namespace qv
