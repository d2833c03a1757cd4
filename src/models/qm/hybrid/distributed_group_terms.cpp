// Group terms on the owned orbital groups: each owned group is one call of
// its single-process twin on that block alone (its VoVector block at the
// group's offset), so the two forms cannot drift apart; only the kernels
// that divide by orbital-energy differences, the orbital Hessian 2 D of
// qm_n1_xem and the three forms of qm_n1_Yem are written here. A zero
// difference skips its pair and is counted rather than printed, because
// every process would print its own count.
//
// Tests: tests/models/qm/hybrid/distributed_products_test.cpp (each kernel
// against its twin with every group owned, the owner rules) and
// hybrid_distributed_mpi_test.cpp (sums over 1, 2 and 4 processes).
#include "models/qm/hybrid/distributed_group_terms.hpp"

#include <algorithm>

#include "models/qm/hybrid/block_algebra.hpp"
#include "models/qm/hybrid/group_terms.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using hybrid::axpy;
using hybrid::mm;

// The n_max x n_max scratch of a call, from the arena.
struct Scratch {
  double* w;
  int64_t size;
  Scratch(const int32_t* offsets, int n, int count) {
    int m = 1;
    for (int b = 0; b < n; ++b) m = std::max(m, offsets[b + 1] - offsets[b]);
    size = int64_t{m} * m;
    w = arena_alloc<double>(count * size + 1);
  }
  ~Scratch() { arena_free(w); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  double* operator[](int k) const { return w + k * size; }
};

// f(b, m, o, vo) for every group (vo: the start of its VoVector block).
template <class F>
void each(const int32_t* offsets, const int32_t* occ, int n, F f) {
  int64_t vo = 0;
  for (int b = 0; b < n; ++b) {
    const int m = offsets[b + 1] - offsets[b], o = occ ? occ[b] : 0;
    f(b, m, o, vo);
    vo += int64_t{o} * (m - o);
  }
}

bool mine(const int32_t* own, int b) { return own[b] == Iproc; }

void unpack(double* A, const double* q, int m) {
  for (int r = 0; r < m; ++r)
    for (int c = 0; c < m; ++c) A[r + c * m] = q[packed_index(r, c)];
}

}  // namespace

void qm_n1_E0m(double* E, double* const* D, const double* const* F, double* const* U, double* const* e,
               const int32_t* offsets, const int32_t* occ, const int32_t* own, int n) {
  double sum = 0.0;
  each(offsets, nullptr, n, [&](int b, int, int, int64_t) {
    if (!mine(own, b)) return;
    double part = 0.0;
    qm_E0m_1p(&part, D + b, F + b, U + b, e + b, offsets + b, occ ? occ + b : nullptr, 1);
    sum += part;
  });
  if (E) *E = sum;
}

int64_t qm_n1_E0xm(double* const* Dx, const double* const* Fx, const double* const* U, const double* const* e,
                   const int32_t* offsets, const int32_t* occ, const int32_t* own, int n) {
  const Scratch s(offsets, n, 3);
  int64_t skipped = 0;
  each(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    if (!mine(own, b) || m == 0) return;
    const int v = m - o;
    const double* Ub = U[b];
    double *A = s[0], *W = s[1], *Z = s[2];
    unpack(A, Fx[b], m);
    mm(W, A, false, Ub, false, m);  // Fx U
    std::fill_n(Z, m * m, 0.0);     // -U_v Z over the occupied columns
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        const double d = e[b][o + a] - e[b][p];
        if (d == 0.0) {
          ++skipped;
          continue;
        }
        double z = 0.0;
        for (int r = 0; r < m; ++r) z += Ub[r + (o + a) * m] * W[r + p * m];
        axpy(Z + p * m, Ub + (o + a) * m, m, -z / d);
      }
    for (int r = 0; r < m; ++r)
      for (int c = 0; c <= r; ++c) {
        double x = 0.0;
        for (int p = 0; p < o; ++p) x += Z[r + p * m] * Ub[c + p * m] + Ub[r + p * m] * Z[c + p * m];
        Dx[b][packed_size(r) + c] = x;
      }
  });
  return skipped;
}

void qm_n1_Dm(double* const* D, const double* const* U, const int32_t* offsets, const int32_t* occ, const int32_t* own,
              int n) {
  for (int b = 0; b < n; ++b)
    if (mine(own, b)) qm_Dm_1p(D + b, U + b, offsets + b, occ + b, 1);
}

void qm_n1_Gm(double* g, const double* const* F, const double* const* U, const int32_t* offsets, const int32_t* occ,
              const int32_t* own, int n) {
  each(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    std::fill_n(g + vo, int64_t{o} * (m - o), 0.0);
    if (mine(own, b)) qm_Gm_1p(g + vo, F + b, U + b, offsets + b, occ + b, 1);
  });
}

void qm_n1_Ym(double* y, const double* const* A, const double* const* B, const int32_t* offsets, const int32_t* occ,
              const int32_t* own, int n) {
  each(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    if (mine(own, b))
      qm_Ym_1p(y + vo, A + b, B + b, offsets + b, occ + b, 1);
    else
      std::fill_n(y + vo, int64_t{o} * (m - o), 0.0);
  });
}

void qm_n1_Dxm(double* const* Dx, const double* u, const double* const* U, const int32_t* offsets, const int32_t* occ,
               const int32_t* own, int n) {
  each(offsets, occ, n, [&](int b, int, int, int64_t vo) {
    if (mine(own, b)) qm_Dxm_1p(Dx + b, u + vo, U + b, offsets + b, occ + b, 1);
  });
}

int64_t qm_n1_xem(double* out, const double* in, const double* const* e, const int32_t* offsets, const int32_t* occ,
                  int n, int mode) {
  int64_t skipped = 0;
  each(offsets, occ, n, [&](int b, int m, int o, int64_t vo) {
    const int v = m - o;
    for (int p = 0; p < o; ++p)
      for (int a = 0; a < v; ++a) {
        const int64_t k = vo + p * v + a;
        const double d = e[b][o + a] - e[b][p];
        if (mode >= 0) {
          out[k] += 2.0 * d * in[k];
        } else if (d == 0.0) {
          out[k] = 0.0, ++skipped;
        } else {
          out[k] = 0.5 * in[k] / d;
        }
      }
  });
  return skipped;
}

void qm_n1_Cxm(double* const* U, const double* u, const int32_t* offsets, const int32_t* occ, const int32_t* own,
               int n) {
  each(offsets, occ, n, [&](int b, int m, int, int64_t vo) {
    if (mine(own, b))
      qm_Ctm_1p(U + b, u + vo, offsets + b, occ + b, 1);
    else
      std::fill_n(U[b], int64_t{m} * m, 0.0);
  });
}

void qm_n1_em(double* E, const double* const* F, double* const* U, double* const* e, const int32_t* offsets,
              const int32_t* occ, const int32_t* own, int n, int mode) {
  double sum = 0.0;
  each(offsets, occ, n, [&](int b, int m, int o, int64_t) {
    if (!mine(own, b)) {
      std::fill_n(U[b], int64_t{m} * m, 0.0);
      std::fill_n(e[b], m, 0.0);
      return;
    }
    if (!F) {
      for (int k = 0; k < m; ++k) e[b][k] = k < o ? -1.0 : 1.0;
      return;
    }
    qm_em_1p(U + b, e + b, F + b, nullptr, offsets + b, occ + b, 1, mode);
    for (int k = 0; k < o; ++k) sum += e[b][k];
  });
  if (E) *E = sum;
}

void qm_n1_Dem(double* const* Q, const double* const* B, const double* const* U, const int32_t* offsets,
               const int32_t* own, int n) {
  for (int b = 0; b < n; ++b) {
    if (mine(own, b))
      qm_CDm_1p(Q + b, B + b, U + b, offsets + b, 1);
    else
      std::fill_n(Q[b], packed_size(offsets[b + 1] - offsets[b]), 0.0);
  }
}

void qm_n1_Yem(double* const* Y, const double* const* A, const double* const* B, const double* const* P,
               const double* const* Q, const double* const* R, const int32_t* offsets, const int32_t* own, int n) {
  const Scratch s(offsets, n, 4);
  for (int b = 0; b < n; ++b) {
    const int m = offsets[b + 1] - offsets[b];
    const int64_t q = int64_t{m} * m;
    if (!mine(own, b)) {
      std::fill_n(Y[b], q, 0.0);
      continue;
    }
    if (m == 0) continue;
    double *S = s[0], *T = s[1], *W = s[2], *X = s[3];
    if (Q) {
      mm(T, R[b], true, Q[b], false, m);  // R' Q
      mm(Y[b], A[b], false, T, true, m);  // A T'
      unpack(X, B[b], m);
      mm(W, T, false, X, false, m);
      mm(S, W, false, T, true, m);  // T B T'
    } else {
      if (A) std::copy_n(A[b], q, Y[b]);
      unpack(S, B[b], m);
    }
    unpack(X, P[b], m);
    mm(W, X, false, R[b], false, m);  // P R
    mm(X, W, false, S, false, m);
    axpy(Y[b], X, q, 2.0);
  }
}

}  // namespace qv
