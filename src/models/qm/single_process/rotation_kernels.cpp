// Rotation-space kernels. The first-order kernels are the building blocks of
// rotation_space.cpp and response_solver.cpp run over sets; the
// second-order density of two rotations X, Y is, per spin (unrestricted),
//   D2 = C_o O C_o' + C_v V C_v',  O = -(X'Y + Y'X),  V = XY' + YX',
// and, restricted open shell, P2 = C A C', Ds2 = C B C' with the blocks of
// A (total) and B (spin) over closed, open, virtual orbitals listed at
// restricted_blocks. The symmetric form is the mixed second derivative of
// the densities of the orbitals C exp(sKx + tKy) at s = t = 0; the one-sided
// form averages with its swap (X, Y) to the symmetric one.
// Tests: tests/models/qm/single_process/rotation_kernels_test.cpp.
#include "models/qm/single_process/rotation_kernels.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "models/qm/single_process/response_solver.hpp"
#include "models/qm/single_process/rotation_space.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"

namespace qv {

namespace {

using Vec = std::vector<double>;

// A block of a rotation vector as a column-major rows x cols matrix; the
// vector holds (i, a) at i rows + a, i the lower orbital.
struct Block {
  const double* p;
  int rows, cols;
  double operator()(int a, int i) const { return p[int64_t{i} * rows + a]; }
};

// M(r0 + a, c0 + b) += sum over k of s1 A(a, k) B(b, k) (tA, tB pick
// transposes): M full n x n, A and B blocks.
void add_product(Vec& M, int n, int r0, int c0, const Block& A, bool tA, const Block& B, bool tB, double s) {
  const int ra = tA ? A.cols : A.rows, ka = tA ? A.rows : A.cols;
  const int rb = tB ? B.cols : B.rows;
  for (int a = 0; a < ra; ++a)
    for (int b = 0; b < rb; ++b) {
      double x = 0.0;
      for (int k = 0; k < ka; ++k) x += (tA ? A(k, a) : A(a, k)) * (tB ? B(k, b) : B(b, k));
      M[(r0 + a) + int64_t{n} * (c0 + b)] += s * x;
    }
}

// out (packed) += C M C' over the orbitals first .. first + m of Cs (n x m
// columns), M full n x n in that orbital order.
void transform_add(double* out, const Vec& M, const double* C, int n, double s) {
  Vec T(static_cast<size_t>(n) * n, 0.0);
  for (int q = 0; q < n; ++q)
    for (int p = 0; p < n; ++p) {
      const double m = M[p + int64_t{n} * q];
      if (m == 0.0) continue;
      for (int i = 0; i < n; ++i) T[i + int64_t{n} * q] += C[i + int64_t{n} * p] * m;
    }
  for (int i = 0; i < n; ++i)
    for (int j = 0; j <= i; ++j) {
      double x = 0.0;
      for (int q = 0; q < n; ++q) x += T[i + int64_t{n} * q] * C[j + int64_t{n} * q];
      out[packed_size(i) + j] += s * x;
    }
}

// Symmetric completion: the upper blocks are the transposes of the lower.
void symmetrise_lower(Vec& M, int n) {
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < j; ++i) M[i + int64_t{n} * j] = M[j + int64_t{n} * i];
}

void second_order_unrestricted(double* dP, double* dDs, const double* X, const double* Y, const double* C,
                               const VoSpace& s) {
  const int n = s.n;
  const double* x = X;
  const double* y = Y;
  for (int spin = 0; spin < 2; ++spin) {
    const int no = spin == 0 ? s.na : s.nb, nv = n - no;
    const Block bx{x, nv, no}, by{y, nv, no};
    Vec M(static_cast<size_t>(n) * n, 0.0);
    // oo: -(X'Y + Y'X); vv: XY' + YX' (full blocks, symmetric already).
    add_product(M, n, 0, 0, bx, true, by, true, -1.0);
    add_product(M, n, 0, 0, by, true, bx, true, -1.0);
    add_product(M, n, no, no, bx, false, by, false, 1.0);
    add_product(M, n, no, no, by, false, bx, false, 1.0);
    const double* Cs = C + (spin == 0 ? 0 : int64_t{n} * n);
    transform_add(dP, M, Cs, n, 1.0);
    transform_add(dDs, M, Cs, n, spin == 0 ? 1.0 : -1.0);
    x += int64_t{no} * nv;
    y += int64_t{no} * nv;
  }
}

// Restricted blocks (lower blocks; rows upper orbital class):
//   cc  A -2(Xvc'Yvc + Yvc'Xvc) - (Xsc'Ysc + Ysc'Xsc)   B  Xsc'Ysc + Ysc'Xsc
//   ss  A (Xsc Ysc' + Ysc Xsc') - (Xvs'Yvs + Yvs'Xvs)   B -(Xsc Ysc' + Ysc Xsc') - (Xvs'Yvs + Yvs'Xvs)
//   vv  A 2(Xvc Yvc' + Yvc Xvc') + (Xvs Yvs' + Yvs Xvs') B  Xvs Yvs' + Yvs Xvs'
//   vc  A 0 | Xvs Ysc - Yvs Xsc                          B -(Xvs Ysc + Yvs Xsc)
//   sc  A -1.5(Xvs'Yvc + Yvs'Xvc) | -2 Xvs'Yvc - Yvs'Xvc B -0.5(Xvs'Yvc + Yvs'Xvc) | -Yvs'Xvc
//   vs  A 1.5(Xvc Ysc' + Yvc Xsc') | 2 Yvc Xsc' + Xvc Ysc'  B -0.5(Xvc Ysc' + Yvc Xsc') | -Xvc Ysc'
// (symmetric | one-sided).
void second_order_restricted(double* dP, double* dDs, const double* X, const double* Y, const double* C,
                             const VoSpace& s, int mode) {
  const int n = s.n, nc = s.nc, ns = s.ns, nv = s.nv;
  const int c0 = 0, s0 = nc, v0 = nc + ns;
  const Block xsc{X, ns, nc}, xvc{X + int64_t{nc} * ns, nv, nc}, xvs{X + int64_t{nc} * (ns + nv), nv, ns};
  const Block ysc{Y, ns, nc}, yvc{Y + int64_t{nc} * ns, nv, nc}, yvs{Y + int64_t{nc} * (ns + nv), nv, ns};
  Vec A(static_cast<size_t>(n) * n, 0.0), B(A.size(), 0.0);
  const bool one = mode >= 1;
  // cc
  add_product(A, n, c0, c0, xvc, true, yvc, true, -2.0);
  add_product(A, n, c0, c0, yvc, true, xvc, true, -2.0);
  add_product(A, n, c0, c0, xsc, true, ysc, true, -1.0);
  add_product(A, n, c0, c0, ysc, true, xsc, true, -1.0);
  add_product(B, n, c0, c0, xsc, true, ysc, true, 1.0);
  add_product(B, n, c0, c0, ysc, true, xsc, true, 1.0);
  // ss
  for (Vec* M : {&A, &B}) {
    const double f = M == &A ? 1.0 : -1.0;
    add_product(*M, n, s0, s0, xsc, false, ysc, false, f);
    add_product(*M, n, s0, s0, ysc, false, xsc, false, f);
    add_product(*M, n, s0, s0, xvs, true, yvs, true, -1.0);
    add_product(*M, n, s0, s0, yvs, true, xvs, true, -1.0);
  }
  // vv
  add_product(A, n, v0, v0, xvc, false, yvc, false, 2.0);
  add_product(A, n, v0, v0, yvc, false, xvc, false, 2.0);
  for (Vec* M : {&A, &B}) {
    add_product(*M, n, v0, v0, xvs, false, yvs, false, 1.0);
    add_product(*M, n, v0, v0, yvs, false, xvs, false, 1.0);
  }
  // vc
  if (one) {
    add_product(A, n, v0, c0, xvs, false, ysc, true, 1.0);
    add_product(A, n, v0, c0, yvs, false, xsc, true, -1.0);
  }
  add_product(B, n, v0, c0, xvs, false, ysc, true, -1.0);
  add_product(B, n, v0, c0, yvs, false, xsc, true, -1.0);
  // sc
  add_product(A, n, s0, c0, xvs, true, yvc, true, one ? -2.0 : -1.5);
  add_product(A, n, s0, c0, yvs, true, xvc, true, one ? -1.0 : -1.5);
  if (!one) add_product(B, n, s0, c0, xvs, true, yvc, true, -0.5);
  add_product(B, n, s0, c0, yvs, true, xvc, true, one ? -1.0 : -0.5);
  // vs
  add_product(A, n, v0, s0, xvc, false, ysc, false, one ? 1.0 : 1.5);
  add_product(A, n, v0, s0, yvc, false, xsc, false, one ? 2.0 : 1.5);
  add_product(B, n, v0, s0, xvc, false, ysc, false, one ? -1.0 : -0.5);
  if (!one) add_product(B, n, v0, s0, yvc, false, xsc, false, -0.5);
  symmetrise_lower(A, n);
  symmetrise_lower(B, n);
  transform_add(dP, A, C, n, 1.0);
  transform_add(dDs, B, C, n, 1.0);
}

void second_order(double* dP, double* dDs, const double* X, const double* Y, const double* C, const VoSpace& s,
                  int mode) {
  if (s.rhf)
    second_order_restricted(dP, dDs, X, Y, C, s, mode);
  else
    second_order_unrestricted(dP, dDs, X, Y, C, s);
}

void add(double* out, const Vec& v) {
  for (size_t i = 0; i < v.size(); ++i) out[i] += v[i];
}

VoStores stores(const double* jst, const double* kst, double kfac, const double* r6st, const double* zst,
                const int32_t* off, int natm, int tflags, int kmode) {
  VoStores t;
  t.jst = jst, t.kst = kst, t.kfac = kfac, t.r6st = r6st, t.zst = zst, t.off = off, t.natm = natm;
  t.tflags = tflags, t.kmode = kmode;
  return t;
}

void print_block(const char* title, const double* p, int lower, int upper) {
  if (lower <= 0 || upper <= 0) return;
  std::printf("%s\n", title);
  prmat(p, upper, lower, 6);
}

}  // namespace

void qm_Fx_1p(double* out, const double* F, const double* Fs, const double* Cmo, int nalpha, int nbeta, int nfun,
              int K, int rhf) {
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const int64_t m = packed_size(nfun);
  for (int k = 0; k < K; ++k) qm_vo_project(out + k * s.nrot, F + k * m, Fs ? Fs + k * m : nullptr, Cmo, s);
}

void qm_Dx_1p(double* dP, double* dDs, const double* X, const double* Cmo, int nalpha, int nbeta, int nfun, int K,
              int rhf) {
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const int64_t m = packed_size(nfun);
  Vec p(static_cast<size_t>(m)), ps(static_cast<size_t>(m));
  for (int k = 0; k < K; ++k) {
    qm_vo_density(p.data(), ps.data(), X + k * s.nrot, Cmo, s);
    add(dP + k * m, p);
    if (dDs) add(dDs + k * m, ps);
  }
}

void qm_Dxx_1p(double* dP, double* dDs, const double* X, const double* Y, const double* Cmo, int nalpha, int nbeta,
               int nfun, int K, int rhf, int mode) {
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const int64_t m = packed_size(nfun);
  for (int k = 0; k < K; ++k) second_order(dP + k * m, dDs + k * m, X + k * s.nrot, Y, Cmo, s, mode);
}

void qm_print_xvo_1p(const double* X, int nalpha, int nbeta, int nfun, int rhf) {
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  if (s.rhf) {
    print_block("so:", X, s.nc, s.ns);
    print_block("vo:", X + int64_t{s.nc} * s.ns, s.nc, s.nv);
    print_block("vs:", X + int64_t{s.nc} * (s.ns + s.nv), s.ns, s.nv);
  } else {
    print_block("voa:", X, s.na, nfun - s.na);
    print_block("vob:", X + int64_t{s.na} * (nfun - s.na), s.nb, nfun - s.nb);
  }
}

void qm_Fxx_1p(double* out, const double* X, const double* F, const double* Fs, const double* Cmo, int nalpha,
               int nbeta, int nfun, int K1, int K2, int rhf, int mode) {
  if (K1 <= 0 || K2 <= 0) return;
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const int64_t m = packed_size(nfun);
  Vec Fmo(2 * static_cast<size_t>(nfun) * nfun);
  for (int k2 = 0; k2 < K2; ++k2) {
    qm_vo_fock_mo(Fmo.data(), F + k2 * m, Fs ? Fs + k2 * m : nullptr, Cmo, s);
    for (int k1 = 0; k1 < K1; ++k1)
      qm_vo_fock_terms(out + (int64_t{k2} * K1 + k1) * s.nrot, X + k1 * s.nrot, Fmo.data(), nullptr, s, mode);
  }
}

void qm_Rxxz_1p(double* out, const double* X, const double* Y, const double* Cmo, const double* jst,
                const double* kst, double kfac, const double* r6st, const double* zst, const int32_t* AtomOffsets,
                int nalpha, int nbeta, int nfun, int natm, int K1, int K2, int tflags, int kmode, int rhf, int mode) {
  if (K1 <= 0 || K2 <= 0) return;
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const VoStores t = stores(jst, kst, kfac, r6st, zst, AtomOffsets, natm, tflags, kmode);
  const int64_t m = packed_size(nfun);
  Vec dP(static_cast<size_t>(m)), dDs(dP.size()), dF(dP.size()), dFs(dP.size());
  Vec Fmo(2 * static_cast<size_t>(nfun) * nfun);
  const int column = mode >= 1 ? 1 : 0;
  for (int k2 = 0; k2 < K2; ++k2) {
    qm_vo_density(dP.data(), dDs.data(), Y + k2 * s.nrot, Cmo, s);
    qm_vo_fock_pair(dF.data(), dFs.data(), dP.data(), dDs.data(), t, s);
    qm_vo_fock_mo(Fmo.data(), dF.data(), dFs.data(), Cmo, s);
    for (int k1 = 0; k1 < K1; ++k1)
      qm_vo_fock_terms(out + (int64_t{k2} * K1 + k1) * s.nrot, X + k1 * s.nrot, Fmo.data(), nullptr, s, column);
  }
}

void qm_Rxx_1p(double* out, const double* X, const double* Cmo, const double* jst, const double* r6st,
               const double* zst, double kfac, const int32_t* AtomOffsets, int nalpha, int nbeta, int nfun, int natm,
               int K, int tflags, int kmode, int rhf) {
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const VoStores t = stores(jst, jst, kfac, r6st, zst, AtomOffsets, natm, tflags, kmode);
  const int64_t m = packed_size(nfun);
  Vec dP(static_cast<size_t>(m)), dDs(dP.size()), dF(dP.size()), dFs(dP.size());
  for (int k = 0; k < K; ++k) {
    qm_vo_density(dP.data(), dDs.data(), X + k * s.nrot, Cmo, s);
    qm_vo_fock_pair(dF.data(), dFs.data(), dP.data(), dDs.data(), t, s);
    qm_vo_project(out + k * s.nrot, dF.data(), dFs.data(), Cmo, s);
  }
}

void qm_Rxzx_1p(double* out, const double* X, const double* Y, const double* Cmo, const double* jst,
                const double* kst, double kfac, const double* r6st, const double* zst, const int32_t* AtomOffsets,
                int nalpha, int nbeta, int nfun, int natm, int K, int tflags, int kmode, int rhf, int mode) {
  const VoSpace s = qm_vo_space(nfun, nalpha, nbeta, rhf);
  const VoStores t = stores(jst, kst, kfac, r6st, zst, AtomOffsets, natm, tflags, kmode);
  const int64_t m = packed_size(nfun);
  Vec dP(static_cast<size_t>(m)), dDs(dP.size()), dF(dP.size()), dFs(dP.size());
  for (int k = 0; k < K; ++k) {
    std::fill(dP.begin(), dP.end(), 0.0);
    std::fill(dDs.begin(), dDs.end(), 0.0);
    second_order(dP.data(), dDs.data(), X + k * s.nrot, Y, Cmo, s, mode);
    qm_vo_fock_pair(dF.data(), dFs.data(), dP.data(), dDs.data(), t, s);
    qm_vo_project(out + k * s.nrot, dF.data(), dFs.data(), Cmo, s);
  }
}

}  // namespace qv
