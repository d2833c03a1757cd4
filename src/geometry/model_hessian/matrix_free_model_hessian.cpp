// The H0 model Hessian applied without storing it. The atoms are divided into
// Nproc spatial domains (recursive bisection); each process evaluates the
// terms its domain owns and the partial products are summed on the master.
// Every kernel weight vanishes beyond its own cut-off, so the stretch, bend
// and far lists (each strictly inside its cut-off) give the same terms as
// the explicit form's enumeration over the stretch list.
//
// Tests: tests/geometry/model_hessian/matrix_free_mpi_test.cpp (the explicit
// H0 times X plus the shift, on 1, 2 and 3 processes; the solve).
#include "geometry/model_hessian/matrix_free_model_hessian.hpp"

#include <cstdio>
#include <cstring>

#include "geometry/model_hessian/h0_kernels.hpp"
#include "geometry/model_hessian/neighbour_lists.hpp"
#include "models/qm/domains/domain_division.hpp"
#include "numlib/numerics/splines.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Everything the products need, built once per call on every process.
struct Model {
  int n = 0;
  double* xyz = nullptr;
  const double** rows = nullptr;
  int32_t* domain = nullptr;
  // Index 0 is the stretch list, 1 the bend list, 2 the far list. The neighbours of atom i in list
  // k run from columns[k][offsets[k][i]] up to, not including, columns[k][offsets[k][i + 1]].
  int32_t* offsets[3] = {};
  int32_t* columns[3] = {};
  void* first = nullptr;  // the arena block everything else follows
};

// Collective: xyz and Z are read on the master alone, and every process ends up with the same
// coordinates, lists and domain map. The lists cover all atoms, not just the local domain, because
// terms reach across domain borders. The caller releases the result through first.
Model build(const double* xyz, const int32_t* Z, int n) {
  Model md;
  md.n = n;
  md.xyz = arena_alloc<double>(3 * static_cast<int64_t>(n) + 1);
  md.first = md.xyz;
  int32_t* z = arena_alloc<int32_t>(n + 1);
  if (master) {
    std::memcpy(md.xyz, xyz, 3 * static_cast<size_t>(n) * sizeof(double));
    std::memcpy(z, Z, static_cast<size_t>(n) * sizeof(int32_t));
  }
  mpi_message(md.xyz, 3 * static_cast<int64_t>(n), kMsgDouble, 0, 'b');
  mpi_message(z, n, kMsgInt32, 0, 'b');
  md.rows = static_cast<const double**>(memm(nullptr, sizeof(double*) * (n + 1), 1));
  double* radii = arena_alloc<double>(3 * static_cast<int64_t>(n) + 1);
  mm_H0p(md.rows, radii, z, n);
  md.domain = arena_alloc<int32_t>(n + 1);
  if (master) {
    int32_t* order = arena_alloc<int32_t>(2 * static_cast<int64_t>(n) + Nproc + 1);
    int32_t* weights = order + n;
    int32_t* offs = weights + n;
    for (int i = 0; i < n; ++i) weights[i] = 1;
    qm_mdiv(md.domain, order, offs, weights, md.xyz, n, Nproc, 0, 0, 0);
    arena_free(order);
  }
  // The map is decided once and shared: if two processes disagreed on an owner, a term would be
  // added twice or dropped.
  mpi_message(md.domain, n, kMsgInt32, 0, 'b');
  int totals[3];
  for (int k = 0; k < 3; ++k) {
    md.offsets[k] = arena_alloc<int32_t>(n + 1);
    // With null columns this pass yields the totals that size the column block; the second pass
    // fills it. The radii are half cut-offs, so the two of a pair add up to h0_cutoff: two
    // hydrogens have stretch radii of (1.5 + 8)/2 = 4.75 each, 9.5 together.
    totals[k] = Krr_n1p(nullptr, md.offsets[k], md.xyz, radii + static_cast<int64_t>(k) * n, n, 0);
  }
  md.columns[0] = arena_alloc<int32_t>(static_cast<int64_t>(totals[0]) + totals[1] + totals[2] + 1);
  md.columns[1] = md.columns[0] + totals[0];
  md.columns[2] = md.columns[1] + totals[1];
  for (int k = 0; k < 3; ++k) Krr_n1p(md.columns[k], md.offsets[k], md.xyz, radii + static_cast<int64_t>(k) * n, n, 0);
  return md;
}

// Y_v[a_p] += K sum_q B_pq X_v[a_q] for a term over k atoms (blocks in packed
// block order; B_pq for q > p the transpose of B_qp).
void apply_term(double* Y, const double* X, int64_t stride, int m, const int* atom, int k, double* const* B, double K) {
  int index[4][4];
  int b = 0;
  // Block (p, q) gets number p(p+1)/2 + q, counted from 0: (2, 1) gives 4, which is B32 in the
  // kernels' argument order.
  for (int p = 0; p < k; ++p)
    for (int q = 0; q <= p; ++q) index[p][q] = b++;
  for (int v = 0; v < m; ++v) {
    const double* x = X + v * stride;
    double* y = Y + v * stride;
    for (int p = 0; p < k; ++p) {
      double acc[3] = {0, 0, 0};
      for (int q = 0; q < k; ++q) {
        const double* xq = x + 3 * static_cast<int64_t>(atom[q]);
        if (q == p) {
          const double* S = B[index[p][p]];
          const double s[3][3] = {{S[0], S[1], S[3]}, {S[1], S[2], S[4]}, {S[3], S[4], S[5]}};
          for (int r = 0; r < 3; ++r) acc[r] += s[r][0] * xq[0] + s[r][1] * xq[1] + s[r][2] * xq[2];
        } else if (q < p) {
          const double* P = B[index[p][q]];
          for (int r = 0; r < 3; ++r) acc[r] += P[3 * r] * xq[0] + P[3 * r + 1] * xq[1] + P[3 * r + 2] * xq[2];
        } else {
          // The stored block has its rows on atom q and its columns on atom p, so column r is read
          // here.
          const double* P = B[index[q][p]];
          for (int r = 0; r < 3; ++r) acc[r] += P[r] * xq[0] + P[3 + r] * xq[1] + P[6 + r] * xq[2];
        }
      }
      double* yp = y + 3 * static_cast<int64_t>(atom[p]);
      for (int r = 0; r < 3; ++r) yp[r] += K * acc[r];
    }
  }
}

}  // namespace

// Y is accumulated, not cleared, and stays a partial product until the caller sums it over the
// processes. An owned term also writes to atoms of other domains, so X and Y span all n atoms on
// each process.
void mm_H0x_p(double* Y, const double* X, const double* xyz, const double* const* rows, const int32_t* stretchColumns,
              const int32_t* bendColumns, const int32_t* farColumns, const int32_t* stretchOffsets,
              const int32_t* bendOffsets, const int32_t* farOffsets, const int32_t* domain, int n, int m) {
  const int64_t stride = 3 * static_cast<int64_t>(n);
  auto x = [&](int a) { return xyz + 3 * static_cast<int64_t>(a); };
  double S[6], B[10][9];
  double* Bp[10];
  for (int k = 0; k < 10; ++k) Bp[k] = B[k];

  for (int i = 0; i < n; ++i) {
    if (domain[i] != Iproc) continue;
    for (int s = stretchOffsets[i]; s < stretchOffsets[i + 1]; ++s) {
      const int j = stretchColumns[s];
      // A pair stands in the rows of both its atoms; keeping j < i counts it once.
      if (j >= i) continue;
      mm_h0ij(S, x(j), x(i), h0_alpha(rows[j], rows[i]), h0_cutoff(rows[j], rows[i], kH0Stretch));
      // Carries the exp(alpha r0) that the kernel's weight lacks. Two hydrogens give 0.296421^2
      // exp(2.019009 * 1.5), about 1.82.
      const double K = h0_strength(rows[j], rows[i], 0);
      const double s3[3][3] = {{S[0], S[1], S[3]}, {S[1], S[2], S[4]}, {S[3], S[4], S[5]}};
      for (int v = 0; v < m; ++v) {
        const double* xi = X + v * stride + 3 * static_cast<int64_t>(i);
        const double* xj = X + v * stride + 3 * static_cast<int64_t>(j);
        double* yi = Y + v * stride + 3 * static_cast<int64_t>(i);
        double* yj = Y + v * stride + 3 * static_cast<int64_t>(j);
        // The four blocks of a stretch are +S and -S, so the difference of the two displacements
        // is enough. Equal and opposite contributions keep a uniform translation at zero.
        const double d[3] = {xj[0] - xi[0], xj[1] - xi[1], xj[2] - xi[2]};
        for (int r = 0; r < 3; ++r) {
          const double f = K * (s3[r][0] * d[0] + s3[r][1] * d[1] + s3[r][2] * d[2]);
          yj[r] += f;
          yi[r] -= f;
        }
      }
    }
  }

  for (int j = 0; j < n; ++j) {
    if (domain[j] != Iproc) continue;
    for (int s = bendOffsets[j]; s < bendOffsets[j + 1]; ++s) {
      const int h = bendColumns[s];
      // Starting at s + 1 takes each unordered pair of neighbours once: four neighbours give six
      // bends.
      for (int t = s + 1; t < bendOffsets[j + 1]; ++t) {
        const int a = bendColumns[t];
        mm_h0ijk(B[0], B[1], B[2], B[3], B[4], B[5], h0_alpha(rows[h], rows[j]), h0_alpha(rows[a], rows[j]),
                 h0_cutoff(rows[h], rows[j], kH0Bend), h0_cutoff(rows[a], rows[j], kH0Bend), x(h), x(a), x(j));
        const double K = h0_strength(rows[h], rows[j], 1) * h0_strength(rows[a], rows[j], 1);
        // Must follow the kernel's argument order, apex last, or the blocks would act on the wrong
        // atoms.
        const int atom[3] = {h, a, j};
        apply_term(Y, X, stride, m, atom, 3, Bp, K);
      }
    }
  }

  for (int k = 0; k < n; ++k) {
    if (domain[k] != Iproc) continue;
    for (int s1 = farOffsets[k]; s1 < farOffsets[k + 1]; ++s1)
      for (int s2 = s1 + 1; s2 < farOffsets[k + 1]; ++s2)
        for (int s3 = s2 + 1; s3 < farOffsets[k + 1]; ++s3) {
          const int J = farColumns[s1], D = farColumns[s2], a = farColumns[s3];
          mm_h0ijkl(B[0], B[1], B[2], B[3], B[4], B[5], h0_alpha(rows[J], rows[k]), h0_alpha(rows[D], rows[k]),
                    h0_alpha(rows[a], rows[k]), h0_cutoff(rows[J], rows[k], kH0Far), h0_cutoff(rows[D], rows[k], kH0Far),
                    h0_cutoff(rows[a], rows[k], kH0Far), B[6], B[7], B[8], B[9], x(J), x(D), x(a), x(k));
          const double K = h0_strength(rows[J], rows[k], 2) * h0_strength(rows[D], rows[k], 2) *
                           h0_strength(rows[a], rows[k], 2);
          const int atom[4] = {J, D, a, k};
          apply_term(Y, X, stride, m, atom, 4, Bp, K);
        }
  }

  for (int l = 0; l < n; ++l) {
    if (domain[l] != Iproc) continue;
    for (int s = farOffsets[l]; s < farOffsets[l + 1]; ++s) {
      const int h = farColumns[s];
      // The chain is w-h-l-u with central bond h-l, taken once from its higher atom l. The row of
      // h is read below even if another process owns h.
      if (h >= l) continue;
      for (int su = farOffsets[l]; su < farOffsets[l + 1]; ++su) {
        const int u = farColumns[su];
        if (u == h) continue;
        for (int sw = farOffsets[h]; sw < farOffsets[h + 1]; ++sw) {
          const int w = farColumns[sw];
          // w == u would close a three-membered ring, which has no four distinct atoms for a
          // dihedral.
          if (w == l || w == u) continue;
          // The ends come first and the central atoms last, so the exponents and cut-offs go in
          // the order w-h, u-l, h-l.
          mm_h0iklj(B[0], B[1], B[2], B[3], B[4], B[5], h0_alpha(rows[w], rows[h]), h0_alpha(rows[u], rows[l]),
                    h0_alpha(rows[h], rows[l]), h0_cutoff(rows[w], rows[h], kH0Far), h0_cutoff(rows[u], rows[l], kH0Far),
                    h0_cutoff(rows[h], rows[l], kH0Far), B[6], B[7], B[8], B[9], x(w), x(u), x(h), x(l));
          // Torsions have their own strength (kind 3) but share the far cut-offs with the
          // out-of-plane terms.
          const double K = h0_strength(rows[h], rows[l], 3) * h0_strength(rows[w], rows[h], 3) *
                           h0_strength(rows[u], rows[l], 3);
          const int atom[4] = {w, u, h, l};
          apply_term(Y, X, stride, m, atom, 4, Bp, K);
        }
      }
    }
  }
}

void mm_H0x_n1(double* Y, const double* X, const double* xyz, const int32_t* Z, int n, int m, double shift) {
  const int64_t size = 3 * static_cast<int64_t>(n) * m;
  Model md = build(xyz, Z, n);
  double* x = arena_alloc<double>(2 * size + 1);
  double* y = x + size;
  if (master) copy(x, X, size);
  mpi_message(x, size, kMsgDouble, 0, 'b');
  clear(y, size, 0.0);
  mm_H0x_p(y, x, md.xyz, md.rows, md.columns[0], md.columns[1], md.columns[2], md.offsets[0], md.offsets[1],
           md.offsets[2], md.domain, n, m);
  mpi_message(y, size, kMsgDouble, 0, '+');
  if (master) {
    // The shift is added once, after the sum; inside each process's partial product it would count
    // Nproc times.
    add(y, x, size, shift);
    copy(Y, y, size);
  }
  arena_free(md.first);
}

void mm_H0y_n1(double* y, const double* g, const double* xyz, const int32_t* Z, int n, int maxIterations, double shift,
               double tolerance) {
  const int64_t nc = 3 * static_cast<int64_t>(n);
  if (master) clear(y, nc, 0.0);
  // This return precedes every collective call, so all processes must pass the same maxIterations.
  if (maxIterations <= 0) return;
  Model md = build(xyz, Z, n);
  double* p = arena_alloc<double>(4 * nc + 1);
  double* q = p + nc;
  double* r = q + nc;
  double* pp = r + nc;
  // r is the residual (H0 + shift I) y + g, which equals g while y is zero.
  if (master) copy(r, g, nc);
  double c = 0.0;
  for (int i = 0; i < maxIterations; ++i) {
    if (master) {
      copy(p, r, nc);
      // Makes p conjugate to the previous direction pp. It relies on q still holding the shifted
      // product with pp, and c its curvature, from the last pass, so q may be cleared only after
      // this.
      if (i > 0) add(p, pp, nc, -dot(r, q, nc) / c);
    }
    mpi_message(p, nc, kMsgDouble, 0, 'b');
    clear(q, nc, 0.0);
    mm_H0x_p(q, p, md.xyz, md.rows, md.columns[0], md.columns[1], md.columns[2], md.offsets[0], md.offsets[1],
             md.offsets[2], md.domain, n, 1);
    mpi_message(q, nc, kMsgDouble, 0, '+');
    int32_t converged = 0;
    if (master) {
      add(q, p, nc, shift);
      const double a = dot(p, r, nc);
      c = dot(p, q, nc);
      // Exact minimum along p. In one dimension with matrix 2 and g = 4: a = 16, c = 32, alpha =
      // -0.5, so y = -2 and r = 0. If c is not positive the step is zero, hence d = 0, and a
      // non-negative tolerance ends the loop.
      const double alpha = c > 0 ? -a / c : 0.0;
      add(y, p, nc, alpha);
      add(r, q, nc, alpha);
      copy(pp, p, nc);
      const double gmax = rnmax(r, nc, 3);
      const double d = (alpha < 0 ? -alpha : alpha) * rnmax(p, nc, 3);
      // The test looks at the step length d; the residual gmax is just printed.
      converged = tolerance >= d ? 1 : 0;
      if (converged != 0 || i + 1 == maxIterations) {
        std::printf("i=%4d%c g=%14.12lf d=%14.12lf\n", i, converged != 0 ? '+' : ':', gmax, d);
        std::fflush(stdout);
      }
    }
    // All processes must leave the loop in the same pass, or the rest would wait in the next
    // broadcast of p.
    mpi_message(&converged, 1, kMsgInt32, 0, 'b');
    if (converged != 0) break;
  }
  arena_free(md.first);
}

}  // namespace qv
