// Batches of grid points over the union of their listed functions
// (xc_batches.hpp). With Phi_c the P x m blocks of the values (c = 0) and
// gradients (c = 1..3): X = Phi_0 D gives rho_p = sum_j X_pj Phi_0,pj and
// grad rho_p = 2 sum_j X_pj Phi_c,pj; with Q = w (v_0 Phi_0 / 2 + sum_c v_c
// Phi_c) the potential matrix is Phi_0^T Q + Q^T Phi_0.
#include "dft/grids/xc_batches.hpp"

#include <algorithm>
#include <cstring>

#include "dft/grids/fitted_kernels.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/mulmm.hpp"

namespace qv {

namespace {

// The batch's value blocks: in a store when kept, else its own.
const double* batch_values(const XcBatch& b) { return b.kept != nullptr ? b.kept : b.phi.data(); }

}  // namespace

void xc_batch_start(XcBatch& b, int nbf, int nc) {
  b.nc = nc;
  b.kept = nullptr;
  b.P = 0;
  b.m = 0;
  b.funcs.clear();
  if (static_cast<int>(b.where.size()) != nbf) b.where.assign(nbf, -1);
  b.values.clear();
  b.index.clear();
  b.first.assign(1, 0);
  b.weight.clear();
}

void xc_batch_take(XcBatch& b, const double* values, const int32_t* index, int nv, int ncomp, double w) {
  // Whole runs where the layouts agree: one copy per point, not per value.
  b.index.insert(b.index.end(), index, index + nv);
  if (ncomp == b.nc) {
    b.values.insert(b.values.end(), values, values + int64_t{nv} * ncomp);
  } else {
    for (int k = 0; k < nv; ++k)
      for (int c = 0; c < b.nc; ++c) b.values.push_back(values[int64_t{k} * ncomp + c]);
  }
  for (int k = 0; k < nv; ++k) {
    if (b.where[index[k]] < 0) {
      b.where[index[k]] = b.m++;
      b.funcs.push_back(index[k]);
    }
  }
  b.first.push_back(static_cast<int64_t>(b.index.size()));
  b.weight.push_back(w);
  ++b.P;
}

void xc_batch_lay_out(XcBatch& b) {
  const int64_t P = b.P, m = b.m, block = P * m;
  b.kept = nullptr;
  b.phi.assign(b.nc * block, 0.0);
  double* __restrict phi = b.phi.data();
  const double* __restrict values = b.values.data();
  const int32_t* where = b.where.data();
  const int32_t* index = b.index.data();
  if (b.nc == 4) {
    for (int64_t p = 0; p < P; ++p)
      for (int64_t e = b.first[p]; e < b.first[p + 1]; ++e) {
        const int64_t at = p * m + where[index[e]];
        const double* f = values + 4 * e;
        phi[at] = f[0];
        phi[block + at] = f[1];
        phi[2 * block + at] = f[2];
        phi[3 * block + at] = f[3];
      }
  } else {
    for (int64_t p = 0; p < P; ++p)
      for (int64_t e = b.first[p]; e < b.first[p + 1]; ++e) {
        const int64_t at = p * m + where[index[e]];
        for (int c = 0; c < b.nc; ++c) phi[c * block + at] = values[e * b.nc + c];
      }
  }
  // The marks go with the batch: the next one starts from none.
  for (int32_t f : b.funcs) b.where[f] = -1;
}

void xc_batch_density(XcBatch& b, const double* D, double* u) {
  const int P = b.P, m = b.m, nc = b.nc;
  const int64_t block = int64_t{P} * m;
  b.D.resize(int64_t{m} * m);
  // The symmetric block from one triangle of lookups.
  double* Db = b.D.data();
  for (int j = 0; j < m; ++j)
    for (int i = 0; i <= j; ++i)
      Db[int64_t{j} * m + i] = Db[int64_t{i} * m + j] = D[packed_index(b.funcs[i], b.funcs[j])];
  // X^T = D Phi_0^T, point after point as the values.
  const double* phi = batch_values(b);
  b.X.resize(block);
  mulmm_ld(Db, m, 1, phi, m, 1, b.X.data(), m, m, m, P, 1.0, 0.0);
  // The components' sums side by side: four chains at once, each in its
  // own order.
  for (int p = 0; p < P; ++p) {
    const double* __restrict x = b.X.data() + int64_t{p} * m;
    const double* __restrict f0 = phi + int64_t{p} * m;
    double* out = u + int64_t{kDensityBlock} * p;
    if (nc == 1) {
      double s0 = 0.0;
      for (int j = 0; j < m; ++j) s0 += x[j] * f0[j];
      out[0] = s0;
      continue;
    }
    const double* __restrict f1 = f0 + block;
    const double* __restrict f2 = f1 + block;
    const double* __restrict f3 = f2 + block;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    for (int j = 0; j < m; ++j) {
      s0 += x[j] * f0[j];
      s1 += x[j] * f1[j];
      s2 += x[j] * f2[j];
      s3 += x[j] * f3[j];
    }
    out[0] = s0;
    out[1] = 2.0 * s1;
    out[2] = 2.0 * s2;
    out[3] = 2.0 * s3;
  }
}

void xc_batch_potential(XcBatch& b, const double* v, double* F) {
  const int P = b.P, m = b.m, nc = b.nc;
  const int64_t block = int64_t{P} * m;
  const double* phi = batch_values(b);
  b.Q.resize(block);
  // One pass per point, each element's operations in the order of
  // w ((v0 / 2) phi_0 + v1 phi_1 + v2 phi_2 + v3 phi_3).
  for (int p = 0; p < P; ++p) {
    const double* vp = v + 4 * int64_t{p};
    const double w = b.weight[p], h0 = 0.5 * vp[0];
    double* __restrict q = b.Q.data() + int64_t{p} * m;
    const double* __restrict f0 = phi + int64_t{p} * m;
    if (nc == 1) {
      for (int j = 0; j < m; ++j) q[j] = (h0 * f0[j]) * w;
      continue;
    }
    const double* __restrict f1 = f0 + block;
    const double* __restrict f2 = f1 + block;
    const double* __restrict f3 = f2 + block;
    const double v1 = vp[1], v2 = vp[2], v3 = vp[3];
    for (int j = 0; j < m; ++j) q[j] = (((h0 * f0[j] + v1 * f1[j]) + v2 * f2[j]) + v3 * f3[j]) * w;
  }
  // V = Phi_0^T Q; the matrix is V + V^T, read in tiles so that the
  // transposed element is near in memory.
  b.V.resize(int64_t{m} * m);
  const double* V = b.V.data();
  mulmm_ld(phi, m, 1, b.Q.data(), m, -1, b.V.data(), m, m, P, m, 1.0, 0.0);
  constexpr int kTile = 32;
  for (int j0 = 0; j0 < m; j0 += kTile)
    for (int i0 = j0; i0 < m; i0 += kTile) {
      const int j1 = std::min(j0 + kTile, m), i1 = std::min(i0 + kTile, m);
      for (int j = j0; j < j1; ++j) {
        const int64_t fj = b.funcs[j];
        for (int i = std::max(i0, j); i < i1; ++i)
          F[packed_index(b.funcs[i], fj)] += V[int64_t{j} * m + i] + V[int64_t{i} * m + j];
      }
    }
}

// A kept batch: P and m, the m function numbers (two to a double), the P
// weights and the nc P m values of phi.
int64_t xc_kept_size(const XcBatch& b) {
  const int64_t P = b.P, m = b.m;
  return 2 + (m + 1) / 2 + P + b.nc * P * m;
}

bool xc_kept_put(XcKept& k, const XcBatch& b) {
  const int64_t size = xc_kept_size(b);
  if (k.store == nullptr || k.capacity - k.used < size) return false;
  const int64_t P = b.P, m = b.m;
  double* at = k.store + k.used;
  at[0] = static_cast<double>(P);
  at[1] = static_cast<double>(m);
  std::memcpy(at + 2, b.funcs.data(), sizeof(int32_t) * m);
  double* w = at + 2 + (m + 1) / 2;
  std::memcpy(w, b.weight.data(), sizeof(double) * P);
  std::memcpy(w + P, batch_values(b), sizeof(double) * b.nc * P * m);
  k.used += size;
  return true;
}

int64_t xc_kept_get(XcBatch& b, const XcKept& k, int64_t at) {
  const double* s = k.store + at;
  const int64_t P = static_cast<int64_t>(s[0]), m = static_cast<int64_t>(s[1]);
  b.P = static_cast<int>(P);
  b.m = static_cast<int>(m);
  b.funcs.resize(m);
  std::memcpy(b.funcs.data(), s + 2, sizeof(int32_t) * m);
  const double* w = s + 2 + (m + 1) / 2;
  b.weight.assign(w, w + P);
  b.kept = w + P;
  return at + xc_kept_size(b);
}

}  // namespace qv
