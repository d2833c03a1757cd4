// The IM energy, dipole and potential.
//
// Pair terms of two instances A and B, over sites s of A and p of B:
//   c_s c_p phi0(r) - d_s d_p phi6(r) + (G_sp + b_s b_p) phia(r),
// alpha = 2 a_s a_p / (a_s + a_p), G_sp from the pair block of the two
// fragments (rows of the higher-indexed one first, or the packed symmetric
// block of one fragment with itself). Every pair function is singular or
// meaningless at r = 0, so coincident sites of two instances stop the run
// rather than give an infinite energy. Tested against the closed form of
// one-site fragments and against central differences of the pair functions.
#include <cmath>
#include <vector>

#include "models/mm/im/im_energy.hpp"
#include "numlib/numerics/switching.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// Fills the record from the radial value and derivatives v[0..2] at r.
void radial_record(double* f, const double* d, double r, int level, const double* v) {
  f[0] = v[0];
  if (level < 1) return;
  const double g = v[1] / r;
  for (int k = 0; k < 3; ++k) f[1 + k] = g * d[k];
  if (level < 2) return;
  const double h = (v[2] - g) / (r * r);
  int p = 4;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j) f[p++] = h * d[i] * d[j] + (i == j ? g : 0.0);
}

double separation(double* d, const double* x1, const double* x2) {
  for (int k = 0; k < 3; ++k) d[k] = x1[k] - x2[k];
  return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Pair terms of two placed site sets; false (with the two sites) when two
// sites coincide, before anything is added.
bool pair_sum(double* energy, int* ss, int* sp, const double* xa, const double* xb, const ImFragment& fa,
              const ImFragment& fb, const double* G, int flag) {
  double sum = 0.0, f[10];
  for (int p = 0; p < fb.m; ++p)
    for (int s = 0; s < fa.m; ++s) {
      const double* x1 = xb + 3 * p;
      const double* x2 = xa + 3 * s;
      if (x1[0] == x2[0] && x1[1] == x2[1] && x1[2] == x2[2]) {
        *ss = s;
        *sp = p;
        return false;
      }
      const int rs = fa.row[s], rp = fb.row[p];
      const double as = fa.a[rs], ap = fb.a[rp];
      const double alpha = 2.0 * as * ap / (as + ap);
      double g;
      if (flag < 0) {
        g = G[rp * fa.r + rs];  // B the higher index
      } else if (flag > 0) {
        g = G[rs * fb.r + rp];
      } else {
        const int hi = rs > rp ? rs : rp, lo = rs > rp ? rp : rs;
        g = G[hi * (hi + 1) / 2 + lo];
      }
      im_v0(f, x1, x2, 0, alpha);
      sum += fa.c[rs] * fb.c[rp] * f[0];
      im_v6(f, x1, x2, 0, alpha);
      sum -= fa.d[rs] * fb.d[rp] * f[0];
      im_va(f, x1, x2, 0, alpha);
      sum += (g + fa.b[rs] * fb.b[rp]) * f[0];
    }
  *energy += sum;
  return true;
}

}  // namespace

void im_v0(double* f, const double* x1, const double* x2, int level, double alpha) {
  double d[3];
  const double r = separation(d, x1, x2), e = std::exp(-alpha * r), u = -std::expm1(-alpha * r);
  const double v[3] = {u / r, alpha * e / r - u / (r * r),
                       -alpha * alpha * e / r - 2.0 * alpha * e / (r * r) + 2.0 * u / (r * r * r)};
  radial_record(f, d, r, level, v);
}

void im_v6(double* f, const double* x1, const double* x2, int level, double alpha) {
  double d[3], p[3] = {0.0, 0.0, 0.0};
  const double r = separation(d, x1, x2);
  exppn(p, nullptr, 6, level, alpha * r);
  const double r2 = r * r, r6 = r2 * r2 * r2;
  const double v[3] = {p[0] / r6, alpha * p[1] / r6 - 6.0 * p[0] / (r6 * r),
                       alpha * alpha * p[2] / r6 - 12.0 * alpha * p[1] / (r6 * r) + 42.0 * p[0] / (r6 * r2)};
  radial_record(f, d, r, level, v);
}

void im_va(double* f, const double* x1, const double* x2, int level, double alpha) {
  double d[3];
  const double r = separation(d, x1, x2), e = std::exp(-alpha * r);
  const double v[3] = {e, -alpha * e, alpha * alpha * e};
  radial_record(f, d, r, level, v);
}

void im_Ezij(double* energy, const ImPose* pa, const ImPose* pb, const ImFragment* fa, const ImFragment* fb,
             const double* G, int flag) {
  std::vector<double> xa(3 * fa->m), xb(3 * fb->m);
  im_xz(xa.data(), pa, fa);
  im_xz(xb.data(), pb, fb);
  int s = 0, p = 0;
  if (!pair_sum(energy, &s, &p, xa.data(), xb.data(), *fa, *fb, G, flag))
    stopf("IM: site %d of fragment %s and site %d of fragment %s coincide\n", s + 1, fa->name, p + 1, fb->name);
}

void im_Ez(double* energy, const ImPose* poses, const int32_t* frag, const ImData* b, int K) {
  std::vector<double> xa(3 * kImSites), xb(3 * kImSites);
  for (int i = 1; i < K; ++i) {
    const ImFragment& fb = b->frag[frag[i]];
    im_xz(xb.data(), &poses[i], &fb);
    for (int j = 0; j < i; ++j) {
      const ImFragment& fa = b->frag[frag[j]];
      im_xz(xa.data(), &poses[j], &fa);
      const int flag = frag[j] < frag[i] ? -1 : frag[j] > frag[i] ? 1 : 0;
      int s = 0, p = 0;
      if (!pair_sum(energy, &s, &p, xa.data(), xb.data(), fa, fb, b->pair[im_pair_index(frag[i], frag[j])], flag))
        stopf("IM: site %d of instance %d (%s) and site %d of instance %d (%s) coincide\n", s + 1, j + 1, fa.name,
              p + 1, i + 1, fb.name);
    }
  }
}

void im_u1r(double* dipole, const ImPose* poses, const int32_t* frag, const ImData* b, int K) {
  double xs[3 * kImSites];
  dipole[0] = dipole[1] = dipole[2] = 0.0;
  for (int k = 0; k < K; ++k) {
    const ImFragment& f = b->frag[frag[k]];
    im_xz(xs, &poses[k], &f);
    for (int s = 0; s < f.m; ++s)
      for (int r = 0; r < 3; ++r) dipole[r] += f.c[f.row[s]] * xs[3 * s + r];
  }
}

void im_un(double* potential, const double* points, const ImPose* poses, const int32_t* frag, const ImData* b, int K,
           int P) {
  double xs[3 * kImSites], d[3];
  for (int m = 0; m < P; ++m) potential[m] = 0.0;
  for (int k = 0; k < K; ++k) {
    const ImFragment& f = b->frag[frag[k]];
    im_xz(xs, &poses[k], &f);
    for (int s = 0; s < f.m; ++s)
      for (int m = 0; m < P; ++m) potential[m] += f.c[f.row[s]] / separation(d, points + 3 * m, xs + 3 * s);
  }
}

void im_E0(double* energy, const int32_t* frag, const ImData* b, int K) {
  double e = 0.0;
  for (int k = 0; k < K; ++k) e += b->frag[frag[k]].e;
  *energy = e;
}

void im_c6(double* c6, const int32_t* frag, const ImData* b, int K) {
  double sum = 0.0;
  for (int k = 0; k < K; ++k) {
    const ImFragment& f = b->frag[frag[k]];
    for (int s = 0; s < f.m; ++s) sum += f.d[f.row[s]];
  }
  *c6 = sum;
}

void im_energy_1p(double* energy, double* dipole, double* c6, double* potential, const double* points,
                  const double* x, const int32_t* z, const char* names, const ImData* b, int n, int P) {
  const int m = n > 0 ? n : 0;
  std::vector<int32_t> order(m > 0 ? m : 1), start(m + 1), frag(m > 0 ? m : 1);
  const int K = im_str(order.data(), start.data(), frag.data(), z, names, b, n);
  if (K < 1) stopf("IM: the atom names do not make complete instances of the fragments\n");
  std::vector<ImPose> poses(K);
  im_zn(poses.data(), x, order.data(), start.data(), frag.data(), b, n, K);
  im_E0(energy, frag.data(), b, K);
  im_Ex(energy, x, poses.data(), order.data(), start.data(), frag.data(), b, K);
  im_Ez(energy, poses.data(), frag.data(), b, K);
  if (dipole) im_u1r(dipole, poses.data(), frag.data(), b, K);
  if (c6) im_c6(c6, frag.data(), b, K);
  if (P > 0) im_un(potential, points, poses.data(), frag.data(), b, K, P);
}

}  // namespace qv
