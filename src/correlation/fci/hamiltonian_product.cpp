// sigma = H c over the complete layout without the matrix, as products over
// strings. With C[rb][ra] the vector (alpha rank fastest) and every list of
// a string symmetric in its couplings (H real symmetric):
//   same spin:  sigma[rb][ra] += sum_(ra -> Ja) v C[rb][Ja]      (alpha, in the row)
//               sigma[rb][:]  += sum_(rb -> Jb) v C[Jb][:]       (beta, whole rows)
//   with v = sign h(p,q) of a single and sign ((cb|da) - (ca|db)) of a
//   double (coupling_walk.hpp's classes);
//   alpha-beta, for each beta pair (r, s) with its list L of (Ib, Jb, sign):
//               C'[Ja][i] = sign_i C[Jb_i][Ja]           (gather, i in L)
//               V'[Ia][i] = sum_(Ia -> Ja, p, q) sign (pq|rs) C'[Ja][i]
//               sigma[Ib_i][Ia] += V'[Ia][i]             (scatter)
// so the inner loops run over contiguous rows of the gathered block. The
// processes take beta rows rb mod Nproc for the same-spin parts and the pairs
// (r, s) mod Nproc for the alpha-beta part; the partial products are summed
// onto the master. Checked in the tests against an explicit Hamiltonian over
// bit patterns (to 1e-12, ten spaces with empty, full and unequal spins).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "correlation/fci/full_space_strings.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector_lanes.hpp"

namespace qv {

namespace {

struct Coupling {
  int32_t to;
  double v;
};

// Beta string Ib coupled to Jb by a+(r) a(s) with this sign.
struct BetaLink {
  int32_t ib, jb;
  double sign;
};

// Same-spin couplings of every string (singles by h, doubles antisymmetrised).
void same_spin(const fci::SpinStrings& S, const double* h, const double* V, std::vector<int64_t>& at,
               std::vector<Coupling>& list) {
  const int64_t n = S.n, n2 = n * n, n3 = n2 * n;
  const auto v = [&](int c, int a, int d, int b) { return V[c * n3 + a * n2 + d * n + b]; };
  at.assign(S.count + 1, 0);
  list.clear();
  for (int32_t r = 0; r < S.count; ++r) {
    for (int64_t k = S.single_at[r]; k < S.single_at[r + 1]; ++k) {
      const fci::Single& s = S.singles[k];
      list.push_back({s.to, s.sign * h[s.p * n + s.q]});
    }
    for (int64_t k = S.double_at[r]; k < S.double_at[r + 1]; ++k) {
      const fci::Double& x = S.doubles[k];
      list.push_back({x.to, x.sign * (v(x.c, x.b, x.d, x.a) - v(x.c, x.a, x.d, x.b))});
    }
    at[r + 1] = static_cast<int64_t>(list.size());
  }
}

// y[0 .. m-1] += a x (lanes of four; the same bits on every instruction set).
QV_LANE_CLONES void axpy(double* y, const double* x, double a, int64_t m) {
  const int64_t h = m - m % 4;
  v4 av, xv, yv;
  splat(av, a);
  for (int64_t i = 0; i < h; i += 4) {
    load(xv, x + i);
    load(yv, y + i);
    yv += av * xv;
    store(y + i, yv);
  }
  for (int64_t i = h; i < m; ++i) y[i] += a * x[i];
}

// y += a0 x0 + a1 x1 + a2 x2 + a3 x3, added in that order (the bits of four
// axpy calls, with one pass over y).
QV_LANE_CLONES void axpy4(double* y, const double* const* x, const double* a, int64_t m) {
  const int64_t h = m - m % 4;
  v4 a0, a1, a2, a3, x0, x1, x2, x3, yv;
  splat(a0, a[0]);
  splat(a1, a[1]);
  splat(a2, a[2]);
  splat(a3, a[3]);
  for (int64_t i = 0; i < h; i += 4) {
    load(x0, x[0] + i);
    load(x1, x[1] + i);
    load(x2, x[2] + i);
    load(x3, x[3] + i);
    load(yv, y + i);
    yv += a0 * x0;
    yv += a1 * x1;
    yv += a2 * x2;
    yv += a3 * x3;
    store(y + i, yv);
  }
  for (int64_t i = h; i < m; ++i) {
    double t = y[i];
    t += a[0] * x[0][i];
    t += a[1] * x[1][i];
    t += a[2] * x[2][i];
    t += a[3] * x[3][i];
    y[i] = t;
  }
}

constexpr int64_t kTile = 8;  // rows and columns moved together by the gather and scatter

}  // namespace

void ciHMMT(double* sigma, const double* c, const double* h1, const double* h2, int na, int nb, int n) {
  const fci::SpinStrings A = fci::spin_strings(na, n, true), B = fci::spin_strings(nb, n, true);
  const int64_t NA = A.count, NB = B.count, NE = NA * NB, M = packed_size(n), MM = packed_size(M), n1 = n;
  std::vector<double> own;
  const double *x = c, *h = h1, *V = h2;
  if (!master) {
    own.assign(NE + M + MM, 0.0);
    double* t = own.data();
    x = t;
    h = t + NE;
    V = h + M;
  }
  mpi_message(const_cast<double*>(x), NE, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(h), M, kMsgDouble, 0, 'b');
  mpi_message(const_cast<double*>(V), MM, kMsgDouble, 0, 'b');
  const std::vector<double> hf = fci::full_one_electron(h, n), Vf = fci::full_two_electron(V, n);
  std::vector<double> s(NE, 0.0);
  std::vector<int64_t> at;
  std::vector<Coupling> list;
  // Alpha same-spin part, row by row.
  same_spin(A, hf.data(), Vf.data(), at, list);
  for (int64_t rb = Iproc; rb < NB; rb += Nproc) {
    const double* xr = x + rb * NA;
    double* sr = s.data() + rb * NA;
    for (int64_t ra = 0; ra < NA; ++ra) {
      double t = 0.0;
      for (int64_t k = at[ra]; k < at[ra + 1]; ++k) t += list[k].v * xr[list[k].to];
      sr[ra] += t;
    }
  }
  // Beta same-spin part, whole rows.
  same_spin(B, hf.data(), Vf.data(), at, list);
  for (int64_t rb = Iproc; rb < NB; rb += Nproc)
    for (int64_t k = at[rb]; k < at[rb + 1]; ++k) axpy(s.data() + rb * NA, x + int64_t{list[k].to} * NA, list[k].v, NA);
  // Alpha-beta part, one beta pair (r, s) at a time.
  std::vector<std::vector<BetaLink>> pairs(n1 * n1);
  for (int32_t rb = 0; rb < NB; ++rb)
    for (int64_t k = B.single_at[rb]; k < B.single_at[rb + 1]; ++k) {
      const fci::Single& e = B.singles[k];
      pairs[int64_t{e.p} * n1 + e.q].push_back({rb, e.to, e.sign});
    }
  std::vector<double> Cg, Vg;
  for (int64_t rs = Iproc; rs < n1 * n1; rs += Nproc) {
    const std::vector<BetaLink>& L = pairs[rs];
    const int64_t m = static_cast<int64_t>(L.size());
    if (m == 0) continue;
    Cg.assign(NA * m, 0.0);
    Vg.assign(NA * m, 0.0);
    // Gather in tiles of kTile links, so that each row of Cg is written a line at a time.
    for (int64_t i0 = 0; i0 < m; i0 += kTile) {
      const int64_t i1 = std::min(m, i0 + kTile);
      for (int64_t ja = 0; ja < NA; ++ja)
        for (int64_t i = i0; i < i1; ++i) Cg[ja * m + i] = L[i].sign * x[int64_t{L[i].jb} * NA + ja];
    }
    const double* Vrs = Vf.data() + rs;  // (pq|rs) at (p n + q) n^2 + rs
    const double* xs[4];
    double as[4];
    for (int64_t ia = 0; ia < NA; ++ia) {
      double* vr = Vg.data() + ia * m;
      int held = 0;
      for (int64_t k = A.single_at[ia]; k < A.single_at[ia + 1]; ++k) {
        const fci::Single& e = A.singles[k];
        const double a = e.sign * Vrs[(int64_t{e.p} * n1 + e.q) * n1 * n1];
        if (a == 0.0) continue;
        xs[held] = Cg.data() + int64_t{e.to} * m;
        as[held] = a;
        if (++held == 4) {
          axpy4(vr, xs, as, m);
          held = 0;
        }
      }
      for (int t = 0; t < held; ++t) axpy(vr, xs[t], as[t], m);
    }
    // Scatter in the same tiles.
    for (int64_t i0 = 0; i0 < m; i0 += kTile) {
      const int64_t i1 = std::min(m, i0 + kTile);
      for (int64_t ia = 0; ia < NA; ++ia)
        for (int64_t i = i0; i < i1; ++i) s[int64_t{L[i].ib} * NA + ia] += Vg[ia * m + i];
    }
  }
  mpi_message(s.data(), NE, kMsgDouble, 0, '+');
  if (master)
    for (int64_t I = 0; I < NE; ++I) sigma[I] += s[I];
}

}  // namespace qv
