// The block products of the sparse multiplications (mi_mulmm1) against the
// route they replace, one mulmm call per pair of blocks in the order of Y's
// rows, bit for bit: random uneven blocks (1 to 33 functions, so both whole
// and partial strips of the packed kernels occur), dense patterns (whole X
// rows, packed once), thin ones (runs of one block), a C stored by half
// (runs over part of each X row) and mixed, with and without the norm
// screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "models/qm/sparse/sparse_products.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv::block_products_test {
namespace {

struct Blocks {
  std::vector<int32_t> cols, rs;
  std::vector<std::vector<double>> values;
  std::vector<double*> table;
};

std::vector<int32_t> offsets(std::mt19937& gen, int n) {
  std::uniform_int_distribution<int> size(1, 33);
  std::vector<int32_t> o(1, 0);
  for (int i = 0; i < n; ++i) o.push_back(o.back() + size(gen));
  return o;
}

// Entry (i, k) kept with probability density; block (i, k) holds
// (ro[i+1]-ro[i]) x (co[k+1]-co[k]) random values.
Blocks random_blocks(std::mt19937& gen, const std::vector<int32_t>& co, const std::vector<int32_t>& ro, int n,
                     double density, bool lower = false) {
  std::uniform_real_distribution<double> u(0.0, 1.0), v(-1.0, 1.0);
  Blocks B;
  B.rs.assign(1, 0);
  for (int i = 0; i < n; ++i) {
    for (int k = 0; k < n; ++k)
      if (u(gen) < density && (!lower || k <= i)) {
        B.cols.push_back(k);
        B.values.emplace_back(static_cast<size_t>(ro[i + 1] - ro[i]) * (co[k + 1] - co[k]));
        for (double& x : B.values.back()) x = v(gen);
      }
    B.rs.push_back(static_cast<int32_t>(B.cols.size()));
  }
  for (auto& b : B.values) B.table.push_back(b.data());
  B.cols.push_back(0);
  B.table.push_back(nullptr);
  return B;
}

std::vector<double> norms(const Blocks& B) {
  std::vector<double> s;
  for (const auto& b : B.values) {
    double t = 0.0;
    for (double x : b) t += x * x;
    s.push_back(t);
  }
  s.push_back(0.0);
  return s;
}

int size_of(const std::vector<int32_t>& o, int b) { return o[b + 1] - o[b]; }

// The old route: one product per pair of blocks.
void reference(Blocks& X, Blocks& Y, Blocks& C, const double* xn, const double* yn, double screen2, double alpha,
               const std::vector<int32_t>& co, const std::vector<int32_t>& inner, const std::vector<int32_t>& ro,
               int n) {
  for (int i = 0; i < n; ++i)
    for (int a = Y.rs[i]; a < Y.rs[i + 1]; ++a) {
      const int l = Y.cols[a];
      for (int b = X.rs[l]; b < X.rs[l + 1]; ++b) {
        const int t = X.cols[b];
        for (int j = C.rs[i]; j < C.rs[i + 1]; ++j)
          if (C.cols[j] == t && !(xn && screen2 >= xn[b] * yn[a]))
            mulmm(X.table[b], Y.table[a], C.table[j], size_of(co, t), size_of(inner, l), size_of(ro, i), alpha, 1.0,
                  1, 1, 1);
      }
    }
}

TEST(QmSparseProducts, PanelProductsGiveTheBitsOfBlockProducts) {
  struct Case {
    unsigned seed;
    int n;
    double dx, dy, dc;
    bool screen, lower;
  };
  const Case cases[] = {
      {1, 7, 1.0, 1.0, 1.0, false, false},  // dense: every row a tall product
      {2, 8, 0.9, 0.8, 0.9, false, false},  // nearly dense
      {3, 9, 0.3, 0.4, 0.3, false, false},  // thin: block by block
      {4, 9, 0.9, 0.9, 0.4, false, false},  // C uses part of X's rows
      {5, 8, 1.0, 1.0, 1.0, true, false},   // screened blocks cut the runs
      {6, 1, 1.0, 1.0, 1.0, false, false},  // one block
      {7, 9, 1.0, 1.0, 1.0, false, true},   // C by half: a run over the head of each X row
      {8, 9, 0.8, 1.0, 0.9, true, true},
  };
  for (const Case& c : cases) {
    std::mt19937 gen(c.seed);
    const int n = c.n;
    const auto co = offsets(gen, n), inner = offsets(gen, n), ro = offsets(gen, n);
    Blocks X = random_blocks(gen, co, inner, n, c.dx);
    Blocks Y = random_blocks(gen, inner, ro, n, c.dy);
    Blocks C = random_blocks(gen, co, ro, n, c.dc, c.lower);
    Blocks R = C;
    for (size_t b = 0; b + 1 < R.table.size(); ++b) R.table[b] = R.values[b].data();
    const std::vector<double> xn = norms(X), yn = norms(Y);
    // a screen between the smallest and largest norm products
    double lo = 1e300, hi = 0.0;
    for (size_t a = 0; a + 1 < yn.size(); ++a)
      for (size_t b = 0; b + 1 < xn.size(); ++b) {
        lo = std::min(lo, xn[b] * yn[a]);
        hi = std::max(hi, xn[b] * yn[a]);
      }
    const double screen2 = c.screen ? 0.5 * (lo + hi) * 0.05 : 0.0;
    const double* xp = c.screen ? xn.data() : nullptr;
    const double* yp = c.screen ? yn.data() : nullptr;
    const double alpha = -0.75;
    reference(X, Y, R, xp, yp, screen2, alpha, co, inner, ro, n);
    mi_mulmm1(X.table.data(), Y.table.data(), C.table.data(), xp, yp, co.data(), alpha, screen2, inner.data(),
              ro.data(), X.cols.data(), Y.cols.data(), C.cols.data(), X.rs.data(), Y.rs.data(), C.rs.data(), n);
    int differ = 0, changed = 0;
    for (size_t b = 0; b < C.values.size(); ++b)
      for (size_t e = 0; e < C.values[b].size(); ++e) {
        differ += std::memcmp(&C.values[b][e], &R.values[b][e], sizeof(double)) != 0;
        changed += 1;
      }
    EXPECT_EQ(differ, 0) << "seed " << c.seed << " of " << changed << " elements";
  }
}

}  // namespace
}  // namespace qv::block_products_test
