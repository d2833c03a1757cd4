// The basis-function ladder on 2 and 3 processes against the dense
// sum_cd (ac|bd) t(c, d, j; i) over the water cc-pVDZ integrals of every
// process's record, transformed directly with one or two orbital sets: the
// closed shell leaves the pairs j > i alone, the unrestricted cases write
// the mirror blocks of the pairs they contract.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "correlation/conventional/conventional.hpp"
#include "correlation/conventional/transform_reference.hpp"

namespace qv {
namespace {

using test::Tensor;

class AoLadder : public TwoElectron {};

// (a c|b d) over the virtual columns from v_in (a, c) and v_out (b, d), four quarters;
// element at ((a V_in + c) V_out + b) V_out + d.
std::vector<double> virtual_integrals(const Tensor& X, const std::vector<double>& Ci, const std::vector<double>& Co,
                                      int64_t N, int64_t v_in, int64_t v_out) {
  const int64_t Vi = N - v_in, Vo = N - v_out;
  auto ci = [&](int64_t mu, int64_t p) { return Ci[mu + N * (v_in + p)]; };
  auto co = [&](int64_t mu, int64_t p) { return Co[mu + N * (v_out + p)]; };
  std::vector<double> a(N * N * N * std::max(Vi, Vo)), b(N * N * Vo * Vo);
  for (int64_t x = 0; x < N * N * N; ++x)
    for (int64_t d = 0; d < Vo; ++d) {
      double s = 0.0;
      for (int64_t si = 0; si < N; ++si) s += X[x * N + si] * co(si, d);
      a[x * Vo + d] = s;  // (mu nu|la d)
    }
  for (int64_t mn = 0; mn < N * N; ++mn)
    for (int64_t q = 0; q < Vo; ++q)
      for (int64_t d = 0; d < Vo; ++d) {
        double s = 0.0;
        for (int64_t la = 0; la < N; ++la) s += a[(mn * N + la) * Vo + d] * co(la, q);
        b[(mn * Vo + q) * Vo + d] = s;  // (mu nu|b d)
      }
  std::vector<double> c(N * Vi * Vo * Vo), g(Vi * Vi * Vo * Vo);
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t r = 0; r < Vi; ++r)
      for (int64_t e = 0; e < Vo * Vo; ++e) {
        double s = 0.0;
        for (int64_t nu = 0; nu < N; ++nu) s += b[(mu * N + nu) * Vo * Vo + e] * ci(nu, r);
        c[(mu * Vi + r) * Vo * Vo + e] = s;  // (mu c|b d)
      }
  for (int64_t p = 0; p < Vi; ++p)
    for (int64_t e = 0; e < Vi * Vo * Vo; ++e) {
      double s = 0.0;
      for (int64_t mu = 0; mu < N; ++mu) s += c[mu * Vi * Vo * Vo + e] * ci(mu, p);
      g[p * Vi * Vo * Vo + e] = s;  // (a c|b d)
    }
  return g;
}

// A second orbital set for the other spin.
std::vector<double> other_orbitals(int64_t N) {
  std::vector<double> C(N * N);
  for (int64_t p = 0; p < N; ++p)
    for (int64_t mu = 0; mu < N; ++mu)
      C[mu + N * p] = 0.3 * std::cos(0.5 * mu + 2.3 * p + 0.2 * mu * p) + (mu == p ? 0.7 : 0.0);
  return C;
}

void put_matrix(const char* name, const std::vector<double>& C) {
  if (!master) return;
  disk_alloc(name, 8 * static_cast<int64_t>(C.size()));
  disk_write(name, 0, C.data(), 8 * static_cast<int64_t>(C.size()));
}

// One sliced record [P, Q, R] over ns slices from f(p, q, r, slice).
template <class F>
void fill(const char* name, int64_t P, int64_t Q, int64_t R, int64_t ns, F f) {
  const int64_t S = P * Q * R;
  disk_alloc(name, 8 * S * local_slices(ns));
  std::vector<double> x(S);
  for (int64_t i = Iproc, pos = 0; i < ns; i += Nproc, ++pos) {
    for (int64_t r = 0; r < R; ++r)
      for (int64_t q = 0; q < Q; ++q)
        for (int64_t p = 0; p < P; ++p) x[p + P * (q + Q * r)] = f(p, q, r, i);
    disk_write(name, 8 * pos * S, x.data(), 8 * S);
  }
}

// Largest local difference of a sliced record from want(p, q, r, slice), over all processes.
template <class F>
double deviation(const char* name, int64_t P, int64_t Q, int64_t R, int64_t ns, F want) {
  const int64_t S = P * Q * R;
  std::vector<double> x(S);
  double e = 0.0;
  for (int64_t i = Iproc, pos = 0; i < ns; i += Nproc, ++pos) {
    disk_read(name, 8 * pos * S, x.data(), 8 * S);
    for (int64_t r = 0; r < R; ++r)
      for (int64_t q = 0; q < Q; ++q)
        for (int64_t p = 0; p < P; ++p) e = std::max(e, std::abs(x[p + P * (q + Q * r)] - want(p, q, r, i)));
  }
  mpi_message(&e, 1, kMsgDouble, 0, '>');
  mpi_message(&e, 1, kMsgDouble, 0, 'b');
  return e;
}

double amp(int64_t c, int64_t d, int64_t j, int64_t i) { return std::sin(0.3 + 0.7 * c + 1.1 * d + 0.5 * j + 1.9 * i); }
double res(int64_t c, int64_t d, int64_t j, int64_t i) { return std::cos(0.2 + 0.4 * c + 0.3 * d + 0.8 * j + 0.6 * i); }
double mirror0(int64_t c, int64_t d, int64_t j, int64_t i) { return std::sin(1.4 + 0.2 * c - 0.9 * d + 0.3 * j + i); }

struct LadderRow {
  const char* name;
  int kind;  // 0 closed shell, 1 same spin, 2 opposite spin
  int no_in, no_out;
  bool other_in, other_out;  // the second orbital set for that side
};

TEST_F(AoLadder, MatchesTheDenseFourVirtualSum) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const int nc = 1;
  const std::vector<double> Ca = test::test_orbitals(N), Cb = other_orbitals(N);
  put_matrix("Ca", Ca);
  put_matrix("Cb", Cb);
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  const LadderRow rows[] = {
      {"closed shell", 0, 4, 4, false, false},  {"same spin, alpha", 1, 4, 4, false, false},
      {"same spin, beta", 1, 3, 3, true, true}, {"opposite spin", 2, 4, 3, false, true},
      {"same spin, one orbital", 1, 1, 1, true, true},
  };
  for (const LadderRow& row : rows) {
    SCOPED_TRACE(testing::Message() << row.name << " on " << Nproc);
    const int no_in = row.no_in, no_out = row.no_out, nv_in = static_cast<int>(N) - nc - no_in,
              nv_out = static_cast<int>(N) - nc - no_out;
    const std::vector<double>& Ci = row.other_in ? Cb : Ca;
    const std::vector<double>& Co = row.other_out ? Cb : Ca;
    const std::vector<double> g = virtual_integrals(X, Ci, Co, N, nc + no_in, nc + no_out);
    const int64_t Vi = nv_in, Vo = nv_out;
    auto ladder = [&](int64_t a, int64_t b, int64_t j, int64_t i) {
      double s = 0.0;
      for (int64_t c = 0; c < Vi; ++c)
        for (int64_t d = 0; d < Vo; ++d) s += g[((a * Vi + c) * Vo + b) * Vo + d] * amp(c, d, j, i);
      return s;
    };
    auto visited = [&](int64_t j, int64_t i) { return row.kind == 0 ? j <= i : row.kind == 1 ? j < i : true; };
    // The final G(a, b, j; i) of a visited pair.
    auto updated = [&](int64_t a, int64_t b, int64_t j, int64_t i) { return res(a, b, j, i) + ladder(a, b, j, i); };
    fill("T", Vi, Vo, no_in, no_out, amp);
    fill("G", Vi, Vo, no_in, no_out, res);
    const char* C_in = row.other_in ? "Cb" : "Ca";
    const char* C_out = row.other_out ? "Cb" : "Ca";
    if (row.kind == 0) {
      TRnnnnc("G", "T", "VNNNN", C_in, "Ann", "Dnn", "Fnn", nc, no_in, nv_in, static_cast<int>(N));
    } else if (row.kind == 1) {
      TRnnnnu("G", "G", "T", "VNNNN", C_in, C_out, "Ann", "Dnn", "Fnn", nc, no_in, no_out, nv_in, nv_out,
              static_cast<int>(N), 1);
    } else {
      fill("G2", Vo, Vi, no_out, no_in, mirror0);
      TRnnnnu("G", "G2", "T", "VNNNN", C_in, C_out, "Ann", "Dnn", "Fnn", nc, no_in, no_out, nv_in, nv_out,
              static_cast<int>(N), 0);
      EXPECT_LT(deviation("G2", Vo, Vi, no_out, no_in,
                          [&](int64_t b, int64_t a, int64_t i, int64_t j) { return updated(a, b, j, i); }),
                1e-9);
      disk_free("G2");
    }
    EXPECT_LT(deviation("G", Vi, Vo, no_in, no_out,
                        [&](int64_t a, int64_t b, int64_t j, int64_t i) {
                          if (visited(j, i)) return updated(a, b, j, i);
                          // Same spin, j > i: the mirror of the pair (i; j).
                          if (row.kind == 1 && j > i) return updated(b, a, i, j);
                          return res(a, b, j, i);
                        }),
              1e-9);
    EXPECT_FALSE(disk_inquire("Ann"));
    for (const char* r : {"G", "T"}) disk_free(r);
  }
}

// The three-record form: antisymmetric same-spin amplitudes, every j != i of
// pp and qq and every pair of pq against the dense sums.
TEST_F(AoLadder, ThreeRecordFormMatchesTheDenseSum) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const int nc = 1, noa = 4, nob = 3, nva = static_cast<int>(N) - nc - noa, nvb = static_cast<int>(N) - nc - nob;
  const std::vector<double> Ca = test::test_orbitals(N), Cb = other_orbitals(N);
  put_matrix("Ca", Ca);
  put_matrix("Cb", Cb);
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  auto anti = [](int64_t c, int64_t d, int64_t j, int64_t i) {
    return amp(c, d, j, i) - amp(d, c, j, i) - amp(c, d, i, j) + amp(d, c, i, j);
  };
  struct Case {
    const char *G, *T;
    const std::vector<double>*Ci, *Co;
    int no_in, no_out;
    bool same;
  };
  const Case cases[3] = {{"Gpp", "Tpp", &Ca, &Ca, noa, noa, true},
                         {"Gqq", "Tqq", &Cb, &Cb, nob, nob, true},
                         {"Gpq", "Tpq", &Ca, &Cb, noa, nob, false}};
  for (const Case& c : cases) {
    const int64_t Vi = N - nc - c.no_in, Vo = N - nc - c.no_out;
    if (c.same)
      fill(c.T, Vi, Vo, c.no_in, c.no_out, anti);
    else
      fill(c.T, Vi, Vo, c.no_in, c.no_out, amp);
  }
  for (const Case& c : cases) fill(c.G, N - nc - c.no_in, N - nc - c.no_out, c.no_in, c.no_out, res);
  TRnnnnuI("Gpp", "Gqq", "Gpq", "Tpp", "Tqq", "Tpq", "VNNNN", "Ca", "Cb", "App", "Aqq", "Apq", "Dnn", "Fnn", nc, noa,
           nob, nva, nvb, static_cast<int>(N));
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.G << " on " << Nproc);
    const int64_t Vi = N - nc - c.no_in, Vo = N - nc - c.no_out;
    const std::vector<double> g = virtual_integrals(X, *c.Ci, *c.Co, N, nc + c.no_in, nc + c.no_out);
    EXPECT_LT(deviation(c.G, Vi, Vo, c.no_in, c.no_out,
                        [&](int64_t a, int64_t b, int64_t j, int64_t i) {
                          double want = res(a, b, j, i);
                          if (c.same && j == i) return want;
                          for (int64_t x = 0; x < Vi; ++x)
                            for (int64_t d = 0; d < Vo; ++d)
                              want += g[((a * Vi + x) * Vo + b) * Vo + d] * (c.same ? anti(x, d, j, i) : amp(x, d, j, i));
                          return want;
                        }),
              1e-9);
  }
  for (const char* r : {"App", "Aqq", "Apq", "Dnn", "Fnn"}) EXPECT_FALSE(disk_inquire(r));
  for (const char* r : {"Gpq", "Gqq", "Gpp", "Tpq", "Tqq", "Tpp"}) disk_free(r);
}

// The ladder's shares in the response: the virtual columns of the
// Lagrangian against the dense derivative of L = sum S~.(ac|bd) t by the
// two left coefficients, and the density through sum V.dP = L over the
// stored values of every process (pair-symmetric S and T).
TEST_F(AoLadder, LagrangianAndDensitySharesMatchTheDenseLadder) {
  load(water_a("cc-pVDZ"));
  write_record("VNNNN", b_, Writer::kGroups, 1e-12);
  write_record("P", b_, Writer::kGroups, 1e-12);
  const int64_t N = n_;
  const int nc = 1, no = 3, nv = static_cast<int>(N) - nc - no;
  const int64_t V = nv, v0 = nc + no;
  const std::vector<double> C = test::test_orbitals(N);
  put_matrix("C", C);
  const Tensor X = test::gathered_integrals("VNNNN", b_);
  auto cv = [&](int64_t mu, int64_t p) { return C[mu + N * (v0 + p)]; };
  // H(mu, c, b, d) = (mu c|b d), three quarters.
  std::vector<double> h1(N * N * N * V), h2(N * N * V * V), H(N * V * V * V);
  for (int64_t x = 0; x < N * N * N; ++x)
    for (int64_t d = 0; d < V; ++d) {
      double s = 0.0;
      for (int64_t si = 0; si < N; ++si) s += X[x * N + si] * cv(si, d);
      h1[x * V + d] = s;
    }
  for (int64_t mn = 0; mn < N * N; ++mn)
    for (int64_t b = 0; b < V; ++b)
      for (int64_t d = 0; d < V; ++d) {
        double s = 0.0;
        for (int64_t la = 0; la < N; ++la) s += h1[(mn * N + la) * V + d] * cv(la, b);
        h2[(mn * V + b) * V + d] = s;
      }
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t c = 0; c < V; ++c)
      for (int64_t e = 0; e < V * V; ++e) {
        double s = 0.0;
        for (int64_t nu = 0; nu < N; ++nu) s += h2[(mu * N + nu) * V * V + e] * cv(nu, c);
        H[(mu * V + c) * V * V + e] = s;
      }
  auto Hat = [&](int64_t mu, int64_t c, int64_t b, int64_t d) { return H[((mu * V + c) * V + b) * V + d]; };
  auto tt = [](int64_t c, int64_t d, int64_t j, int64_t i) { return amp(c, d, j, i) + amp(d, c, i, j); };
  auto ss = [](int64_t c, int64_t d, int64_t j, int64_t i) { return res(c, d, j, i) + res(d, c, i, j); };
  auto st = [&](int64_t a, int64_t b, int64_t j, int64_t i) { return 2.0 * ss(a, b, j, i) - ss(b, a, j, i); };
  fill("T", V, V, no, no, tt);
  fill("S", V, V, no, no, ss);
  // Y: occupied columns must stay, the virtual ones receive the share.
  auto y0 = [&](int64_t mu, int64_t p) { return std::sin(0.1 * mu + 0.37 * p); };
  std::vector<double> Y(N * N);
  for (int64_t p = 0; p < N; ++p)
    for (int64_t mu = 0; mu < N; ++mu) Y[mu + N * p] = y0(mu, p);
  put_matrix("Y", Y);
  YRnnnnc("S", "T", "VNNNN", "C", "Y", "Ann", "Dnn", "Fnn", nc, no, nv, static_cast<int>(N));
  // z = sum_cd (mu c|b d) t(c, d, j; i), z2 = sum_cd (b c|mu d) t(c, d, j; i).
  double worst_y = 0.0;
  if (master) {
    disk_read("Y", 0, Y.data(), 8 * N * N);
    for (int64_t p = 0; p < N; ++p)
      for (int64_t mu = 0; mu < N; ++mu) {
        double want = y0(mu, p);
        if (p >= v0) {
          const int64_t a = p - v0;
          for (int64_t i = 0; i < no; ++i)
            for (int64_t j = 0; j < no; ++j)
              for (int64_t b = 0; b < V; ++b) {
                double z = 0.0, z2 = 0.0;
                for (int64_t c = 0; c < V; ++c)
                  for (int64_t d = 0; d < V; ++d) {
                    z += Hat(mu, c, b, d) * tt(c, d, j, i);
                    z2 += Hat(mu, d, b, c) * tt(c, d, j, i);
                  }
                want += st(a, b, j, i) * z + st(b, a, j, i) * z2;
              }
        }
        worst_y = std::max(worst_y, std::abs(Y[mu + N * p] - want));
      }
  }
  EXPECT_LT(worst_y, 1e-9);
  // L = sum over all pairs of S~ . ladder.
  double L = 0.0;
  {
    // (a c|b d) from H with the last coefficient on mu.
    std::vector<double> g(V * V * V * V, 0.0);
    for (int64_t mu = 0; mu < N; ++mu)
      for (int64_t a = 0; a < V; ++a)
        for (int64_t e = 0; e < V * V * V; ++e) g[a * V * V * V + e] += cv(mu, a) * H[mu * V * V * V + e];
    for (int64_t i = 0; i < no; ++i)
      for (int64_t j = 0; j < no; ++j)
        for (int64_t a = 0; a < V; ++a)
          for (int64_t b = 0; b < V; ++b) {
            double z = 0.0;
            for (int64_t c = 0; c < V; ++c)
              for (int64_t d = 0; d < V; ++d) z += g[((a * V + c) * V + b) * V + d] * tt(c, d, j, i);
            L += st(a, b, j, i) * z;
          }
  }
  const std::vector<Entry> before = read_record("P", b_);
  TPnnnnc("S", "T", "P", "C", "Ann", "Dnn", nc, no, nv, static_cast<int>(N));
  const std::vector<Entry> after = read_record("P", b_), ints = read_record("VNNNN", b_);
  ASSERT_EQ(after.size(), ints.size());
  double VdP = 0.0;
  for (size_t e = 0; e < ints.size(); ++e)
    for (size_t x = 0; x < ints[e].v.size(); ++x) VdP += ints[e].v[x] * (after[e].v[x] - before[e].v[x]);
  mpi_message(&VdP, 1, kMsgDouble, 0, '+');
  if (master) {
    EXPECT_NEAR(VdP, L, 1e-9 * std::max(1.0, std::abs(L)));
  }
  for (const char* r : {"Ann", "Dnn", "Fnn"}) EXPECT_FALSE(disk_inquire(r));
  if (master) disk_free("Y");
  for (const char* r : {"S", "T"}) disk_free(r);
}

}  // namespace
}  // namespace qv
