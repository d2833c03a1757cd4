// The fitted pair elements beside the reference integrals they were fitted
// to (hartree, bohr). The pair stands with its leading atom a at (0, 0, r)
// and b at the origin, so that the local frame is the molecular frame; its
// basis is then the doubled basis of the reference matrices (occupied sets
// of a and b, then their virtual sets).
//   am_pVi_test     one atom: am_Vnnnn_1p (+ the grid terms) against am_pVi
//   am_pVijr_test   the pair: am_Snn_1p against am_pSijr, am_Vnnnn_1p (+ the
//                   grid terms) against am_pVijr plus both atoms' am_pVi
//   am_pVSijr_test  the orthogonalised pair less each orthogonalised atom
//                   (am_VSijkl) against am_pVSijr
//   am_pVSiijj_test the same at any two positions against am_pVSiijj
// Each prints the reference, "max=" with the largest |fitted - reference|
// and the difference array, and returns that largest difference. The grid
// terms enter when the leading atom's df flag is set and xc is given.
// Tests: tests/models/am/am_fitted_pair_checks_test.cpp (fitted H and He
// against their references, a spoilt record seen).
#include "models/am/scf/am_fitted_pair_checks.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "models/am/integrals/am_data.hpp"
#include "models/am/integrals/am_matrices.hpp"
#include "models/am/integrals/am_two_electron.hpp"
#include "models/am/scf/am_fitted_pair.hpp"
#include "models/am/scf/am_fragment_expansion.hpp"
#include "models/am/scf/am_grid_terms.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

constexpr double kGridTolerance = 1e-8;  // the model grid's, as the fits take it

int nset(int L) { return L < 0 ? 0 : (L + 1) * (L + 1); }
int lo(AmEl e) { return amd::get_i(e, amd::kL); }
int lv(AmEl e) { return amd::get_i(e, amd::kLv); }
bool with_df(AmEl e, const FunctionalDescriptor* xc) { return xc != nullptr && amd::get_i(e, amd::kHeader + 4) != 0; }
void clear(double* x, int64_t n) {
  for (int64_t i = 0; i < n; ++i) x[i] = 0.0;
}

// fitted -= reference; the largest magnitude and where it is.
double difference(double* fitted, const double* reference, int64_t n, int64_t* at) {
  double dmax = 0.0;
  *at = 0;
  for (int64_t i = 0; i < n; ++i) {
    fitted[i] -= reference[i];
    if (std::abs(fitted[i]) > dmax) dmax = std::abs(fitted[i]), *at = i;
  }
  return dmax;
}

// The four indices of pair-packed element e, printed l, k, j, i.
void print_ijkl(int64_t e) {
  const int IJ = ijsqrt(static_cast<int>(e)), KL = static_cast<int>(e - packed_size(IJ));
  const int i = ijsqrt(IJ), j = IJ - static_cast<int>(packed_size(i));
  const int k = ijsqrt(KL), l = KL - static_cast<int>(packed_size(k));
  std::printf("ijkl=%d,%d,%d,%d\n", l, k, j, i);
}

// Reference four-index array (untransformed, with the grid terms of the
// leading atom's flag) of N atoms.
void reference_v(double* V, const double* R, const AmEl* atoms, int N, const FunctionalDescriptor* xc) {
  am_Vnnnn_1p(V, R, atoms, N, 4);
  if (with_df(atoms[0], xc)) {
    double scratch = 0.0;
    am_V_df_1p(&scratch, nullptr, V, R, atoms, xc, kGridTolerance, N);
  }
}

// The orthogonalised reference elements of the pair less those of each
// atom alone, over the pair basis.
void reference_vs(double* V, const double* Ra, const double* Rb, AmEl a, AmEl b, const FunctionalDescriptor* xc,
                  int64_t P4) {
  const int noa = nset(lo(a)), nob = nset(lo(b)), nva = nset(lv(a)), nvb = nset(lv(b));
  const int m = noa + nob;
  const double R[6] = {Ra[0], Ra[1], Ra[2], Rb[0], Rb[1], Rb[2]};
  const AmEl atoms[2] = {a, b};
  const FunctionalDescriptor* f = with_df(a, xc) ? xc : nullptr;
  clear(V, P4);
  const int offs[4] = {0, noa, m, m + nva}, sizes[4] = {noa, nob, nva, nvb};
  am_VSijkl(nullptr, nullptr, V, R, atoms, f, 1.0, kGridTolerance, offs, sizes, 2, 4, 0);
  const int offs_a[2] = {0, m}, sizes_a[2] = {noa, nva};
  am_VSijkl(nullptr, nullptr, V, Ra, &atoms[0], f, -1.0, kGridTolerance, offs_a, sizes_a, 1, 4, 0);
  const int offs_b[2] = {noa, m + nva}, sizes_b[2] = {nob, nvb};
  am_VSijkl(nullptr, nullptr, V, Rb, &atoms[1], f, -1.0, kGridTolerance, offs_b, sizes_b, 1, 4, 0);
}

}  // namespace

double am_pVi_test(AmEl e, const unsigned char* one, const FunctionalDescriptor* xc) {
  const int no = nset(lo(e)), nv = nset(lv(e)), n = no + nv;
  const int64_t P = packed_size(n), P4 = packed_size(P);
  double* ref = arena_alloc<double>(2 * P4);
  double* fit = ref + P4;
  const double origin[3] = {0.0, 0.0, 0.0};
  reference_v(ref, origin, &e, 1, xc);
  clear(fit, P4);
  am_pVi(fit, one, 0, no, lo(e), lv(e), 1.0);
  std::printf("No=%d Nv=%d\n", no, nv);
  std::printf("V:\n");
  prmat(ref, static_cast<int>(P), 0, 0);
  int64_t at;
  const double dmax = difference(fit, ref, P4, &at);
  std::printf("max=%12.10lf:\n", dmax);
  print_ijkl(at);
  prmat(fit, static_cast<int>(P), 0, 0);
  arena_free(ref);
  return dmax;
}

double am_pVijr_test(AmEl a, AmEl b, const unsigned char* one_a, const unsigned char* one_b,
                     const unsigned char* pair, double r, const FunctionalDescriptor* xc) {
  const int Lo_a = lo(a), Lo_b = lo(b), Lv_a = lv(a), Lv_b = lv(b);
  const int noa = nset(Lo_a), nob = nset(Lo_b), nva = nset(Lv_a), nvb = nset(Lv_b);
  const int m = noa + nob, n = m + nva + nvb;
  const int64_t P = packed_size(n), P4 = packed_size(P);
  double* ref = arena_alloc<double>(2 * P4 + 2 * P);
  double* fit = ref + P4;
  double* Sref = fit + P4;
  double* Sfit = Sref + P;
  const double R[6] = {0.0, 0.0, r, 0.0, 0.0, 0.0};
  const AmEl atoms[2] = {a, b};
  std::printf("r=%12.10lf\n", r);
  std::printf("No=%d,%d Nv=%d,%d\n", noa, nob, nva, nvb);
  am_Snn_1p(Sref, R, atoms, 2, 1);
  am_pSijr(Sfit, pair, Lo_a, Lo_b, Lv_a, Lv_b, r, 0);
  int64_t at;
  std::printf("S:\n");
  prmat(Sref, n, 0, 0);
  const double smax = difference(Sfit, Sref, P, &at);
  std::printf("max=%12.10lf:\n", smax);
  prmat(Sfit, n, 0, 0);
  reference_v(ref, R, atoms, 2, xc);
  am_pVijr(fit, one_a, one_b, pair, Lo_a, Lo_b, r, Lv_a, Lv_b, 0);
  am_pVi(fit, one_a, 0, m, Lo_a, Lv_a, 1.0);
  am_pVi(fit, one_b, noa, m + nva, Lo_b, Lv_b, 1.0);
  std::printf("V:\n");
  prmat(ref, static_cast<int>(P), 0, 0);
  const double vmax = difference(fit, ref, P4, &at);
  std::printf("max=%12.10lf:\n", vmax);
  print_ijkl(at);
  prmat(fit, static_cast<int>(P), 0, 0);
  arena_free(ref);
  return std::max(smax, vmax);
}

double am_pVSijr_test(AmEl a, AmEl b, const unsigned char* one_a, const unsigned char* one_b,
                      const unsigned char* pair, double r, const FunctionalDescriptor* xc) {
  const int n = nset(lo(a)) + nset(lo(b)) + nset(lv(a)) + nset(lv(b));
  const int64_t P = packed_size(n), P4 = packed_size(P);
  double* ref = arena_alloc<double>(2 * P4);
  double* fit = ref + P4;
  const double Ra[3] = {0.0, 0.0, r}, Rb[3] = {0.0, 0.0, 0.0};
  std::printf("r=%12.10lf\n", r);
  reference_vs(ref, Ra, Rb, a, b, xc, P4);
  am_pVSijr(fit, nullptr, one_a, one_b, pair, lo(a), r, lo(b), lv(a), lv(b));
  std::printf("V:\n");
  prmat(ref, static_cast<int>(P), 0, 0);
  int64_t at;
  const double dmax = difference(fit, ref, P4, &at);
  std::printf("max=%12.10lf:\n", dmax);
  print_ijkl(at);
  prmat(fit, static_cast<int>(P), 0, 0);
  arena_free(ref);
  return dmax;
}

double am_pVSiijj_test(AmEl a, AmEl b, const unsigned char* one_a, const unsigned char* one_b,
                       const unsigned char* pair, const double* Ra, const double* Rb, const FunctionalDescriptor* xc) {
  const int n = nset(lo(a)) + nset(lo(b)) + nset(lv(a)) + nset(lv(b));
  const int64_t P = packed_size(n), P4 = packed_size(P);
  double* ref = arena_alloc<double>(2 * P4);
  double* fit = ref + P4;
  std::printf("r:\n");
  const double R[6] = {Ra[0], Ra[1], Ra[2], Rb[0], Rb[1], Rb[2]};
  prmat(R, 1, 6, 0);
  reference_vs(ref, Ra, Rb, a, b, xc, P4);
  am_pVSiijj(fit, Ra, Rb, one_a, one_b, pair, lo(a), lo(b), lv(a), lv(b), 0);
  std::printf("V:\n");
  prmat(ref, static_cast<int>(P), 0, 0);
  int64_t at;
  const double dmax = difference(fit, ref, P4, &at);
  std::printf("max=%12.10lf:\n", dmax);
  prmat(fit, static_cast<int>(P), 0, 0);
  arena_free(ref);
  return dmax;
}

}  // namespace qv
