// Subspace eigen steps and the start data of single excitations.
//
// SecEq1 forms only the rows of the trial vectors added since the last
// call; the roots are handled in batches, each root's residual projected
// against every trial vector present (including those appended for earlier
// batches of the same call) and against the roots accepted before it in
// its batch. The trial record's capacity, when given, is never exceeded.
// The guard's Gram matrix of the products is kept by the caller in the same
// way (ProductGram), and every vector loop runs through adds and dotseqs in
// the plain loops' order, so each number has the bits of a one-at-a-time
// sum.
//
// Tests: tests/correlation/conventional/subspace_eigen_test.cpp (against
// the eigenvalues of small symmetric matrices by the dense solver,
// orthonormality of the trial space, the full record, mode 2 and the start
// vectors with ties, the kept Gram matrix against the one formed whole).
#include "correlation/conventional/subspace_eigen.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "numlib/numerics/eigen_solver.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/root_guard.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// Value that removes a chosen position from the search of the smallest.
constexpr double kTaken = 1.0e8;
// A trial vector with a component above this is one of the unit vectors.
constexpr double kUnit = 1.0 - 1.0e-12;
// A guard vector with less of it new than this is left out.
constexpr double kNewPart = 1.0e-6;

// Vector j of n in a record: its bytes in place where the store is in
// memory (read all the same), else read into v.
const double* vector_at(const char* name, int64_t j, int64_t n, Vec& v) {
  if (const void* p = disk_view(name, 8 * j * n, 8 * n, 8)) return static_cast<const double*>(p);
  disk_read(name, 8 * j * n, v.data(), 8 * n);
  return v.data();
}

void eigen_step(const char* eigenvectors, const char* trial, const char* products, const char* diagonal,
                const char* subspace, double* eigenvalues, double* rnorm, double tau, int* nsub, int* nnew, int64_t n,
                int nroots, int batch, int mode, int capacity, int watch, ProductGram* gram) {
  const int old = *nsub, K = *nsub + *nnew;
  if (nroots > K) stopf(" SecEq1: %d roots asked of a subspace of %d vectors\n", nroots, K);
  const int B = std::max(batch, 1);
  const int64_t kk = packed_size(K);
  Vec S(std::max<int64_t>(kk, 1), 0.0);
  if (old > 0) disk_read(subspace, 0, S.data(), 8 * packed_size(old));
  std::vector<Vec> buf(B, Vec(n));
  // The buffers' sums with one vector b run side by side (dotseqs), each the
  // one running sum of dotseq.
  std::vector<const double*> bp(B);
  for (int k = 0; k < B; ++k) bp[k] = buf[k].data();
  Vec b(n), dots(B);
  for (int f = old; f < K; f += B) {
    const int nb = std::min(B, K - f);
    for (int k = 0; k < nb; ++k) disk_read(products, 8 * (f + int64_t{k}) * n, buf[k].data(), 8 * n);
    for (int j = 0; j < f + nb; ++j) {
      const double* bj = vector_at(trial, j, n, b);
      const int k0 = std::max(0, j - f);
      dotseqs(dots.data(), bj, bp.data() + k0, nb - k0, n);
      for (int k = k0; k < nb; ++k) S[packed_size(f + k) + j] = dots[k - k0];
    }
  }
  disk_write(subspace, 0, S.data(), 8 * kk);
  Vec U(int64_t{K} * K), w(K);
  diagm(S.data(), U.data(), w.data(), K);
  for (int r = 0; r < nroots; ++r) eigenvalues[r] = w[r];
  auto u = [&](int j, int r) { return U[int64_t{r} * K + j]; };

  Vec D(n);
  disk_read(diagonal, 0, D.data(), 8 * n);
  // The buffers and their factors for adds (each element the plain loop's
  // one product and sum: x = -s takes s b away to the bit).
  std::vector<double*> bw(B);
  for (int k = 0; k < B; ++k) bw[k] = buf[k].data();
  Vec xs(B);
  int added = 0;
  for (int first = 0; first < nroots; first += B) {
    const int nb = std::min(B, nroots - first);
    // Eigenvectors, then residuals in the same buffers.
    for (int k = 0; k < nb; ++k) std::fill(buf[k].begin(), buf[k].end(), 0.0);
    for (int j = 0; j < K; ++j) {
      for (int k = 0; k < nb; ++k) xs[k] = u(j, first + k);
      adds(bw.data(), vector_at(trial, j, n, b), xs.data(), nb, n);
    }
    for (int k = 0; k < nb; ++k) {
      disk_write(eigenvectors, 8 * int64_t{first + k} * n, buf[k].data(), 8 * n);
      for (double& x : buf[k]) x *= -w[first + k];
    }
    for (int j = 0; j < K; ++j) {
      for (int k = 0; k < nb; ++k) xs[k] = u(j, first + k);
      adds(bw.data(), vector_at(products, j, n, b), xs.data(), nb, n);
    }
    for (int k = 0; k < nb; ++k) {
      rnorm[first + k] = std::sqrt(dotseq(buf[k].data(), buf[k].data(), n));
      for (int64_t t = 0; t < n; ++t) buf[k][t] /= mode == 2 ? D[t] * D[t] : D[t];
    }
    for (int j = 0; j < K + added; ++j) {
      const double* bj = vector_at(trial, j, n, b);
      dotseqs(dots.data(), bj, bp.data(), nb, n);
      for (int k = 0; k < nb; ++k) xs[k] = -dots[k];
      adds(bw.data(), bj, xs.data(), nb, n);
    }
    std::vector<int> accepted;
    for (int k = 0; k < nb; ++k) {
      if (!(rnorm[first + k] > tau)) continue;
      for (int q : accepted) {
        const double s = dotseq(buf[q].data(), buf[k].data(), n);
        for (int64_t t = 0; t < n; ++t) buf[k][t] -= s * buf[q][t];
      }
      const double norm = std::sqrt(dotseq(buf[k].data(), buf[k].data(), n));
      if (!(norm > tau)) continue;
      for (double& x : buf[k]) x /= norm;
      accepted.push_back(k);
    }
    for (int k : accepted) {
      if (capacity > 0 && K + added >= capacity) break;
      disk_write(trial, 8 * int64_t{K + added} * n, buf[k].data(), 8 * n);
      ++added;
    }
  }
  // The pairs watched above the roots: a correction while the interval
  // w -+ |r| reaches below the last root (numlib/numerics/root_guard.hpp),
  // at most watch of them, the lowest lower ends first. Every pair of the
  // subspace is looked at (a symmetry just opened may have its pair far
  // up): |r|^2 = u^T G u - w^2 with G the Gram matrix of the products.
  std::vector<int> watched;
  if (watch > 0 && nroots > 0 && K > nroots) {
    ProductGram own;
    ProductGram& P = gram ? *gram : own;
    if (P.rows > old) P.rows = 0;
    P.packed.resize(packed_size(K));
    // The new rows as S's: (i, j) the one running sum of A b_j . A b_i, and
    // the same bits as (j, i) (a product of two doubles does not depend on
    // their order).
    for (int f = P.rows; f < K; f += B) {
      const int nb = std::min(B, K - f);
      for (int k = 0; k < nb; ++k) disk_read(products, 8 * (f + int64_t{k}) * n, buf[k].data(), 8 * n);
      for (int j = 0; j < f + nb; ++j) {
        const double* pj = vector_at(products, j, n, b);
        const int k0 = std::max(0, j - f);
        dotseqs(dots.data(), pj, bp.data() + k0, nb - k0, n);
        for (int k = k0; k < nb; ++k) P.packed[packed_size(f + k) + j] = dots[k - k0];
      }
    }
    P.rows = K;
    Vec G(int64_t{K} * K);
    for (int i = 0; i < K; ++i)
      for (int j = 0; j <= i; ++j) G[int64_t{i} * K + j] = G[int64_t{j} * K + i] = P.packed[packed_size(i) + j];
    // Each Gu[i] and u^T Gu the one running sum over j, several pairs side by side.
    Vec norm(K, 0.0), Gu(int64_t{K} * K);
    std::vector<const double*> up;
    for (int r = nroots; r < K; ++r) up.push_back(U.data() + int64_t{r} * K);
    const int nu = K - nroots;
    Vec row(nu);
    for (int i = 0; i < K; ++i) {
      dotseqs(row.data(), G.data() + int64_t{i} * K, up.data(), nu, K);
      for (int r = nroots; r < K; ++r) Gu[int64_t{r} * K + i] = row[r - nroots];
    }
    for (int r = nroots; r < K; ++r) {
      const double uGu = dotseq(U.data() + int64_t{r} * K, Gu.data() + int64_t{r} * K, K);
      norm[r] = std::sqrt(std::max(uGu - w[r] * w[r], 0.0));
    }
    watched = guard_watch(w.data(), norm.data(), K, nroots, tau, watch);
  }
  for (const int r : watched) {
    if (capacity > 0 && K + added >= capacity) break;
    Vec x(n, 0.0), y(n, 0.0);
    double* xp = x.data();
    double* yp = y.data();
    for (int j = 0; j < K; ++j) {
      const double c = u(j, r);
      adds(&xp, vector_at(trial, j, n, b), &c, 1, n);
      adds(&yp, vector_at(products, j, n, b), &c, 1, n);
    }
    const double minus_w = -w[r];
    adds(&yp, x.data(), &minus_w, 1, n);
    const double norm = std::sqrt(dotseq(y.data(), y.data(), n));
    if (!(norm > tau) || !(w[r] - norm < w[nroots - 1])) continue;
    for (int64_t t = 0; t < n; ++t) y[t] /= mode == 2 ? D[t] * D[t] : D[t];
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < K + added; ++j) {
        const double* bj = vector_at(trial, j, n, b);
        const double minus_s = -dotseq(bj, y.data(), n);
        adds(&yp, bj, &minus_s, 1, n);
      }
    const double left = std::sqrt(dotseq(y.data(), y.data(), n));
    if (!(left > tau)) continue;
    for (double& v : y) v /= left;
    disk_write(trial, 8 * int64_t{K + added} * n, y.data(), 8 * n);
    ++added;
  }
  *nsub = K;
  *nnew = added;
}

int guard_step(const char* trial, const char* products, const char* diagonal, const char* subspace, int n, int K,
               double wn, int max, int capacity) {
  const int room = capacity > 0 ? std::min(max, capacity - K) : max;
  if (room <= 0 || K <= 0) return 0;
  Vec d(n), held(n, 0.0), reach(n, 0.0), b(n), S(packed_size(K));
  disk_read(diagonal, 0, d.data(), 8 * int64_t{n});
  disk_read(subspace, 0, S.data(), 8 * packed_size(K));
  // The unit vectors among the trial vectors give the diagonal's shift.
  Vec dk, ak;
  for (int j = 0; j < K; ++j) {
    disk_read(trial, 8 * int64_t{j} * n, b.data(), 8 * n);
    guard_hold(b.data(), n, held.data());
    guard_hold(b.data(), n, reach.data());
    for (int64_t t = 0; t < n; ++t)
      if (std::abs(b[t]) > kUnit) dk.push_back(d[t]), ak.push_back(S[packed_size(j) + j]);
    disk_read(products, 8 * int64_t{j} * n, b.data(), 8 * n);
    guard_hold(b.data(), n, reach.data());
  }
  const double shift = guard_shift(dk.data(), ak.data(), static_cast<int>(dk.size()));
  const std::vector<int64_t> add = guard_add(d.data(), held.data(), reach.data(), n, wn + shift, room);
  // Orthogonal to the trial space (each holds less than kGuardHeld of it).
  int added = 0;
  for (const int64_t p : add) {
    Vec e(n, 0.0);
    e[p] = 1.0;
    for (int pass = 0; pass < 2; ++pass)
      for (int j = 0; j < K + added; ++j) {
        disk_read(trial, 8 * int64_t{j} * n, b.data(), 8 * n);
        const double s = dotseq(b.data(), e.data(), n);
        for (int64_t t = 0; t < n; ++t) e[t] -= s * b[t];
      }
    const double norm = std::sqrt(dotseq(e.data(), e.data(), n));
    if (!(norm > kNewPart)) continue;
    for (double& v : e) v /= norm;
    disk_write(trial, 8 * int64_t{K + added} * n, e.data(), 8 * n);
    ++added;
  }
  return added;
}

}  // namespace

void SecEq1(const char* eigenvectors, const char* trial, const char* products, const char* diagonal,
            const char* subspace, double* eigenvalues, double* rnorm, const double* threshold, int* nsub, int* nnew,
            int n, int nroots, int batch, int mode, int capacity, int watch, ProductGram* gram) {
  if (master)
    eigen_step(eigenvectors, trial, products, diagonal, subspace, eigenvalues, rnorm, *threshold, nsub, nnew, n, nroots,
               batch, mode, capacity, watch, gram);
  mpi_message(nsub, 1, kMsgInt32, 0, 'b');
  mpi_message(nnew, 1, kMsgInt32, 0, 'b');
}

int SecEqGuard(const char* trial, const char* products, const char* diagonal, const char* subspace, int n, int nsub,
               double wn, int max, int capacity) {
  int added = 0;
  if (master) added = guard_step(trial, products, diagonal, subspace, n, nsub, wn, max, capacity);
  mpi_message(&added, 1, kMsgInt32, 0, 'b');
  return added;
}

void T0CISu(const char* vectors, const char* diagonal, const char* eps_a, const char* eps_b, int ncore, int noa,
            int nob, int nva, int nvb, int restricted, int count, int print) {
  if (!master) return;
  const bool both = restricted == 0;
  Vec ea(noa + nva), eb(both ? nob + nvb : 0), d;
  if (noa + nva > 0) disk_read(eps_a, 8 * int64_t{ncore}, ea.data(), 8 * int64_t{noa + nva});
  if (both && nob + nvb > 0) disk_read(eps_b, 8 * int64_t{ncore}, eb.data(), 8 * int64_t{nob + nvb});
  for (int i = 0; i < noa; ++i)
    for (int a = 0; a < nva; ++a) d.push_back(ea[noa + a] - ea[i]);
  const int64_t La = static_cast<int64_t>(d.size());
  if (both)
    for (int i = 0; i < nob; ++i)
      for (int a = 0; a < nvb; ++a) d.push_back(eb[nob + a] - eb[i]);
  const int64_t L = static_cast<int64_t>(d.size());
  if (L > 0) disk_write(diagonal, 0, d.data(), 8 * L);
  if (count > L)
    stopf(" T0CISu: %d start vectors asked of %lld single excitations\n", count, static_cast<long long>(L));

  std::vector<int64_t> chosen;
  Vec work = d;
  for (int c = 0; c < count; ++c) {
    const int64_t p = std::min_element(work.begin(), work.end()) - work.begin();
    chosen.push_back(p);
    work[p] = kTaken;
  }
  if (print != 0) {
    std::printf(" initial vectors:\n");
    for (const int64_t p : chosen) {
      const bool alpha = p < La;
      const int64_t q = alpha ? p : p - La;
      const int nv = alpha ? nva : nvb, no = alpha ? noa : nob;
      const int64_t i = q / nv, a = q % nv;
      if (!both)
        std::printf(" %3lld  -> %4lld   e = %10.7lf\n", static_cast<long long>(ncore + i + 1),
                    static_cast<long long>(ncore + no + a + 1), d[p]);
      else
        std::printf(" %3lld%c -> %4lld%c  e = %10.7lf\n", static_cast<long long>(ncore + i + 1), alpha ? 'a' : 'b',
                    static_cast<long long>(ncore + no + a + 1), alpha ? 'a' : 'b', d[p]);
    }
    std::fflush(stdout);
  }
  Vec unit(L);
  for (int c = 0; c < count; ++c) {
    std::fill(unit.begin(), unit.end(), 0.0);
    unit[chosen[c]] = 1.0;
    disk_write(vectors, 8 * int64_t{c} * L, unit.data(), 8 * L);
  }
}

}  // namespace qv
