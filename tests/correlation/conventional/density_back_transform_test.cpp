// The back-transformation of the closed-shell doubles density blocks and
// the orbital Lagrangian from them on 1, 2 and 3 processes, against dense
// sums over generic density slices, half-transformed integrals and
// coefficients (no symmetry assumed beyond the packed pairs).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "correlation/conventional/density_back_transform.hpp"
#include "correlation/conventional/slices.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {
namespace {

using Arr = std::vector<double>;

// The value depends on seed, x and s alone, so every process can make the same element without any
// exchange, and records made with different seeds hold different numbers. The quadratic term keeps
// a slice from being a plain sinusoid in x.
double wave(double seed, int64_t x, int64_t s) { return std::sin(seed + 0.61 * x + 1.37 * s + 0.003 * x * x); }

// A sliced record of ns slices of S doubles, element x of slice s = wave(seed, x, s).
void put_slices(const char* name, int64_t S, int64_t ns, double seed) {
  disk_alloc(name, 8 * S * local_slices(ns));
  Arr x(S);
  // Slices go round the processes in turn: g is the slice number in the whole record, pos its
  // place in the local part. With ns = 4 on 2 processes, process 1 writes slices 1 and 3 at places
  // 0 and 1. A process whose Iproc is not below ns writes nothing, as happens on 3 processes with
  // the 2 occupied slices used below.
  for (int64_t g = Iproc, pos = 0; g < ns; g += Nproc, ++pos) {
    for (int64_t e = 0; e < S; ++e) x[e] = wave(seed, e, g);
    disk_write(name, 8 * pos * S, x.data(), 8 * S);
  }
}

// Every slice of a record on every process: slice s at s S.
Arr gather_slices(const char* name, int64_t S, int64_t ns) {
  // A slice is read by its one owner and stays zero elsewhere, so the sum on process 0 puts the
  // record together and the broadcast hands it back to all. Every process has to take part, even
  // one that owns no slice, so the calls stay outside the master-only branches.
  Arr all(S * ns, 0.0);
  for (int64_t g = Iproc, pos = 0; g < ns; g += Nproc, ++pos) disk_read(name, 8 * pos * S, all.data() + g * S, 8 * S);
  mpi_message(all.data(), S * ns, kMsgDouble, 0, '+');
  mpi_message(all.data(), S * ns, kMsgDouble, 0, 'b');
  return all;
}

class DensityBackTransform : public testing::Test {
 protected:
  // Both tests use names such as C, Y and Dvovo; the store is opened and closed around each of
  // them.
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(DensityBackTransform, BlocksAndLagrangianMatchTheDenseSums) {
  // The counts add up to n, 1 + 2 + 4 = 7, and differ from each other, so a swapped dimension or a
  // wrong column offset changes the numbers compared. The virtual columns start at v0 = 3.
  const int n = 7, nc = 1, no = 2, nv = 4;
  const int64_t N = n, o = no, v = nv, nn = N * N, np = packed_size(N), v0 = nc + no;
  SCOPED_TRACE(testing::Message() << "on " << Nproc);
  Arr C(nn), Y0(nn);
  // e % (N + 1) == 0 picks the diagonal, e = 0, 8, 16 up to 48. C is a unit matrix plus a wave and
  // not orthonormal; the sums compared are plain contractions and do not need it to be. Y0 is
  // nonzero, so anything of it that survives Pvvooc shows up in the comparison with Y1.
  for (int64_t e = 0; e < nn; ++e) {
    C[e] = wave(0.3, e, 0) + (e % (N + 1) == 0 ? 1.0 : 0.0);
    Y0[e] = wave(2.2, e, 1);
  }
  // C and Y exist on the master alone, which is why Y is read back and both are freed there too.
  if (master) {
    disk_alloc("C", 8 * nn);
    disk_write("C", 0, C.data(), 8 * nn);
    disk_alloc("Y", 8 * nn);
    disk_write("Y", 0, Y0.data(), 8 * nn);
  }
  // The last occupied index i numbers the slices, and the size passed is that of one slice. H
  // holds full N by N squares, W and Q hold packed pairs.
  put_slices("Dvovo", v * v * o, o, 0.1);
  put_slices("Dvvoo", v * v * o, o, 0.7);
  put_slices("Doooo", o * o * o, o, 1.3);
  put_slices("H", nn * o, o, 1.9);
  put_slices("W", np * o, o, 2.5);
  put_slices("Q", np * N, o, 3.1);
  // The test does not allocate Bnono and Bnnoo: the call makes them, and it replaces the whole of
  // Y. YRnnnoc and Pnnooc below read both B records, so this call has to come first.
  Pvvooc("Dvovo", "Dvvoo", "Doooo", "Bnono", "Bnnoo", "H", "W", "C", "Y", n, nc, no, nv);
  const Arr Dvovo = gather_slices("Dvovo", v * v * o, o), Dvvoo = gather_slices("Dvvoo", v * v * o, o),
            Doooo = gather_slices("Doooo", o * o * o, o), H = gather_slices("H", nn * o, o),
            W = gather_slices("W", np * o, o), Q = gather_slices("Q", np * N, o);
  const Arr B = gather_slices("Bnono", nn * o, o), B2 = gather_slices("Bnnoo", np * o, o);
  // Occupied k sits in column nc + k and virtual a in column v0 + a: k = 1 is column 2, a = 0 is
  // column 3.
  auto co = [&](int64_t mu, int64_t k) { return C[mu + N * (nc + k)]; };
  auto cv = [&](int64_t mu, int64_t a) { return C[mu + N * (v0 + a)]; };
  // The first index runs fastest and the slice i slowest. With v = 4 and o = 2, dvovo(1, 2, 1, 0)
  // is element 0 + 1 + 8 + 16 = 25.
  auto dvovo = [&](int64_t a, int64_t b, int64_t j, int64_t i) { return Dvovo[i * v * v * o + a + v * b + v * v * j]; };
  auto dvvoo = [&](int64_t a, int64_t b, int64_t j, int64_t i) { return Dvvoo[i * v * v * o + a + v * b + v * v * j]; };
  auto doooo = [&](int64_t k, int64_t l, int64_t j, int64_t i) { return Doooo[i * o * o * o + k + o * l + o * o * j]; };
  auto h = [&](int64_t mu, int64_t la, int64_t k, int64_t i) { return H[i * nn * o + mu + N * la + nn * k]; };
  // A packed pair has one element for (mu nu) and (nu mu), so the order of these two arguments
  // makes no difference in w, q and b2.
  auto w = [&](int64_t mu, int64_t nu, int64_t k, int64_t i) { return W[i * np * o + packed_index(mu, nu) + np * k]; };
  auto q = [&](int64_t mu, int64_t nu, int64_t la, int64_t i) { return Q[i * np * N + packed_index(mu, nu) + np * la]; };
  auto b = [&](int64_t mu, int64_t nu, int64_t j, int64_t i) { return B[i * nn * o + mu + N * nu + nn * j]; };
  auto b2 = [&](int64_t mu, int64_t nu, int64_t j, int64_t i) { return B2[i * np * o + packed_index(mu, nu) + np * j]; };
  double worst = 0.0;
  for (int64_t i = 0; i < o; ++i)
    for (int64_t j = 0; j < o; ++j)
      for (int64_t mu = 0; mu < N; ++mu)
        for (int64_t nu = 0; nu < N; ++nu) {
          double want = 0.0, want2 = 0.0;
          for (int64_t x = 0; x < v; ++x)
            for (int64_t y = 0; y < v; ++y) {
              // b has a virtual and an occupied part, b2 a virtual part alone. Dvvoo is not
              // symmetric in x and y while b2 keeps one number per pair, so it matters which basis
              // index goes with which orbital: the larger goes with x, the smaller with y. Both mu
              // = 5, nu = 2 and mu = 2, nu = 5 ask for the sum of C(5, x) D(x, y) C(2, y).
              want += cv(mu, x) * dvovo(x, y, j, i) * cv(nu, y);
              want2 += cv(std::min(mu, nu), y) * dvvoo(x, y, j, i) * cv(std::max(mu, nu), x);
            }
          for (int64_t k = 0; k < o; ++k)
            for (int64_t l = 0; l < o; ++l) want += co(mu, k) * doooo(k, l, j, i) * co(nu, l);
          worst = std::max({worst, std::abs(b(mu, nu, j, i) - want), std::abs(b2(mu, nu, j, i) - want2)});
        }
  EXPECT_LT(worst, 1e-12);
  // Y after Pvvooc: core columns zero, then Y_o and Y_v.
  Arr Y1(nn, 0.0);
  for (int64_t la = 0; la < N; ++la) {
    // Occupied columns: mu of h is summed with the first density index k, which leaves la as the
    // row and l as the column of Y.
    for (int64_t l = 0; l < o; ++l) {
      double s = 0.0;
      for (int64_t i = 0; i < o; ++i)
        for (int64_t j = 0; j < o; ++j)
          for (int64_t mu = 0; mu < N; ++mu)
            for (int64_t k = 0; k < o; ++k) s += h(mu, la, j, i) * co(mu, k) * doooo(k, l, j, i);
      Y1[la + N * (nc + l)] = s;
    }
    // Virtual columns: both densities contribute. The free index x is the second one of dvovo but
    // the first one of dvvoo, and since neither block is symmetric here, exchanging x and y in
    // either would give other numbers.
    for (int64_t x = 0; x < v; ++x) {
      double s = 0.0;
      for (int64_t i = 0; i < o; ++i)
        for (int64_t j = 0; j < o; ++j)
          for (int64_t mu = 0; mu < N; ++mu)
            for (int64_t y = 0; y < v; ++y)
              s += h(mu, la, j, i) * cv(mu, y) * dvovo(y, x, j, i) + w(la, mu, j, i) * cv(mu, y) * dvvoo(x, y, j, i);
      Y1[la + N * (v0 + x)] = s;
    }
  }
  Arr Y(nn);
  // Y is a buffer shared by the calls. Off the master the result is 0, so the comparison itself
  // takes place on the master only.
  auto y_deviation = [&](const Arr& want) {
    double e = 0.0;
    if (master) {
      disk_read("Y", 0, Y.data(), 8 * nn);
      for (int64_t x = 0; x < nn; ++x) e = std::max(e, std::abs(Y[x] - want[x]));
    }
    return e;
  };
  EXPECT_LT(y_deviation(Y1), 1e-12);
  // YRnnnoc adds to the occupied columns only; the Q record is unchanged.
  Arr Y2 = Y1;
  // The start is Y as Pvvooc left it, so the two calls have to keep this order. In the b2 term nu
  // and la both run over all N, so a packed pair with nu != la counts twice and a diagonal one
  // once.
  for (int64_t k = 0; k < o; ++k)
    for (int64_t m = 0; m < N; ++m) {
      double s = 0.0;
      for (int64_t i = 0; i < o; ++i)
        for (int64_t nu = 0; nu < N; ++nu)
          for (int64_t la = 0; la < N; ++la) s += q(m, nu, la, i) * b(nu, la, k, i) + q(nu, la, m, i) * b2(nu, la, k, i);
      Y2[m + N * (nc + k)] += s;
    }
  YRnnnoc("Bnono", "Bnnoo", "Q", "Y", n, nc, no);
  EXPECT_LT(y_deviation(Y2), 1e-11);
  const Arr Qafter = gather_slices("Q", np * N, o);
  // Exact equality is fair here: the gather adds nothing but zeros to an element, so an untouched
  // record comes back with the same numbers.
  EXPECT_EQ(Qafter, Q);
  // Pnnooc writes Z in the (nn|n o) layout.
  Pnnooc("Bnono", "Bnnoo", "Z", "C", n, nc, no);
  const Arr Z = gather_slices("Z", np * N, o);
  worst = 0.0;
  for (int64_t i = 0; i < o; ++i)
    for (int64_t la = 0; la < N; ++la)
      for (int64_t nu = 0; nu < N; ++nu)
        for (int64_t mu = 0; mu <= nu; ++mu) {
          // Z keeps one element per pair mu <= nu, but b has no symmetry in its basis indices, so
          // its share is the mean of the two ways to deal mu and nu out to b and the coefficient.
          // b2 is already packed in mu and nu and enters with weight 1, la being carried by the
          // coefficient.
          double want = 0.0;
          for (int64_t k = 0; k < o; ++k)
            want += 0.5 * (b(mu, la, k, i) * co(nu, k) + co(mu, k) * b(nu, la, k, i)) + b2(mu, nu, k, i) * co(la, k);
          worst = std::max(worst, std::abs(Z[i * np * N + packed_index(mu, nu) + np * la] - want));
        }
  EXPECT_LT(worst, 1e-12);
  // Sliced records are freed on every process, in the reverse order of their creation.
  for (const char* r : {"Z", "Bnnoo", "Bnono", "Q", "W", "H", "Doooo", "Dvvoo", "Dvovo"}) disk_free(r);
  if (master) {
    disk_free("Y");
    disk_free("C");
  }
}

// The (vv|vv) block of the optimised-virtual methods and the change of the
// virtual columns of the Lagrangian with a change C1 of the virtual orbitals.
TEST_F(DensityBackTransform, VirtualBlocksAndFirstOrderLagrangianMatchTheDenseSums) {
  const int n = 7, nc = 1, no = 2, nv = 4;
  const int64_t N = n, o = no, v = nv, nn = N * N, np = packed_size(N), v0 = nc + no;
  SCOPED_TRACE(testing::Message() << "on " << Nproc);
  Arr C(nn), C1(nn), Y0(nn), Y10(nn);
  for (int64_t e = 0; e < nn; ++e) {
    C[e] = wave(0.3, e, 0) + (e % (N + 1) == 0 ? 1.0 : 0.0);
    C1[e] = wave(4.1, e, 2);
    Y0[e] = wave(2.2, e, 1);
    Y10[e] = wave(5.3, e, 3);
  }
  if (master) {
    for (const auto& [name, x] : {std::pair<const char*, const Arr*>{"C", &C}, {"C1", &C1}, {"Y", &Y0}, {"Y1", &Y10}}) {
      disk_alloc(name, 8 * nn);
      disk_write(name, 0, x->data(), 8 * nn);
    }
  }
  // Two distributions meet here: the first three records have a slice for each of the 4 virtuals,
  // the others one for each of the 2 occupied orbitals. On 3 processes, process 0 holds virtual
  // slices 0 and 3, and process 2 holds a virtual slice but no occupied one.
  put_slices("Dvvvv", v * v * v, v, 0.4);
  put_slices("Hvv", nn * v, v, 1.6);
  put_slices("Wvv", np * v, v, 2.8);
  put_slices("Dvovo", v * v * o, o, 0.1);
  put_slices("Dvvoo", v * v * o, o, 0.7);
  put_slices("H", nn * o, o, 1.9);
  put_slices("W", np * o, o, 2.5);
  // The inputs are gathered before the first call, so the dense sums use the numbers as they were
  // put in.
  const Arr Dv = gather_slices("Dvvvv", v * v * v, v), Hv = gather_slices("Hvv", nn * v, v),
            Wv = gather_slices("Wvv", np * v, v), Dvovo = gather_slices("Dvovo", v * v * o, o),
            Dvvoo = gather_slices("Dvvoo", v * v * o, o), H = gather_slices("H", nn * o, o),
            W = gather_slices("W", np * o, o);
  auto cv = [&](int64_t mu, int64_t a) { return C[mu + N * (v0 + a)]; };
  auto c1 = [&](int64_t mu, int64_t a) { return C1[mu + N * (v0 + a)]; };
  // a is the slice; c runs fastest, then d, then b, so dv(1, 2, 3, 0) is element 1 + 8 + 48 = 57.
  auto dv = [&](int64_t c, int64_t d, int64_t b, int64_t a) { return Dv[a * v * v * v + c + v * d + v * v * b]; };
  auto hv = [&](int64_t mu, int64_t la, int64_t b, int64_t a) { return Hv[a * nn * v + mu + N * la + nn * b]; };
  auto wv = [&](int64_t mu, int64_t nu, int64_t d, int64_t a) { return Wv[a * np * v + packed_index(mu, nu) + np * d]; };
  auto dvovo = [&](int64_t a, int64_t b, int64_t j, int64_t i) { return Dvovo[i * v * v * o + a + v * b + v * v * j]; };
  auto dvvoo = [&](int64_t a, int64_t b, int64_t j, int64_t i) { return Dvvoo[i * v * v * o + a + v * b + v * v * j]; };
  auto h = [&](int64_t mu, int64_t la, int64_t k, int64_t i) { return H[i * nn * o + mu + N * la + nn * k]; };
  auto w = [&](int64_t mu, int64_t nu, int64_t k, int64_t i) { return W[i * np * o + packed_index(mu, nu) + np * k]; };
  Arr Y(nn);
  auto deviation = [&](const char* name, const Arr& want) {
    double e = 0.0;
    if (master) {
      disk_read(name, 0, Y.data(), 8 * nn);
      for (int64_t x = 0; x < nn; ++x) e = std::max(e, std::abs(Y[x] - want[x]));
    }
    return e;
  };
  // nc + no = 3 is passed as the number of columns before the first virtual one. The call makes
  // Bnvnv and adds to Y.
  Pvvvvc("Dvvvv", "Bnvnv", "Hvv", "C", "Y", n, nc + no, nv);
  const Arr B = gather_slices("Bnvnv", nn * v, v);
  double worst = 0.0;
  for (int64_t a = 0; a < v; ++a)
    for (int64_t b = 0; b < v; ++b)
      for (int64_t nu = 0; nu < N; ++nu)
        for (int64_t mu = 0; mu < N; ++mu) {
          double want = 0.0;
          for (int64_t c = 0; c < v; ++c)
            for (int64_t d = 0; d < v; ++d) want += cv(mu, c) * dv(c, d, b, a) * cv(nu, d);
          worst = std::max(worst, std::abs(B[a * nn * v + mu + N * nu + nn * b] - want));
        }
  EXPECT_LT(worst, 1e-12);
  // The reference starts from Y0 and not from zero: unlike Pvvooc, which replaces Y, Pvvvvc adds
  // to the virtual columns and leaves the first three as they were.
  Arr Yw = Y0;
  for (int64_t la = 0; la < N; ++la)
    for (int64_t d = 0; d < v; ++d) {
      double s = 0.0;
      for (int64_t a = 0; a < v; ++a)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t c = 0; c < v; ++c)
            for (int64_t mu = 0; mu < N; ++mu) s += 2.0 * hv(mu, la, b, a) * cv(mu, c) * dv(c, d, b, a);
      Yw[la + N * (v0 + d)] += s;
    }
  EXPECT_LT(deviation("Y", Yw), 1e-11);
  YR1vvooc("Dvovo", "Dvvoo", "H", "W", "C1", "Y1", n, nc, no, nv);
  // YR1vvooc sets the virtual columns and keeps the others, hence the copy of Y10 and the plain
  // assignment below. C1 stands on the summed index la, while the free mu becomes the row.
  Arr Y1w = Y10;
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t a = 0; a < v; ++a) {
      double s = 0.0;
      for (int64_t i = 0; i < o; ++i)
        for (int64_t j = 0; j < o; ++j)
          for (int64_t b = 0; b < v; ++b)
            for (int64_t la = 0; la < N; ++la)
              s += (h(mu, la, j, i) * dvovo(a, b, j, i) + w(mu, la, j, i) * dvvoo(a, b, j, i)) * c1(la, b);
      Y1w[mu + N * (v0 + a)] = s;
    }
  EXPECT_LT(deviation("Y1", Y1w), 1e-11);
  // This call adds to the virtual columns that YR1vvooc has set, so it has to come second; in the
  // other order its share would be overwritten. Y1w is carried on in the same way.
  YR1vvvvc("Dvvvv", "Hvv", "Wvv", "C1", "Y1", n, nc + no, nv);
  for (int64_t mu = 0; mu < N; ++mu)
    for (int64_t c = 0; c < v; ++c) {
      double s = 0.0;
      for (int64_t a = 0; a < v; ++a)
        for (int64_t b = 0; b < v; ++b)
          for (int64_t d = 0; d < v; ++d) {
            double x = 0.0;
            // C1 enters at two places, on d with hv and on b with wv. With the factor 2 in the
            // next sum, the hv term counts four times and the wv term twice.
            for (int64_t la = 0; la < N; ++la) x += 2.0 * hv(mu, la, b, a) * c1(la, d) + wv(mu, la, d, a) * c1(la, b);
            s += 2.0 * x * dv(c, d, b, a);
          }
      Y1w[mu + N * (v0 + c)] += s;
    }
  EXPECT_LT(deviation("Y1", Y1w), 1e-10);
  for (const char* r : {"Bnvnv", "W", "H", "Dvvoo", "Dvovo", "Wvv", "Hvv", "Dvvvv"}) disk_free(r);
  if (master)
    for (const char* r : {"Y1", "Y", "C1", "C"}) disk_free(r);
}

}  // namespace
}  // namespace qv
