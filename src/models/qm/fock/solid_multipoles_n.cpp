// Solid-harmonic U terms. Degree l of the Cartesian components (order of
// the model Hessian's tensors, offsets mm_K) is related to its solid
// harmonics by C_l of the harmonic transforms: moments go to Cartesian form
// by C_l^T and potentials come back by C_l, so that both routines apply
// C T C^T, the solid-harmonic interaction matrix.
// Tests: tests/models/qm/fock/multipole_terms_n_test.cpp.
#include "models/qm/fock/solid_multipoles_n.hpp"

#include "geometry/model_hessian/multipole_tensors.hpp"
#include "integrals/auxiliary/angular_index.hpp"
#include "integrals/auxiliary/solid_harmonics.hpp"
#include "models/qm/fock/multipole_matrices.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

constexpr int kMaxOrder = 3;
constexpr int kMat = 20 * 20;  // Cartesian components of orders up to 3, squared

int nsolid(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }

// Solid harmonics (degrees 0 .. L) to Cartesian components (dir 1:
// cart = C^T sph) or back (dir 0: sph += C cart).
void convert(double* cart, double* sph, int L, int dir) {
  double c[10], h[7];
  int at = 0;
  for (int l = 0; l <= L; ++l) {
    const int nc = ncart(l), nh = nharm(l);
    const int8_t* list = cartlist(l);
    // The Cartesian component of degree l at cumulative place at + k.
    auto place = [&](int k) {
      const int t = mm_K[at + k] % 9, u = (mm_K[at + k] / 9) % 9, v = mm_K[at + k] / 81;
      for (int p = 0; p < nc; ++p)
        if (list[3 * p] == t && list[3 * p + 1] == u && list[3 * p + 2] == v) return p;
      return -1;
    };
    if (dir == 1) {
      spharm(c, sph + l * l, l, 1);
      for (int k = 0; k < nc; ++k) cart[at + k] = c[place(k)];
    } else {
      for (int k = 0; k < nc; ++k) c[place(k)] = cart[at + k];
      spharm(c, h, l, 0);
      for (int m = 0; m < nh; ++m) sph[l * l + m] += h[m];
    }
    at += nc;
  }
}

void check(const char* routine, const int32_t* vorder, const int32_t* morder, int i, int g) {
  if (g == i) stopf("%s: diagonal entry (%d,%d) in the pair pattern\n", routine, i + 1, i + 1);
  for (int a : {i, g})
    if (vorder[a] > kMaxOrder || morder[a] > kMaxOrder)
      stopf("%s: atom %d has an order above %d\n", routine, a + 1, kMaxOrder);
}

}  // namespace

void qm_UJn_l(double* const* V, const double* const* M, const double* X, const int32_t* vo, const int32_t* mo,
              const int32_t* cols, const int32_t* rs, int n) {
  double T[kMat];
  for (int s = 0; s < n; ++s)
    for (int e = rs[s]; e < rs[s + 1]; ++e) {
      const int f = cols[e];
      check("qm_UJn_l", vo, mo, s, f);
      // V_f += T1^T M_s with T1 (rows at s, columns at f, rows fastest).
      int rows = nsolid(mo[s]), cl = nsolid(vo[f]);
      qm_Uij_l(T, X + 3 * f, X + 3 * s, vo[f], mo[s]);
      for (int c = 0; c < cl; ++c)
        for (int r = 0; r < rows; ++r) V[f][c] += T[r + rows * c] * M[s][r];
      rows = nsolid(vo[s]);
      cl = nsolid(mo[f]);
      qm_Uij_l(T, X + 3 * f, X + 3 * s, mo[f], vo[s]);
      for (int c = 0; c < cl; ++c)
        for (int r = 0; r < rows; ++r) V[s][r] += T[r + rows * c] * M[f][c];
    }
}

void qm_UJn_l0(double* const* V, const double* const* M, const double* X, const int32_t* vo, const int32_t* mo,
               const int32_t* cols, const int32_t* rs, int n) {
  double T[kMat], mc[20], vc[20];
  for (int s = 0; s < n; ++s)
    for (int e = rs[s]; e < rs[s + 1]; ++e) {
      const int f = cols[e];
      check("qm_UJn_l0", vo, mo, s, f);
      // Cartesian T (row-major: rows at s, columns at f).
      int a = mm_ncomp(vo[f]), b = mm_ncomp(mo[s]);
      convert(mc, const_cast<double*>(M[s]), mo[s], 1);
      qm_Uij(T, X + 3 * f, X + 3 * s, vo[f], mo[s], 0);
      for (int c = 0; c < a; ++c) {
        vc[c] = 0;
        for (int r = 0; r < b; ++r) vc[c] += T[r * a + c] * mc[r];
      }
      convert(vc, V[f], vo[f], 0);
      a = mm_ncomp(mo[f]);
      b = mm_ncomp(vo[s]);
      convert(mc, const_cast<double*>(M[f]), mo[f], 1);
      qm_Uij(T, X + 3 * f, X + 3 * s, mo[f], vo[s], 0);
      for (int r = 0; r < b; ++r) {
        vc[r] = 0;
        for (int c = 0; c < a; ++c) vc[r] += T[r * a + c] * mc[c];
      }
      convert(vc, V[s], vo[s], 0);
    }
}

}  // namespace qv
