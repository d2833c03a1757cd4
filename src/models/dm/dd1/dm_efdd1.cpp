// Eha and Eda of the solved dd1 state: the forward chain pair sums ->
// derived blocks -> density blocks -> W, then the adjoint chain back through
// the block function, the derived blocks and the per-atom solve to the pair
// sums; the product with the second derivative differentiates that chain
// along directions of d and the targets. Tested by
// tests/models/dm/density_blocks_test.cpp against differences of the
// re-solved state.
#include "models/dm/dd1/dm_efdd1.hpp"

#include "models/dm/dd1/dm_add1.hpp"
#include "models/dm/dd1/dm_cadd1.hpp"
#include "models/dm/dd1/dm_dd1_vectors.hpp"
#include "models/dm/dd1/dm_fdd1.hpp"
#include "models/dm/electronic/dm_b1.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"

namespace qv {

namespace {

// The gradient over the pair sums GA (2h) of Eha + Eda, and the energies
// when E is given.
void adjoint_sums(double* E, double* GA, double* dEdF, double* scratch, const double* d, const double* ang,
                  const double* P, const double* F, const double* axes, const double* xyz, const double* atomw,
                  const double* wh, const double* wd, const int32_t* codes, int n, const double* GX = nullptr) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h;
  double* A = scratch;
  double* C = A + 2 * h;
  double* D = C + h;
  double* W = D + h;
  double* GD = W + h;
  double* GW = GD + h;
  double* Gphi = GW + h;
  double* Z = Gphi + z.n1;
  for (int64_t k = 0; k < 2 * h; ++k) A[k] = GA[k] = 0;
  dm_cadd1(A, d, axes, xyz, codes, n);
  dm_ddc1(C, A, ang, codes, n);
  dm_ddd1(D, C, F, codes, n);
  for (int64_t k = 0; k < h; ++k) {
    W[k] = C[k];
    GD[k] = GW[k] = Z[k] = 0;
  }
  for (int k = 0; k < z.n1; ++k) Gphi[k] = 0;
  dm_f0dd1(W, D, codes, n, 0);
  if (E) E[0] = E[1] = 0;
  dm_eha(E, GD, D, wh, codes, n);
  if (GX)
    for (int64_t k = 0; k < h; ++k) GD[k] += GX[k];
  dm_eda(E ? E + 1 : nullptr, GW, W, wd, codes, n);
  dm_f0dx1(GD, GW, D, codes, n, 1);
  dm_dydd1(GW, dEdF, GD, D, C, codes, n);
  dm_ddcy1(GA, Gphi, GW, A, ang, codes, n);
  dm_aydd1(GA, Gphi, Z, ang, P, A, atomw, codes, n, 1);
}

int64_t scratch_size(const int32_t* codes, int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  return 8 * int64_t{z.h} + z.n1;
}

}  // namespace

void dm_efdd1(double* E, double* dEdd, double* dEdF, const double* d, const double* ang, const double* P,
              const double* F, const double* axes, const double* xyz, const double* atomw, const double* wh,
              const double* wd, const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* GA = arena_alloc<double>(2 * h + scratch_size(codes, n));
  adjoint_sums(E, GA, dEdF, GA + 2 * h, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  dm_caydd1(dEdd, GA, axes, xyz, codes, n);
  arena_free(GA);
}

void dm_efdd1g(double* g, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes,
               int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h;
  double* GA = arena_alloc<double>(2 * h + scratch_size(codes, n));
  adjoint_sums(nullptr, GA, nullptr, GA + 2 * h, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n);
  dm_cadd1g(g, GA, d, axes, xyz, codes, n);
  arena_free(GA);
}

namespace {

// Y (m pair vectors) += and yFV (m target vectors, may be null) += the
// derivatives of dEdd and dEdF along m directions AX of the pair sums and FV
// of the targets (may be null); with coords the pair sums' own coordinate
// dependence at fixed gradient is added as well (AX then their coordinate
// derivatives). With H given (AX the coordinate derivatives) H += the
// coordinate Hessian of Eha + Eda in place of Y: the parts of the
// second-order adjoint that pass the derived blocks enter as CX^T GCX.
void along_sums(double* Y, double* yFV, double* H, const double* AX, const double* FV, bool coords, const double* GX,
                const double* d, const double* ang, const double* P, const double* F, const double* axes,
                const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes, int n,
                int m) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, n1 = z.n1, L = z.L, k = m;
  // Base quantities (A, C, D, W, GD, GC, Gphi) in the helper's scratch, then
  // the Eda gradient GW again (the helper turns it into GC) and per
  // direction phiX, CX, DX, WX, GWX (becoming GCX), GDX, GAX, GphiX.
  double* GA = arena_alloc<double>(2 * h + scratch_size(codes, n) + h + k * (8 * h + 2 * n1));
  double* A = GA + 2 * h;
  double* C = A + 2 * h;
  double* D = C + h;
  double* W = D + h;
  double* GD = W + h;
  double* GC = GD + h;
  double* Gphi = GC + h;
  double* Z = Gphi + n1;
  double* GW = A + scratch_size(codes, n);
  double* phiX = GW + h;
  double* CX = phiX + k * n1;
  double* DX = CX + k * h;
  double* WX = DX + k * h;
  double* GWX = WX + k * h;
  double* GDX = GWX + k * h;
  double* GAX = GDX + k * h;
  double* GphiX = GAX + 2 * k * h;
  double* ZX = GphiX + k * n1;
  adjoint_sums(nullptr, GA, nullptr, A, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n, GX);
  for (int64_t e = 0; e < h; ++e) GW[e] = 0;
  dm_eda(nullptr, GW, W, wd, codes, n);
  for (int64_t e = 0; e < 2 * k * h; ++e) GAX[e] = 0;
  for (int64_t e = 0; e < k * h; ++e) DX[e] = GWX[e] = GDX[e] = ZX[e] = 0;
  for (int64_t e = 0; e < k * n1; ++e) GphiX[e] = 0;
  // Tangent chain.
  dm_axdd1(phiX, nullptr, AX, ang, P, A, atomw, codes, n, m);
  for (int64_t c = 0; c < k; ++c) dm_ddcx1(CX + c * h, AX + 2 * c * h, phiX + c * n1, A, ang, codes, n);
  dm_dxdd1(DX, CX, FV, D, C, codes, n, m);
  for (int64_t c = 0; c < k; ++c) {
    for (int64_t e = 0; e < h; ++e) WX[c * h + e] = CX[c * h + e];
    dm_f0dx1(WX + c * h, DX + c * h, D, codes, n, 1);
  }
  // Second-order adjoint; Eha is linear in D and adds nothing here.
  dm_edaxx(GWX, WX, wd, codes, n, m);
  for (int64_t c = 0; c < k; ++c) {
    dm_f0dx1(GDX + c * h, GWX + c * h, D, codes, n, 1);
    dm_f0dx1(GDX + c * h, GW, DX + c * h, codes, n, 0);
    dm_dydd1(GWX + c * h, yFV ? yFV + c * n : nullptr, GDX + c * h, D, C, codes, n);
  }
  dm_dyxdd1(GWX, yFV, CX, FV, GD, D, C, codes, n, m);
  for (int64_t c = 0; c < k; ++c) {
    if (!H) dm_ddcy1(GAX + 2 * c * h, GphiX + c * n1, GWX + c * h, A, ang, codes, n);
    dm_ddcyx1(GAX + 2 * c * h, GphiX + c * n1, AX + 2 * c * h, phiX + c * n1, GC, A, ang, codes, n);
  }
  dm_aydd1(GAX, GphiX, ZX, ang, P, A, atomw, codes, n, m);
  dm_ayxdd1(GAX, AX, Gphi, Z, ang, P, A, atomw, codes, n, m);
  if (H) {
    for (int64_t c = 0; c < k; ++c) {
      dm_2dd1(GWX + c * h, codes, n, 1);
      dm_2dd1(GAX + 2 * c * h, codes, n, 2);
    }
    for (int64_t c = 0; c < k; ++c)
      for (int64_t q = 0; q <= c; ++q) {
        double t = 0;
        for (int64_t e = 0; e < h; ++e) t += CX[c * h + e] * GWX[q * h + e];
        for (int64_t e = 0; e < 2 * h; ++e) t += AX[2 * c * h + e] * GAX[2 * q * h + e];
        H[packed_index(c, q)] += t;
      }
    dm_cadd1h(H, GA, d, axes, xyz, codes, n);
    arena_free(GA);
    return;
  }
  if (coords) dm_caydd1x(Y, GA, axes, xyz, codes, n);
  for (int64_t c = 0; c < k; ++c) dm_caydd1(Y + c * L, GAX + 2 * c * h, axes, xyz, codes, n);
  arena_free(GA);
}

}  // namespace

void dm_efxdd1(double* Y, double* yFV, const double* V, const double* FV, const double* d, const double* ang,
               const double* P, const double* F, const double* axes, const double* xyz, const double* atomw,
               const double* wh, const double* wd, const int32_t* codes, int n, int m) {
  if (m < 1) return;
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L;
  double* AX = arena_alloc<double>(2 * int64_t{m} * h);
  for (int64_t e = 0; e < 2 * int64_t{m} * h; ++e) AX[e] = 0;
  // The pair sums are linear in d.
  for (int64_t c = 0; c < m; ++c) dm_cadd1(AX + 2 * c * h, V + c * L, axes, xyz, codes, n);
  along_sums(Y, yFV, nullptr, AX, FV, false, nullptr, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n, m);
  arena_free(AX);
}

void dm_efdd1x(double* Yx, double* yFx, const double* d, const double* ang, const double* P, const double* F,
               const double* axes, const double* xyz, const double* atomw, const double* wh, const double* wd,
               const int32_t* codes, int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h, N = 3 * int64_t{n};
  double* AX = arena_alloc<double>(2 * N * h);
  for (int64_t e = 0; e < 2 * N * h; ++e) AX[e] = 0;
  dm_cadd1x(AX, d, axes, xyz, codes, n);
  along_sums(Yx, yFx, nullptr, AX, nullptr, true, nullptr, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n,
             static_cast<int>(N));
  arena_free(AX);
}

void dm_efdd1h(double* H, const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes,
               int n) {
  const int64_t h = dm_dd1_sizes(codes, n).h, N = 3 * int64_t{n};
  double* AX = arena_alloc<double>(2 * N * h);
  for (int64_t e = 0; e < 2 * N * h; ++e) AX[e] = 0;
  dm_cadd1x(AX, d, axes, xyz, codes, n);
  along_sums(nullptr, nullptr, H, AX, nullptr, true, nullptr, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n,
             static_cast<int>(N));
  arena_free(AX);
}

void dm_efgdd1(double* Y, double* yFV, double* H, const double* V, const double* FV, int m, const double* GX,
               const double* d, const double* ang, const double* P, const double* F, const double* axes,
               const double* xyz, const double* atomw, const double* wh, const double* wd, const int32_t* codes,
               int n) {
  const DmDd1Sizes z = dm_dd1_sizes(codes, n);
  const int64_t h = z.h, L = z.L, N = 3 * int64_t{n};
  const bool coords = V == nullptr;
  const int64_t k = coords ? N : m;
  if (k < 1) return;
  double* AX = arena_alloc<double>(2 * k * h);
  for (int64_t e = 0; e < 2 * k * h; ++e) AX[e] = 0;
  if (coords)
    dm_cadd1x(AX, d, axes, xyz, codes, n);
  else
    for (int64_t c = 0; c < k; ++c) dm_cadd1(AX + 2 * c * h, V + c * L, axes, xyz, codes, n);
  along_sums(Y, yFV, H, AX, coords ? nullptr : FV, coords, GX, d, ang, P, F, axes, xyz, atomw, wh, wd, codes, n,
             static_cast<int>(k));
  arena_free(AX);
}

}  // namespace qv
