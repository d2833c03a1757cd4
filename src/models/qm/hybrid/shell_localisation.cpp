// Shell-population localisation: d(p^2)/dc = 4 p c per shell, and along dc
// the gradient changes by 4 p dc + 8 (c . dc) c. The Jacobi start stacks a
// block row's entries into one matrix (column k: orbital k over the row's
// atoms) and turns the orbitals among themselves by loc4 over shell (or
// atom) groups.
//
// Tests: tests/models/qm/hybrid/shell_localisation_test.cpp (single
// functions and even p shells, the gradient and its change against central
// differences, the Jacobi start raising L, the shell mean).
#include "models/qm/hybrid/shell_localisation.hpp"

#include <algorithm>
#include <vector>

#include "models/qm/blocks/atom_counts.hpp"
#include "models/qm/rotations/block_localisation.hpp"
#include "runtime/message.hpp"

namespace qv {

void qm_c4l(double* f, double* g, const double* c, int n) {
  for (int s = 0, len = 1; s < n; s += len, len += 2) {
    double p = 0.0;
    for (int k = s; k < s + len; ++k) p += c[k] * c[k];
    for (int k = s; k < s + len; ++k) g[k] = 4.0 * p * c[k];
    *f += p * p;
  }
}

void qm_c4xl(double* out, const double* dc, const double* c, int n) {
  for (int s = 0, len = 1; s < n; s += len, len += 2) {
    double p = 0.0, q = 0.0;
    for (int k = s; k < s + len; ++k) p += c[k] * c[k], q += dc[k] * c[k];
    for (int k = s; k < s + len; ++k) out[k] = 4.0 * p * dc[k] + 8.0 * q * c[k];
  }
}

namespace {

template <class F>
void each_segment(const int32_t* offsets, const int32_t* orbitalOffsets, const int32_t* cols, const int32_t* rows,
                  int R, F f) {
  for (int rho = 0; rho < R; ++rho) {
    const int r = orbitalOffsets[rho + 1] - orbitalOffsets[rho];
    if (r <= 0) continue;
    for (int e = rows[rho]; e < rows[rho + 1]; ++e) {
      const int nD = offsets[cols[e] + 1] - offsets[cols[e]];
      if (nD <= 0) continue;
      for (int k = 0; k < r; ++k) f(e, k * nD, nD);
    }
  }
}

}  // namespace

void qm_C4(double* f, double* const* G, const double* const* C, const int32_t* offsets, const int32_t* orbitalOffsets,
           const int32_t* cols, const int32_t* rows, int R) {
  double L = 0.0;
  each_segment(offsets, orbitalOffsets, cols, rows, R,
               [&](int e, int at, int nD) { qm_c4l(&L, G[e] + at, C[e] + at, nD); });
  mpi_message(&L, 1, kMsgDouble, 0, '+');
  mpi_message(&L, 1, kMsgDouble, 0, 'b');
  *f = L;
}

void qm_C4x(double* const* Out, const double* const* dC, const double* const* C, const int32_t* offsets,
            const int32_t* orbitalOffsets, const int32_t* cols, const int32_t* rows, int R) {
  each_segment(offsets, orbitalOffsets, cols, rows, R,
               [&](int e, int at, int nD) { qm_c4xl(Out[e] + at, dC[e] + at, C[e] + at, nD); });
}

void qm_C4j(double* const* C, const int32_t* offsets, const int32_t* orbitalOffsets, const int32_t* cols,
            const int32_t* rows, int R, double threshold, int shells, int sweeps) {
  for (int rho = 0; rho < R; ++rho) {
    const int r = orbitalOffsets[rho + 1] - orbitalOffsets[rho];
    if (r == 1 || rows[rho + 1] == rows[rho]) continue;
    // 1. One group per entry with functions, in row order.
    std::vector<int32_t> groups{0};
    std::vector<int> entries;
    for (int e = rows[rho]; e < rows[rho + 1]; ++e) {
      const int nD = offsets[cols[e] + 1] - offsets[cols[e]];
      if (nD <= 0) continue;
      groups.push_back(groups.back() + nD), entries.push_back(e);
    }
    const int L = groups.back(), ng = static_cast<int>(entries.size());
    if (L == 0 || r == 0) continue;
    // 2. The stack: orbital k over all the row's functions.
    std::vector<double> V(int64_t{L} * r);
    for (int q = 0; q < ng; ++q) {
      const int e = entries[q], nD = groups[q + 1] - groups[q];
      for (int k = 0; k < r; ++k)
        for (int a = 0; a < nD; ++a) V[int64_t{k} * L + groups[q] + a] = C[e][k * nD + a];
    }
    // 3.-4. Shell (or atom) groups and the sweeps.
    std::vector<int32_t> use(groups);
    int count = ng;
    if (shells) {
      count = qm_nl(nullptr, groups.data(), ng);
      use.assign(count + 1, 0);
      qm_nl(use.data(), groups.data(), ng);
    }
    loc4(V.data(), nullptr, use.data(), count, r, sweeps, threshold);
    // 5. Back into the entry blocks.
    for (int q = 0; q < ng; ++q) {
      const int e = entries[q], nD = groups[q + 1] - groups[q];
      for (int k = 0; k < r; ++k)
        for (int a = 0; a < nD; ++a) C[e][k * nD + a] = V[int64_t{k} * L + groups[q] + a];
    }
  }
}

void qm_al(double* v, int n) {
  for (int s = 0, len = 1; s < n; s += len, len += 2) {
    const int end = std::min(n, s + len);
    double sum = 0.0;
    for (int k = s; k < end; ++k) sum += v[k];
    for (int k = s; k < end; ++k) v[k] = sum / (end - s);
  }
}

}  // namespace qv
