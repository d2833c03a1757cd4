// The orbital integral blocks of the doubles methods on 1, 2 and 3
// processes, against a dense four-index transformation of a model tensor
// with the full eightfold symmetry, g(mu nu|la si) = sum_P B_P(mu nu)
// B_P(la si). The half-transformed input slices are made here from the same
// tensor, so the check covers only the last quarters and the layouts.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "correlation/conventional/doubles_integrals.hpp"
#include "correlation/conventional/slices.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv::doubles_integrals_test {
namespace {

using Vec = std::vector<double>;
// Seven orbitals for each spin, the first one core. Each test chooses its occupied counts and
// takes the virtuals as the rest, for example 7 - 1 - 3 = 3. A dense tensor has 2401 elements.
constexpr int n = 7, nc = 1;

struct Model {
  // The first index is the slowest, with strides 343, 49, 7 and 1. The records run the other way,
  // first index fastest.
  Vec g;  // g[((mu n + nu) n + la) n + si]
  double operator()(int m, int u, int l, int s) const { return g[((m * n + u) * n + l) * n + s]; }
};

// The double assignment makes each B symmetric, which allows mu and nu, or la and si, to be
// exchanged. The product B[a] B[b] stays the same when a and b change places, which allows the two
// pairs to be exchanged.
Model model() {
  Model t{Vec(n * n * n * n, 0.0)};
  for (int P = 0; P < 4; ++P) {
    Vec B(n * n);
    for (int m = 0; m < n; ++m)
      for (int u = 0; u <= m; ++u) B[m * n + u] = B[u * n + m] = std::cos(0.3 + P + 0.7 * m + 0.45 * u + 0.1 * m * u);
    for (int a = 0; a < n * n; ++a)
      for (int b = 0; b < n * n; ++b) t.g[a * n * n + b] += B[a] * B[b];
  }
  return t;
}

Vec orbitals(double seed) {
  Vec C(n * n);
  for (int p = 0; p < n; ++p)
    for (int m = 0; m < n; ++m) C[m + n * p] = (m == p ? 1.0 : 0.0) + 0.3 * std::sin(seed + 1.7 * m + 0.9 * p);
  return C;
}

// (pq|rs) over orbitals p of Cp, q of Cq, r of Cr, s of Cs (all n of each).
struct MO {
  // All n orbitals are kept on each index, so callers add the offsets of the occupied and virtual
  // ranges themselves.
  Vec x;
  double operator()(int p, int q, int r, int s) const { return x[((p * n + q) * n + r) * n + s]; }
};
// One index is transformed at a time, in four steps of n^5 work instead of a single one of n^8.
// The four coefficient sets are separate, so the two pairs can belong to different spins.
MO transform(const Model& g, const Vec& Cp, const Vec& Cq, const Vec& Cr, const Vec& Cs) {
  Vec a(n * n * n * n, 0.0), b(a.size(), 0.0);
  for (int p = 0; p < n; ++p)
    for (int u = 0; u < n; ++u)
      for (int l = 0; l < n; ++l)
        for (int s = 0; s < n; ++s) {
          double t = 0.0;
          for (int m = 0; m < n; ++m) t += Cp[m + n * p] * g(m, u, l, s);
          a[((p * n + u) * n + l) * n + s] = t;
        }
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int l = 0; l < n; ++l)
        for (int s = 0; s < n; ++s) {
          double t = 0.0;
          for (int u = 0; u < n; ++u) t += Cq[u + n * q] * a[((p * n + u) * n + l) * n + s];
          b[((p * n + q) * n + l) * n + s] = t;
        }
  // The source is now b, holding (p q|l s); the quarter-transformed numbers in a are no longer
  // needed and can be overwritten.
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < n; ++r)
        for (int s = 0; s < n; ++s) {
          double t = 0.0;
          for (int l = 0; l < n; ++l) t += Cr[l + n * r] * b[((p * n + q) * n + l) * n + s];
          a[((p * n + q) * n + r) * n + s] = t;
        }
  MO out{Vec(a.size(), 0.0)};
  for (int p = 0; p < n; ++p)
    for (int q = 0; q < n; ++q)
      for (int r = 0; r < n; ++r)
        for (int s = 0; s < n; ++s) {
          double t = 0.0;
          for (int si = 0; si < n; ++si) t += Cs[si + n * s] * a[((p * n + q) * n + r) * n + si];
          out.x[((p * n + q) * n + r) * n + s] = t;
        }
  return out;
}

// Half-transformed slices written on their owners: slice g of ns orbitals
// from first, each block of size S filled by f(position in block, orbital).
void write_slices(const char* name, int first, int ns, int64_t S, const std::function<double(int64_t, int)>& f) {
  const int64_t L = local_slices(ns);
  disk_alloc(name, 8 * L * S);
  Vec x(S);
  for (int64_t g = Iproc, pos = 0; g < ns; g += Nproc, ++pos) {
    // f is given the orbital number counted from the start of C, not the slice number. With first
    // = 1, ns = 3 and 2 processes, process 1 writes slice 1 only, at place 0, and asks f for
    // orbital 2.
    for (int64_t e = 0; e < S; ++e) x[e] = f(e, first + static_cast<int>(g));
    disk_write(name, 8 * pos * S, x.data(), 8 * S);
  }
}

// Largest difference of the local slices of a [P, Q, R] record from want(p, q, r, slice).
double worst(const char* name, int P, int Q, int R, int ns, const std::function<double(int, int, int, int)>& want) {
  const int64_t S = int64_t{P} * Q * R;
  Vec x(S);
  double w = 0.0;
  // Each process compares its own slices and nothing is gathered; one without slices returns 0.
  // want receives the slice number g counted from 0, unlike f in write_slices, so the callers add
  // the offset.
  for (int64_t g = Iproc, pos = 0; g < ns; g += Nproc, ++pos) {
    disk_read(name, 8 * pos * S, x.data(), 8 * S);
    for (int r = 0; r < R; ++r)
      for (int q = 0; q < Q; ++q)
        for (int p = 0; p < P; ++p)
          w = std::max(w, std::abs(x[p + P * (q + Q * r)] - want(p, q, r, static_cast<int>(g))));
  }
  return w;
}

void put_orbitals(const char* name, const Vec& C) {
  // The coefficients are kept on the master only; the other processes make no record.
  if (!master) return;
  disk_alloc(name, 8 * n * n);
  disk_write(name, 0, C.data(), 8 * n * n);
}

// (mu nu|la i) slices [<mu nu>, la] with i of C, orbitals first .. first + ns - 1.
void write_nnno(const char* name, const Model& g, const Vec& C, int first, int ns) {
  const int64_t np = n * (n + 1) / 2;
  write_slices(name, first, ns, np * n, [&](int64_t e, int i) {
    // Unpacks the pair pr = m (m + 1) / 2 + u with u <= m. For pr = 4 the loop passes 1 and 3 and
    // stops at 6, so m = 2 and u = 4 - 3 = 1.
    const int64_t pr = e % np, la = e / np;
    int m = 0;
    while ((m + 1) * (m + 2) / 2 <= pr) ++m;
    const int u = static_cast<int>(pr - m * (m + 1) / 2);
    double t = 0.0;
    for (int s = 0; s < n; ++s) t += g(m, u, static_cast<int>(la), s) * C[s + n * i];
    return t;
  });
}

class DoublesIntegrals : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

TEST_F(DoublesIntegrals, ClosedShellBlocks) {
  // Occupied orbitals start at column 1 and virtual ones at column 4, three of each.
  const int no = 3, nv = n - nc - no, o = nc, v = nc + no;
  const Model g = model();
  const Vec C = orbitals(0.4);
  const MO R = transform(g, C, C, C, C);
  put_orbitals("C", C);
  // Half transforms: (mu k|la i) [mu, la, k], (mu nu|k i) [<mu nu>, k], (mu b|la a) [mu, la, b].
  auto half = [&](int m, int k, int l, int i) {
    double t = 0.0;
    for (int u = 0; u < n; ++u)
      for (int s = 0; s < n; ++s) t += g(m, u, l, s) * C[u + n * k] * C[s + n * i];
    return t;
  };
  // The position is e = mu + n la + n^2 k. For e = 60 this gives mu = 4, la = 1, k = 1, which is
  // orbital 2 after adding o.
  write_slices("Rnono", o, no, int64_t{n} * n * no,
               [&](int64_t e, int i) { return half(e % n, o + static_cast<int>(e / (n * n)), (e / n) % n, i); });
  const int64_t np = n * (n + 1) / 2;
  // Here both indices of the second pair are transformed and the first pair stays packed, with np
  // = 28. Position 60 is pair 4, that is m = 2 and u = 1, with k = 2 or orbital 3.
  write_slices("Rnnoo", o, no, np * no, [&](int64_t e, int i) {
    const int64_t pr = e % np;
    int m = 0;
    while ((m + 1) * (m + 2) / 2 <= pr) ++m;
    const int u = static_cast<int>(pr - m * (m + 1) / 2), k = o + static_cast<int>(e / np);
    double t = 0.0;
    for (int l = 0; l < n; ++l)
      for (int s = 0; s < n; ++s) t += g(m, u, l, s) * C[l + n * k] * C[s + n * i];
    return t;
  });
  // These slices run over the virtual orbitals, so the distribution follows nv and f is called
  // with orbitals from v on.
  write_slices("Rnvnv", v, nv, int64_t{n} * n * nv,
               [&](int64_t e, int a) { return half(e % n, v + static_cast<int>(e / (n * n)), (e / n) % n, a); });
  // The blocks written by Rvvooc are allocated before the call, each process making room for its
  // own slices. Rvvvvpq further down is not allocated here.
  for (const char* r : {"Rvovopq", "Rvvoopq"}) disk_alloc(r, 8 * local_slices(no) * nv * nv * no);
  disk_alloc("Roooopq", 8 * local_slices(no) * no * no * no);
  Rvvooc("Rvovopq", "Rvvoopq", "Roooopq", "Rnono", "Rnnoo", "C", n, nc, no, nv);
  // The layouts put the first orbital of each pair in front: [a, b, j] of slice i is (a j|b i)
  // here, and [k, l, j] is (k j|l i) for the occupied block. The vvoo block in between is (a b|j
  // i).
  EXPECT_LT(worst("Rvovopq", nv, nv, no, no, [&](int a, int b, int j, int i) { return R(v + a, o + j, v + b, o + i); }),
            1e-12);
  EXPECT_LT(worst("Rvvoopq", nv, nv, no, no, [&](int a, int b, int j, int i) { return R(v + a, v + b, o + j, o + i); }),
            1e-12);
  EXPECT_LT(worst("Roooopq", no, no, no, no, [&](int k, int l, int j, int i) { return R(o + k, o + j, o + l, o + i); }),
            1e-12);
  // Without vvoo and oooo the (nn|oo) record is never read.
  disk_alloc("Tvovopq", 8 * local_slices(no) * nv * nv * no);
  Rvvooc("Tvovopq", nullptr, nullptr, "Rnono", "no such record", "C", n, nc, no, nv);
  EXPECT_LT(worst("Tvovopq", nv, nv, no, no, [&](int a, int b, int j, int i) { return R(v + a, o + j, v + b, o + i); }),
            1e-12);
  // v = 4 is the first virtual column. Slice a holds (c b|d a) with c fastest, then d, then b.
  Rvvvvc("Rvvvvpq", "Rnvnv", "C", n, v, nv);
  EXPECT_LT(worst("Rvvvvpq", nv, nv, nv, nv, [&](int c, int d, int b, int a) { return R(v + c, v + b, v + d, v + a); }),
            1e-12);
}

TEST_F(DoublesIntegrals, UnrestrictedBlocksBothForms) {
  // The spins differ in both counts, 3 occupied and 3 virtual for alpha against 2 and 4 for beta,
  // so a dimension taken from the wrong spin does not go unnoticed.
  const int noa = 3, nob = 2, nva = n - nc - noa, nvb = n - nc - nob;
  const Model g = model();
  const Vec Ca = orbitals(0.4), Cb = orbitals(1.1);
  put_orbitals("Ca", Ca);
  put_orbitals("Cb", Cb);
  // Only the slice orbital i is transformed in these records; Rnnnop has the 3 alpha orbitals as
  // slices and Rnnnoq the 2 beta ones.
  write_nnno("Rnnnop", g, Ca, nc, noa);
  write_nnno("Rnnnoq", g, Cb, nc, nob);
  const MO aaaa = transform(g, Ca, Ca, Ca, Ca), bbbb = transform(g, Cb, Cb, Cb, Cb);
  // In the mixed tensors the second pair has the spin of the slices: bbaa serves the alpha slices
  // and aabb the beta ones.
  const MO bbaa = transform(g, Cb, Cb, Ca, Ca), aabb = transform(g, Ca, Ca, Cb, Cb);
  // Blocks of spin s from its same-spin integrals X and the mixed ones Y = (other other|s s).
  struct Spin {
    // The tensors are held by reference and have to outlive the struct. _s counts belong to the
    // spin of the slices, _o counts to the other spin.
    const MO &same, &mixed;
    int no_s, nv_s, no_o, nv_o;
  };
  auto check = [&](const Spin& sp, const char* oo_ss, const char* oo_os, const char* vo_ss, const char* vo_os,
                   const char* vv_ss, const char* vv_os) {
    // Same-spin blocks are antisymmetrised, direct minus exchange, so exchanging k and l in the
    // oooo block changes its sign. Mixed blocks have no exchange part and come straight from Y.
    const MO &X = sp.same, &Y = sp.mixed;
    const int o = nc, vs = nc + sp.no_s, vo = nc + sp.no_o, ns = sp.no_s;
    EXPECT_LT(worst(oo_ss, ns, ns, ns, ns,
                    [&](int k, int l, int j, int i) { return X(o + k, o + j, o + l, o + i) - X(o + l, o + j, o + k, o + i); }),
              1e-12);
    EXPECT_LT(worst(vo_ss, sp.nv_s, sp.nv_s, ns, ns,
                    [&](int a, int b, int j, int i) { return X(vs + a, o + j, vs + b, o + i) - X(vs + b, o + j, vs + a, o + i); }),
              1e-12);
    EXPECT_LT(worst(vv_ss, sp.nv_s, sp.nv_s, ns, ns,
                    [&](int a, int b, int j, int i) { return X(vs + a, vs + b, o + j, o + i) - X(vs + a, o + j, vs + b, o + i); }),
              1e-12);
    EXPECT_LT(worst(vv_os, sp.nv_o, sp.nv_o, ns, ns,
                    [&](int a, int b, int j, int i) { return Y(vo + a, vo + b, o + j, o + i); }),
              1e-12);
    // A null oo_os skips both mixed blocks, oooo and vovo. The mixed oooo block is laid out as [k,
    // j, l], with the other spin on k and l, unlike the [k, l, j] of the same-spin one.
    if (oo_os) {
      EXPECT_LT(worst(oo_os, sp.no_o, ns, sp.no_o, ns,
                      [&](int k, int j, int l, int i) { return Y(o + k, o + l, o + j, o + i); }),
                1e-12);
      EXPECT_LT(worst(vo_os, sp.nv_o, sp.nv_s, sp.no_o, ns,
                      [&](int a, int b, int j, int i) { return Y(vo + a, o + j, vs + b, o + i); }),
                1e-12);
    }
  };
  const Spin alpha{aaaa, bbaa, noa, nva, nob, nvb}, beta{bbbb, aabb, nob, nvb, noa, nva};
  // One call makes the six blocks for one spin of the slices and reads only that spin's
  // half-transformed record. The other spin's coefficients and counts come before those of the
  // slices, so the beta call exchanges them.
  Rvvoou("Roooopp", "Rooooqp", "Rvovopp", "Rvovoqp", "Rvvoopp", "Rvvooqp", "Rnnnop", "Cb", "Ca", n, nc, nob, noa, nvb,
         nva);
  Rvvoou("Rooooqq", "Roooopq", "Rvovoqq", "Rvovopq", "Rvvooqq", "Rvvoopq", "Rnnnoq", "Ca", "Cb", n, nc, noa, nob, nva,
         nvb);
  check(alpha, "Roooopp", "Rooooqp", "Rvovopp", "Rvovoqp", "Rvvoopp", "Rvvooqp");
  check(beta, "Rooooqq", "Roooopq", "Rvovoqq", "Rvovopq", "Rvvooqq", "Rvvoopq");
  // This form covers both spins in one call and takes alpha before beta throughout. It makes the
  // mixed oooo and vovo blocks once, with beta slices, so they are checked with beta and alpha
  // passes null for them; the mixed vvoo block is made for both spins.
  RvvoouI("Uoooopp", "Uooooqq", "Uoooopq", "Uvovopp", "Uvovoqq", "Uvovopq", "Uvvoopp", "Uvvooqq", "Uvvoopq", "Uvvooqp",
          "Rnnnop", "Rnnnoq", "Ca", "Cb", n, nc, noa, nob, nva, nvb);
  check(alpha, "Uoooopp", nullptr, "Uvovopp", nullptr, "Uvvoopp", "Uvvooqp");
  check(beta, "Uooooqq", "Uoooopq", "Uvovoqq", "Uvovopq", "Uvvooqq", "Uvvoopq");
}

}  // namespace
}  // namespace qv::doubles_integrals_test
