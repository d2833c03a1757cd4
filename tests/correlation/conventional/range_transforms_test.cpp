// The orbital-range chain on 1, 2 and 3 processes (3 with a range of one
// orbital: processes without a slice), against dense sums over a model
// tensor with the full eightfold symmetry, g(mu nu|la si) = sum_P B_P(mu nu)
// B_P(la si), and a model two-particle density with the symmetry of a
// supermatrix over pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/conventional/range_transforms.hpp"
#include "correlation/conventional/second_quarter.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::range_transforms_test {
namespace {

using Vec = std::vector<double>;
constexpr int n = 7, first = 1;

// Unique values of (mu nu|la si) on the integral record are not needed: the
// chain starts from (mu nu|la i) slices written here from the model.
double g(int m, int u, int l, int s) {
  double t = 0.0;
  for (int P = 0; P < 4; ++P) {
    auto B = [P](int a, int b) {
      if (a < b) std::swap(a, b);
      return std::cos(0.3 + P + 0.7 * a + 0.45 * b + 0.1 * a * b);
    };
    t += B(m, u) * B(l, s);
  }
  return t;
}

Vec orbitals() {
  Vec C(n * n);
  for (int p = 0; p < n; ++p)
    for (int m = 0; m < n; ++m) C[m + n * p] = (m == p ? 1.0 : 0.0) + 0.3 * std::sin(0.4 + 1.7 * m + 0.9 * p);
  return C;
}

int pair_row(int64_t e) {
  int m = 0;
  while ((m + 1) * (m + 2) / 2 <= e) ++m;
  return m;
}

// (p q|r s) with the last three indices over orbitals of C (s, r, q) and p a basis function or orbital.
struct Dense {
  Vec C;
  double half(int mu, int nu, int la, int i) const {  // (mu nu|la i)
    double t = 0.0;
    for (int s = 0; s < n; ++s) t += g(mu, nu, la, s) * C[s + n * i];
    return t;
  }
  double three(int mu, int k, int j, int i) const {  // (mu k|j i), k j i orbitals
    double t = 0.0;
    for (int nu = 0; nu < n; ++nu)
      for (int la = 0; la < n; ++la) t += half(mu, nu, la, i) * C[nu + n * k] * C[la + n * j];
    return t;
  }
  double mo(int p, int k, int j, int i) const {
    double t = 0.0;
    for (int mu = 0; mu < n; ++mu) t += C[mu + n * p] * three(mu, k, j, i);
    return t;
  }
};

// A symmetric model supermatrix over the range pairs: [R, Q] = [Q, R].
double model_density(int64_t R, int64_t Q) {
  if (R < Q) std::swap(R, Q);
  return 0.2 * std::sin(1.3 + 0.7 * R + 0.31 * Q) + (R == Q ? 0.5 : 0.0);
}

void write_slices(const char* name, int ns, int64_t S, const std::function<double(int64_t, int)>& f) {
  disk_alloc(name, 8 * local_slices(ns) * S);
  Vec x(S);
  for (int64_t gs = Iproc, pos = 0; gs < ns; gs += Nproc, ++pos) {
    for (int64_t e = 0; e < S; ++e) x[e] = f(e, static_cast<int>(gs));
    disk_write(name, 8 * pos * S, x.data(), 8 * S);
  }
}

// Largest difference of the local slices (S values each) from want(position, slice).
double worst(const char* name, int ns, int64_t S, const std::function<double(int64_t, int)>& want) {
  Vec x(S);
  double w = 0.0;
  for (int64_t gs = Iproc, pos = 0; gs < ns; gs += Nproc, ++pos) {
    disk_read(name, 8 * pos * S, x.data(), 8 * S);
    for (int64_t e = 0; e < S; ++e) w = std::max(w, std::abs(x[e] - want(e, static_cast<int>(gs))));
  }
  double all = w;
  mpi_message(&all, 1, kMsgDouble, 0, '>');
  mpi_message(&all, 1, kMsgDouble, 0, 'b');
  return all;
}

class RangeTransforms : public testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
    d.C = orbitals();
    if (master) {
      disk_alloc("C", 8 * n * n);
      disk_write("C", 0, d.C.data(), 8 * n * n);
    }
  }
  void TearDown() override { disk_close(); }
  Dense d;
};

constexpr int64_t P = n * (n + 1) / 2;

TEST_P(RangeTransforms, ForwardChainGivesTheSupermatrix) {
  const int nr = GetParam();
  const int64_t c = nr * (nr + 1) / 2;
  write_slices("Rnnno", nr, n * P, [&](int64_t e, int i) {
    const int64_t pr = e % P;
    const int m = pair_row(pr), u = static_cast<int>(pr - m * (m + 1) / 2);
    return d.half(m, u, static_cast<int>(e / P), first + i);
  });
  RnnooI("Rnono", "Rnnoo", "Rnnno", "C", n, first, nr);
  RnoooI("Rnooo", "Rnnoo", "C", n, first, nr);
  EXPECT_LT(worst("Rnooo", nr, int64_t{n} * nr * nr,
                  [&](int64_t e, int i) {
                    return d.three(static_cast<int>(e % n), first + static_cast<int>((e / n) % nr),
                                   first + static_cast<int>(e / (n * nr)), first + i);
                  }),
            1e-12);
  RooooI("Roooo", "Rnooo", "C", n, first, nr);
  if (master) disk_alloc("super", 8 * c * (c + 1) / 2);
  RooooI1("super", "Roooo", nr);
  if (master) {
    Vec S(c * (c + 1) / 2);
    disk_read("super", 0, S.data(), 8 * S.size());
    double w = 0.0;
    for (int i = 0; i < nr; ++i)
      for (int j = 0; j <= i; ++j)
        for (int p = 0; p < nr; ++p)
          for (int k = 0; k <= p; ++k) {
            const int64_t R = packed_index(i, j), Q = packed_index(p, k);
            if (Q > R) continue;
            w = std::max(w, std::abs(S[packed_index(R, Q)] - d.mo(first + i, first + j, first + p, first + k)));
          }
    EXPECT_LT(w, 1e-12);
  }
  // Dealt back out, slice j row i is row (ij) of the supermatrix, both triangles.
  PooooI1("super", "Poooo", 0, nr);
  EXPECT_LT(worst("Poooo", nr, nr * c,
                  [&](int64_t e, int j) {
                    const int i = static_cast<int>(e / c), pk = static_cast<int>(e % c);
                    const int p = pair_row(pk), k = pk - p * (p + 1) / 2;
                    return d.mo(first + i, first + j, first + p, first + k);
                  }),
            1e-12);
}

TEST_P(RangeTransforms, BackwardChainAndContractions) {
  const int nr = GetParam();
  const int64_t c = nr * (nr + 1) / 2, cc = c * (c + 1) / 2;
  // Two slots; the second is dealt out.
  if (master) {
    Vec S(2 * cc, 9.0);
    for (int64_t R = 0; R < c; ++R)
      for (int64_t Q = 0; Q <= R; ++Q) S[cc + packed_index(R, Q)] = model_density(R, Q);
    disk_alloc("super", 8 * 2 * cc);
    disk_write("super", 0, S.data(), 8 * 2 * cc);
  }
  PooooI1("super", "Poooo", 1, nr);
  auto G = [&](int i, int j, int k, int l) { return model_density(packed_index(i, j), packed_index(k, l)); };
  const Vec& C = d.C;
  auto Cr = [&](int mu, int k) { return C[mu + n * (first + k)]; };

  PooooI("Poooo", "Pnooo", "C", n, first, nr);
  EXPECT_LT(worst("Pnooo", nr, int64_t{n} * nr * nr,
                  [&](int64_t e, int i) {
                    const int mu = static_cast<int>(e % n), l = static_cast<int>((e / n) % nr),
                              j = static_cast<int>(e / (n * nr));
                    double t = 0.0;
                    for (int k = 0; k < nr; ++k) t += Cr(mu, k) * G(j, i, k, l);
                    return t;
                  }),
            1e-12);
  PnoooI("Pnooo", "Pnnoo", "C", n, first, nr);
  auto W = [&](int mu, int nu, int j, int i) {
    double t = 0.0;
    for (int k = 0; k < nr; ++k)
      for (int l = 0; l < nr; ++l) t += Cr(mu, k) * Cr(nu, l) * G(j, i, k, l);
    return t;
  };
  EXPECT_LT(worst("Pnnoo", nr, nr * P,
                  [&](int64_t e, int i) {
                    const int64_t pr = e % P;
                    const int m = pair_row(pr), u = static_cast<int>(pr - m * (m + 1) / 2);
                    return W(m, u, static_cast<int>(e / P), i);
                  }),
            1e-12);
  PnnooI("Pnnoo", "Pnnno", "C", n, first, nr);
  EXPECT_LT(worst("Pnnno", nr, n * P,
                  [&](int64_t e, int i) {
                    const int64_t pr = e % P;
                    const int m = pair_row(pr), u = static_cast<int>(pr - m * (m + 1) / 2), la = static_cast<int>(e / P);
                    double t = 0.0;
                    for (int j = 0; j < nr; ++j) t += W(m, u, j, i) * Cr(la, j);
                    return t;
                  }),
            1e-12);

  // The generalised Fock columns over the (mu k|j l) slices of the model tensor.
  write_slices("Rnnno", nr, n * P, [&](int64_t e, int i) {
    const int64_t pr = e % P;
    const int m = pair_row(pr), u = static_cast<int>(pr - m * (m + 1) / 2);
    return d.half(m, u, static_cast<int>(e / P), first + i);
  });
  RnnooI("Rnono", "Rnnoo", "Rnnno", "C", n, first, nr);
  RnoooI("Rnooo", "Rnnoo", "C", n, first, nr);
  if (master) {
    disk_alloc("Gno", 8 * n * n);
    Vec z(n * n, 7.0);
    disk_write("Gno", 0, z.data(), 8 * n * n);
  }
  GnoooI("Gno", "Rnooo", "Poooo", n, first, nr);
  if (master) {
    Vec Gno(n * n);
    disk_read("Gno", 0, Gno.data(), 8 * n * n);
    double w = 0.0;
    for (int mu = 0; mu < n; ++mu)
      for (int m = 0; m < nr; ++m) {
        double t = 0.0;
        for (int j = 0; j < nr; ++j)
          for (int k = 0; k < nr; ++k)
            for (int l = 0; l < nr; ++l) t += d.three(mu, first + k, first + j, first + l) * G(j, l, k, m);
        w = std::max(w, std::abs(Gno[mu + n * (first + m)] - t));
      }
    EXPECT_LT(w, 1e-12);
    for (int p = 0; p < n; ++p) {  // the other columns stay
      if (p >= first && p < first + nr) continue;
      for (int mu = 0; mu < n; ++mu) EXPECT_EQ(Gno[mu + n * p], 7.0);
    }
  }

  // G(gamma) for a general symmetric gamma, and 2J - K for gamma = 2.
  for (const bool unit : {false, true}) {
    if (master) {
      Vec gam(c);
      for (int j = 0; j < nr; ++j)
        for (int l = 0; l <= j; ++l)
          gam[packed_index(j, l)] = unit ? (j == l ? 2.0 : 0.0) : 0.3 * std::cos(0.2 + j + 0.6 * l);
      disk_alloc("gamma", 8 * c);
      disk_write("gamma", 0, gam.data(), 8 * c);
      disk_alloc("Fo", 8 * P);
    }
    FnnooI("Fo", "Rnnoo", "Rnono", "gamma", n, nr);
    if (master) {
      Vec F(P), gam(c);
      disk_read("Fo", 0, F.data(), 8 * P);
      disk_read("gamma", 0, gam.data(), 8 * c);
      auto mo2 = [&](int mu, int nu, int j, int l) {  // (mu nu|j l) over range orbitals j, l
        double t = 0.0;
        for (int la = 0; la < n; ++la) t += d.half(mu, nu, la, first + l) * C[la + n * (first + j)];
        return t;
      };
      double w = 0.0;
      for (int mu = 0; mu < n; ++mu)
        for (int nu = 0; nu <= mu; ++nu) {
          double t = 0.0;
          for (int j = 0; j < nr; ++j)
            for (int l = 0; l < nr; ++l) {
              const double x = gam[packed_index(j, l)];
              double ex = 0.0;
              for (int k = 0; k < n; ++k) ex += d.half(mu, k, nu, first + l) * C[k + n * (first + j)];
              t += x * (mo2(mu, nu, j, l) - 0.5 * ex);
            }
          w = std::max(w, std::abs(F[packed_index(mu, nu)] - t));
        }
      EXPECT_LT(w, 1e-12) << (unit ? "2J - K" : "general gamma");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Ranges, RangeTransforms, testing::Values(1, 4));

}  // namespace
}  // namespace qv::range_transforms_test
