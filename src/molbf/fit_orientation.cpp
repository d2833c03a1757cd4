// Canonical orientation and fixed functions of the fitted density functions.
//
// rotCnq: for j = 1 .. k-1, r = sqrt(m0^2 + mj^2), (phi0, phij) <-
// (c phi0 + s phij, c phij - s phi0) with c = m0/r, s = mj/r; then m0 = r and
// mj = 0 because the multipole is linear in the function. A final sign makes
// m0 >= 0. Where m0 and mj both vanish the rotation is undefined; angle 0 is
// taken, so no NaN reaches a printed set.
//
// mbf_c0q: the charge of function j is p_j = phi_j . sdf0; phi0 <- (qo/p0)
// phi0, then phi_j <- phi_j - (p_j/qo) phi0, so every phi_j (j >= 1) is
// charge-free and adding any of them to phi0 keeps its charge at qo.
//
// mdf_c0orth with alignment first turns the block (orthonormal in the
// metric) by the same plane rotations as rotCnq, with the overlaps of its
// functions with the current fixed function in place of the multipoles.
//
// Tests: tests/molbf/fit_orientation_test.cpp (multipoles after the rotation
// against the dense product, orthonormality kept, charges).
#include "molbf/fit_orientation.hpp"

#include <cmath>
#include <vector>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"

namespace qv {

int64_t mbf_Sn0(double* S, double** const* sdf, const int32_t* elements, const int32_t* L, const int32_t* const* n,
                int natoms) {
  int64_t at = 0;
  for (int a = 0; a < natoms; ++a) {
    const int z = elements[a];
    for (int l = 0; l <= L[z]; ++l) {
      const int m = n[z][l];
      for (int k = 0; k < m; ++k)
        for (int mu = 0; mu <= 2 * l; ++mu) S[at++] = l == 0 ? sdf[z][0][k] : 0.0;
    }
  }
  return at;
}

void rotCnq(double* block, double* m, int n, int k) {
  double* f0 = block;
  for (int j = 1; j < k; ++j) {
    const double r = std::hypot(m[0], m[j]);
    if (r == 0.0) continue;
    const double cs = m[0] / r, sn = m[j] / r;
    double* fj = block + static_cast<int64_t>(j) * n;
    for (int i = 0; i < n; ++i) {
      const double a = f0[i], b = fj[i];
      f0[i] = cs * a + sn * b;
      fj[i] = cs * b - sn * a;
    }
    m[0] = r;
    m[j] = 0.0;
  }
  if (k >= 1 && m[0] < 0.0) {
    for (int i = 0; i < n; ++i) f0[i] = -f0[i];
    m[0] = -m[0];
  }
}

void mbf_so(double** const* C, double** const* mpole, double** const* sdf, const int32_t* const* n,
            const int32_t* const* c, const int32_t* const* o, const int32_t* L, int rows) {
  for (int z = 0; z < rows; ++z)
    for (int l = 0; l <= L[z]; ++l) {
      const int m = n[z][l];
      double* block = C[z][l];
      double* q = mpole[z][l];
      for (int j = 0; j < m; ++j) {
        double s = 0.0;
        for (int i = 0; i < m; ++i) s += block[static_cast<int64_t>(j) * m + i] * sdf[z][l][i];
        q[j] = s;
      }
      rotCnq(block, q, m, c[z][l] + o[z][l]);
    }
}

namespace {

// Fixed function of element z from the m x m block b (function j at j m):
// function 0 scaled to carry q electrons, the others made charge-free.
void fix_charges(double* b, const double* s, int m, double q, int z) {
  double p0 = 0.0;
  for (int i = 0; i < m; ++i) p0 += b[i] * s[i];
  if (p0 == 0.0) stopf("element %d: the first s fit function carries no charge\n", z);
  for (int i = 0; i < m; ++i) b[i] *= q / p0;
  for (int j = 1; j < m; ++j) {
    double* fj = b + static_cast<int64_t>(j) * m;
    double pj = 0.0;
    for (int i = 0; i < m; ++i) pj += fj[i] * s[i];
    for (int i = 0; i < m; ++i) fj[i] -= pj / q * b[i];
  }
}

// Copies the l = 0 block of C into b, or zeros it for an element without a
// fixed function; returns whether the element has one.
bool start_c0(double* b, const double* C, int m, int32_t qo) {
  for (int i = 0; i < m * m; ++i) b[i] = qo < 1 ? 0.0 : C[i];
  return qo >= 1;
}

}  // namespace

void mbf_c0q(double* const* C0, double** const* C, double** const* sdf, const int32_t* qo, const int32_t* const* n,
             const int32_t* L, int rows) {
  for (int z = 0; z < rows; ++z) {
    if (L[z] < 0 || n[z][0] < 1) continue;
    const int m = n[z][0];
    if (start_c0(C0[z], C[z][0], m, qo[z])) fix_charges(C0[z], sdf[z][0], m, qo[z], z);
  }
}

void mdf_c0orth(double* const* C0, double** const* C, double** const* S, double** const* sdf, const int32_t* qo,
                const int32_t* const* n, const int32_t* L, const double* W, int rows, int align) {
  std::vector<double> t, a;
  for (int z = 0; z < rows; ++z) {
    if (L[z] < 0 || n[z][0] < 1) continue;
    const int m = n[z][0];
    double* b = C0[z];
    if (align != 0 && qo[z] >= 1) {
      // The overlaps of the block's functions with the current function 0 in
      // the metric S / W; rotating them into function 0 turns it into that
      // function (normalised) and leaves the others orthogonal to it.
      const double scale = W != nullptr ? 1.0 / W[z] : 1.0;
      t.assign(b, b + m);
      a.assign(static_cast<size_t>(m), 0.0);
      double norm = 0.0;
      for (int i = 0; i < m; ++i)
        for (int k = 0; k < m; ++k) norm += t[i] * S[z][0][packed_index(int64_t{i}, int64_t{k})] * t[k];
      start_c0(b, C[z][0], m, qo[z]);
      norm = std::sqrt(std::fabs(norm * scale));
      if (norm > 0.0) {
        for (int j = 0; j < m; ++j) {
          double s = 0.0;
          for (int i = 0; i < m; ++i)
            for (int k = 0; k < m; ++k)
              s += b[static_cast<int64_t>(j) * m + i] * S[z][0][packed_index(int64_t{i}, int64_t{k})] * t[k];
          a[static_cast<size_t>(j)] = s * scale / norm;
        }
        rotCnq(b, a.data(), m, m);
      }
    } else if (!start_c0(b, C[z][0], m, qo[z])) {
      continue;
    }
    if (qo[z] >= 1) fix_charges(b, sdf[z][0], m, qo[z], z);
  }
}

}  // namespace qv
