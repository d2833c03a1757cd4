// Local core-potential terms on primitive pairs, the local matrix and
// gradient drivers and the kinetic-correction matrix, gradient, derivative
// matrices and second derivatives. For a pair Gaussian exp(-p |x - P|^2)
// and a term exp(-a |x - C|^2) the Gaussian product theorem gives the
// closed form of f2ecp; with 1/|x - C| in addition the Boys function does
// (f1ecp, the Leibniz rule of the two factors). With 1/|x - C|^2 (f0ecp),
// 1/r^2 = int_0^inf exp(-t r^2) dt and t = s u^2/(1 - u^2) - a give
//   f = (2 pi^(3/2)/sqrt(s)) int_0^1 exp(-R2 (p - b u^2)) du,  b = p^2/s,
// whose R2-derivatives, p - b u^2 = mu + b (1 - u^2), are sums of positive
// terms over J_j(Y) = int_0^1 (1 - u^2)^j exp(-Y (1 - u^2)) du, Y = b R2; J
// by Gauss-Legendre panels in v = 1 - u that double in width from
// 1/(2Y) on, as far as exp(-100). Wint turns (2 d/dR2)^k f into the
// derivatives by P, which the pair transforms of shell_pairs turn into
// blocks or contract with derivative densities.
//
// Tests: tests/integrals/one_electron/ecp_test.cpp (a constant term gives
// c S, a one-atom grid quadrature, the power-0 term against 40-digit values,
// differences) and
// tests/integrals/one_electron/one_electron_mpi_test.cpp.
#include "integrals/one_electron/ecp_local.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "integrals/auxiliary/boys.hpp"
#include "integrals/auxiliary/hermite_coulomb.hpp"
#include "integrals/auxiliary/hermite_packed.hpp"
#include "integrals/one_electron/atom_row_sweeps.hpp"
#include "integrals/one_electron/ecp_checks.hpp"
#include "integrals/one_electron/ecp_matrices.hpp"
#include "integrals/one_electron/packed_blocks.hpp"
#include "integrals/one_electron/window_derivatives.hpp"
#include "integrals/shell_pairs/density_transforms.hpp"
#include "integrals/shell_pairs/hessian_blocks.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/shell_pairs/potential_transforms.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

constexpr double kTwoPi52 = 34.986836655249725;  // 2 pi^(5/2)
constexpr double kPi = 3.141592653589793;
constexpr double kExpCut = 40.0;

constexpr double kTwoPi32 = 11.136655993663416;  // 2 pi^(3/2)
// Where the panels of J stop: (1 - u^2)^j weights the tail of J_j, so
// beyond exp(-40) (at exp(-100) the tail of J_12 is below 1e-20 of it).
constexpr double kJCut = 100.0;

// The 24-point Gauss-Legendre rule on [-1, 1] (Newton on the Legendre
// recursion, made once).
struct GaussLegendre {
  static constexpr int kPoints = 24;
  double x[kPoints], w[kPoints];
  GaussLegendre() {
    for (int i = 0; i < kPoints; ++i) {
      double z = std::cos(kPi * (i + 0.75) / (kPoints + 0.5)), dp = 1.0;
      for (int it = 0; it < 100; ++it) {
        double p0 = 1.0, p1 = z;
        for (int k = 2; k <= kPoints; ++k) {
          const double p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = kPoints * (z * p1 - p0) / (z * z - 1.0);
        const double dz = p1 / dp;
        z -= dz;
        if (std::fabs(dz) < 1e-16) break;
      }
      x[i] = z;
      w[i] = 2.0 / ((1.0 - z * z) * dp * dp);
    }
  }
};

const GaussLegendre& gauss_legendre() {
  static const GaussLegendre rule;
  return rule;
}

const double* xyz(const BasisBlock* b, int a) { return b->xyz + 3 * a; }
const AtomicBasisBlock* atb(const BasisBlock* b, int a) { return b->atoms[a]; }

bool any_potential(const BasisBlock* b, const EcpEntry* ecp) {
  for (int a = 0; a < b->natom; ++a)
    if (ecp[a].kind > 0 && ecp[a].ncore > 0 && ecp[a].nlocal > 0) return true;
  return false;
}

// Some atom carries kinetic-correction terms.
bool any_kinetic(const BasisBlock* b, const EcpEntry* ecp) {
  for (int a = 0; a < b->natom; ++a)
    if (ecp[a].kind < 0 && ecp[a].nlocal > 0) return true;
  return false;
}

// Copies the block (nf_e rows x nf_i, i's functions fastest) into the strip
// of row e at the columns of atom i.
void to_strip(double* strip, const double* blk, const BasisBlock* b, int i, int e) {
  const int nfi = atb(b, i)->nf, nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
  for (int r = 0; r < nfe; ++r) copy(strip + int64_t{r} * cols + b->fatom[i], blk + int64_t{r} * nfi, nfi);
}

// Density block of pair (i, e) from the strip of row e, doubled off the
// diagonal, i's functions fastest.
void strip_block(double* D, const double* strip, const BasisBlock* b, int i, int e) {
  const int nfi = atb(b, i)->nf, nfe = atb(b, e)->nf, cols = b->fatom[e + 1];
  const double f = i != e ? 2.0 : 1.0;
  for (int r = 0; r < nfe; ++r)
    for (int c = 0; c < nfi; ++c) D[int64_t{r} * nfi + c] = f * strip[int64_t{r} * cols + b->fatom[i] + c];
}

// Sweeps the atom pairs of the density for the kinetic correction: the
// density block goes to `transform` as the gradient-gradient block (a zero
// product block before it) and becomes `slots` derivative densities, which
// every kinetic-correction atom C contracts with its terms; use(t, i, e, C)
// receives the halved values.
template <int slots, class Use>
void kinetic_densities(const double* P, const BasisBlock* b, const EcpEntry* ecp, double thr, int lextra,
                       void (*transform)(PrimitivePair*, const double*, const double*, const AtomicBasisBlock*,
                                         const AtomicBasisBlock*, const double*, int, int, int),
                       Use use) {
  double* D = arena_alloc<double>(std::max<int64_t>(2 * int64_t{b->nfmax} * b->nfmax, 1));
  sweeps::densities(P, b, 1, false, [&](const double* strip, int e) {
    for (int i = 0; i <= e; ++i) {
      PrimitivePair* list;
      int32_t n;
      ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, lextra, slots, 0, i - e);
      if (n == 0) continue;
      const int64_t K = int64_t{atb(b, i)->nf} * atb(b, e)->nf;
      clear(D, K, 0.0);
      strip_block(D + K, strip, b, i, e);
      transform(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), D, n, 1, 0);
      double t[slots];
      for (int C = 0; C < b->natom; ++C) {
        if (ecp[C].kind >= 0 || ecp[C].nlocal <= 0) continue;
        vlecp(list, t, xyz(b, C), ecp + C, n, slots, 0, 0);
        for (double& x : t) x *= 0.5;
        use(t, i, e, C);
      }
      arena_free(list);
    }
  });
  arena_free(D);
}

}  // namespace

void f2ecp(double* w, int L, double R2, double p, double a) {
  const double s = p + a, mu = p * a / s;
  for (int k = 0; k <= L; ++k) w[k] = 0.0;
  if (mu * R2 >= kExpCut) return;
  w[0] = std::pow(kPi / s, 1.5) * std::exp(-mu * R2);
  for (int k = 0; k < L; ++k) w[k + 1] = -2.0 * mu * w[k];
}

void f1ecp(double* w, int L, double R2, double p, double a) {
  const double s = p + a, mu = p * a / s, b = p * p / s;
  for (int k = 0; k <= L; ++k) w[k] = 0.0;
  if (mu * R2 >= kExpCut) return;
  double E[kPairMaxBoys + 1], G[kPairMaxBoys + 1];
  E[0] = 2.0 * kPi / s * std::exp(-mu * R2);
  for (int k = 0; k < L; ++k) E[k + 1] = -2.0 * mu * E[k];
  Fint(G, L, R2, b, 1.0 / std::sqrt(b));
  for (int k = 0; k <= L; ++k) {
    double sum = 0.0, binom = 1.0;
    for (int j = 0; j <= k; ++j) {
      sum += binom * E[j] * G[k - j];
      binom = binom * (k - j) / (j + 1.0);
    }
    w[k] = sum;
  }
}

void f0ecp(double* w, int L, double R2, double p, double a) {
  const double s = p + a, mu = p * a / s, b = p * p / s, Y = b * R2;
  for (int k = 0; k <= L; ++k) w[k] = 0.0;
  if (mu * R2 >= kExpCut) return;
  const GaussLegendre& g = gauss_legendre();
  double J[kPairMaxBoys + 1] = {};
  const double first = Y > 0.5 ? 0.5 / Y : 1.0;
  for (double lo = 0.0, hi = first; lo < 1.0; lo = hi, hi = std::min(2.0 * hi, 1.0)) {
    if (Y * lo * (2.0 - lo) > kJCut) break;
    const double half = 0.5 * (hi - lo);
    for (int i = 0; i < GaussLegendre::kPoints; ++i) {
      const double v = lo + half * (g.x[i] + 1.0), q = v * (2.0 - v);
      double term = half * g.w[i] * std::exp(-Y * q);
      for (int j = 0; j <= L; ++j, term *= q) J[j] += term;
    }
  }
  const double scale = kTwoPi32 / std::sqrt(s) * std::exp(-mu * R2);
  double sign = 1.0;
  for (int k = 0; k <= L; ++k, sign *= -2.0) {
    double sum = 0.0, binom = 1.0, bj = 1.0;
    for (int j = 0; j <= k; ++j) {
      sum += binom * std::pow(mu, k - j) * bj * J[j];
      binom = binom * (k - j) / (j + 1.0);
      bj *= b;
    }
    w[k] = sign * scale * sum;
  }
}

void vlecp(PrimitivePair* pairs, double* out, const double* C, const EcpEntry* rec, int npairs, int count, int slot,
           int clear_first) {
  if (count > 0) clear(out, count, 0.0);
  if (npairs <= 0) return;
  if (rec->kind > 0 && rec->ncore <= 0) return;
  double* W = arena_alloc<double>(kCubeSize);
  const int32_t* Kx = cube_offsets();
  double w[kPairMaxBoys + 1];
  for (int k = 0; k < npairs; ++k) {
    PrimitivePair& r = pairs[k];
    const int n = h3(r.L);
    const double K = r.prefactor * r.p * std::sqrt(r.p) / kTwoPi52;
    const double R[3] = {r.centre[0] - C[0], r.centre[1] - C[1], r.centre[2] - C[2]};
    const double R2 = R[0] * R[0] + R[1] * R[1] + R[2] * R[2];
    double* vec = r.potential + int64_t{slot} * n;
    if (count == 0 && clear_first != 0) clear(vec, n, 0.0);
    for (int t = 0; t < rec->nlocal; ++t) {
      const double weight = rec->clocal[t] * K;
      if (rec->plocal[t] == 2)
        f2ecp(w, r.L, R2, r.p, rec->alocal[t]);
      else if (rec->plocal[t] == 1)
        f1ecp(w, r.L, R2, r.p, rec->alocal[t]);
      else if (rec->plocal[t] == 0)
        f0ecp(w, r.L, R2, r.p, rec->alocal[t]);
      else
        stop();  // refused with a message by the drivers' entry check
      if (w[0] == 0.0) continue;
      Wint(W, w, R, r.L);
      if (count == 0) {
        Wmul(vec, W, &weight, Kx, n, 1);
      } else {
        for (int q = 0; q < count; ++q) {
          double v = 0.0;
          Wmul(&v, W, vec + int64_t{q} * n, Kx, 1, n);
          out[q] += weight * v;
        }
      }
    }
  }
  arena_free(W);
}

double ECLNN(double* V, const BasisBlock* b, const EcpEntry* ecp) {
  constexpr const char* kTimer = "One-Electron Integrals";
  ecp_check("ECLNN", b, ecp, 0);
  timer(kTimer, '-');
  packed::check_limits("ECLNN", b, 0);
  if (any_potential(b, ecp)) {
    double* blk = arena_alloc<double>(std::max<int64_t>(int64_t{b->nfmax} * b->nfmax, 1));
    sweeps::matrices(V, b, 1, false, true, [&](double* strip, int e) {
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), 1e-12, 0, 1, 0, i - e);
        if (n == 0) continue;
        for (int C = 0; C < b->natom; ++C) vlecp(list, nullptr, xyz(b, C), ecp + C, n, 0, 0, 0);
        ijVbb(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blk, n, 1);
        arena_free(list);
        to_strip(strip, blk, b, i, e);
      }
    });
    arena_free(blk);
  }
  return timer(kTimer, '+');
}

double TubbNN(double* T, const BasisBlock* b, const EcpEntry* ecp, double thr) {
  constexpr const char* kTimer = "One-Electron Integrals";
  ecp_check("TubbNN", b, ecp, 2);
  timer(kTimer, '-');
  packed::check_limits("TubbNN", b, 2);
  if (any_kinetic(b, ecp)) {
    // Of the two blocks the second, grad mu . U grad nu with the ordinary
    // coefficients, is the correction (halved).
    const int64_t size = int64_t{b->nfmax} * b->nfmax;
    double* blk = arena_alloc<double>(std::max<int64_t>(2 * size, 1));
    sweeps::matrices(T, b, 1, false, true, [&](double* strip, int e) {
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, 2, 1, 0, i - e);
        if (n == 0) continue;
        for (int C = 0; C < b->natom; ++C)
          if (ecp[C].kind < 0) vlecp(list, nullptr, xyz(b, C), ecp + C, n, 0, 0, 0);
        ijV4bb(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blk, n, 2, 1, 0);
        arena_free(list);
        const int64_t K = int64_t{atb(b, i)->nf} * atb(b, e)->nf;
        for (int64_t k = 0; k < K; ++k) blk[K + k] *= 0.5;
        to_strip(strip, blk + K, b, i, e);
      }
    });
    arena_free(blk);
  }
  return timer(kTimer, '+');
}

double ECLNNM(double* V, const BasisBlock* b, const EcpEntry* ecp, double thr) {
  constexpr const char* kTimer = "One-Electron Integrals";
  ecp_check("ECLNNM", b, ecp, 0);
  timer(kTimer, '-');
  packed::check_limits("ECLNNM", b, 0);
  const int N = b->natom;
  if (any_potential(b, ecp)) {
    const int64_t size = int64_t{b->nfmax} * b->nfmax;
    double* blk = arena_alloc<double>(std::max<int64_t>(N * size, 1));
    sweeps::matrices(V, b, N, false, true, [&](double* strips, int e) {
      const int64_t strip = int64_t{atb(b, e)->nf} * b->fatom[e + 1];
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), thr, 0, N, 0, i - e);
        if (n == 0) continue;
        for (int C = 0; C < N; ++C) vlecp(list, nullptr, xyz(b, C), ecp + C, n, 0, C, 0);
        ijVbb(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), blk, n, N);
        arena_free(list);
        const int64_t K = int64_t{atb(b, i)->nf} * atb(b, e)->nf;
        for (int C = 0; C < N; ++C) to_strip(strips + C * strip, blk + C * K, b, i, e);
      }
    });
    arena_free(blk);
  }
  return timer(kTimer, '+');
}

double ECLxDNN(double* G, const double* P, const BasisBlock* b, const EcpEntry* ecp) {
  constexpr const char* kTimer = "ECP Gradient";
  ecp_check("ECLxDNN", b, ecp, 1);
  timer(kTimer, '-');
  packed::check_limits("ECLxDNN", b, 1);
  if (any_potential(b, ecp)) {
    const int64_t n3 = 3 * int64_t{b->natom};
    std::vector<double> g(std::max<int64_t>(n3, 1), 0.0);
    double* D = arena_alloc<double>(std::max<int64_t>(int64_t{b->nfmax} * b->nfmax, 1));
    sweeps::densities(P, b, 1, false, [&](const double* strip, int e) {
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), 1e-16, 1, 6, 0, i - e);
        if (n == 0) continue;
        strip_block(D, strip, b, i, e);
        ijDbbx(list, nullptr, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), D, n, 1, 0);
        double t[6];
        for (int C = 0; C < b->natom; ++C) {
          if (ecp[C].kind <= 0 || ecp[C].ncore <= 0 || ecp[C].nlocal <= 0) continue;
          vlecp(list, t, xyz(b, C), ecp + C, n, 6, 0, 0);
          for (int d = 0; d < 3; ++d) {
            g[3 * i + d] += t[d];
            g[3 * e + d] += t[3 + d];
            g[3 * C + d] -= t[d] + t[3 + d];
          }
        }
        arena_free(list);
      }
    });
    arena_free(D);
    mpi_message(g.data(), n3, kMsgDouble, 0, '+');
    if (master) add(G, g.data(), n3, 1.0);
  }
  return timer(kTimer, '+');
}

double TubbxDNN(double* G, const double* P, const BasisBlock* b, const EcpEntry* ecp, double thr) {
  constexpr const char* kTimer = "One-Electron Gradient";
  ecp_check("TubbxDNN", b, ecp, 3);
  timer(kTimer, '-');
  packed::check_limits("TubbxDNN", b, 3);
  if (any_kinetic(b, ecp)) {
    const int64_t n3 = 3 * int64_t{b->natom};
    std::vector<double> g(std::max<int64_t>(n3, 1), 0.0);
    kinetic_densities<6>(P, b, ecp, thr, 3, ijD4bbx, [&](const double* t, int i, int e, int C) {
      for (int d = 0; d < 3; ++d) {
        g[3 * i + d] += t[d];
        g[3 * e + d] += t[3 + d];
        g[3 * C + d] -= t[d] + t[3 + d];
      }
    });
    mpi_message(g.data(), n3, kMsgDouble, 0, '+');
    if (master) add(G, g.data(), n3, 1.0);
  }
  return timer(kTimer, '+');
}

double ECLxyDNN(double* H, const double* P, const BasisBlock* b, const EcpEntry* ecp) {
  constexpr const char* kTimer = "ECP 2nd Derivatives";
  ecp_check("ECLxyDNN", b, ecp, 2);
  timer(kTimer, '-');
  packed::check_limits("ECLxyDNN", b, 2);
  if (any_potential(b, ecp)) {
    const int64_t n3 = 3 * int64_t{b->natom}, nh = packed_size(n3);
    std::vector<double> h(std::max<int64_t>(nh, 1), 0.0);
    double* D = arena_alloc<double>(std::max<int64_t>(int64_t{b->nfmax} * b->nfmax, 1));
    sweeps::densities(P, b, 1, false, [&](const double* strip, int e) {
      for (int i = 0; i <= e; ++i) {
        PrimitivePair* list;
        int32_t n;
        ijbbset(&list, &n, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), 1e-16, 2, 21, 0, i - e);
        if (n == 0) continue;
        strip_block(D, strip, b, i, e);
        ijDbbxy(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), D, n, 1, 0);
        double v[21];
        for (int C = 0; C < b->natom; ++C) {
          if (ecp[C].kind <= 0 || ecp[C].ncore <= 0 || ecp[C].nlocal <= 0) continue;
          vlecp(list, v, xyz(b, C), ecp + C, n, 21, 0, 0);
          ijkhxy(h.data(), v, 3 * i, 3 * e, 3 * C);
        }
        arena_free(list);
      }
    });
    arena_free(D);
    mpi_message(h.data(), nh, kMsgDouble, 0, '+');
    if (master) add(H, h.data(), nh, 1.0);
  }
  return timer(kTimer, '+');
}

double ECLxNN(double* M, const BasisBlock* b, const EcpEntry* ecp, int first, int count) {
  constexpr const char* kTimer = "ECP 1st Derivatives";
  ecp_check("ECLxNN", b, ecp, 1);
  timer(kTimer, '-');
  packed::check_limits("ECLxNN", b, 1);
  if (count > 0 && any_potential(b, ecp))
    sweeps::window_derivatives(
        M, b, first, count, b->natom, 1e-16,
        [&](int C) { return ecp[C].kind > 0 && ecp[C].ncore > 0 && ecp[C].nlocal > 0; },
        [&](PrimitivePair* list, int n, int C, int alone) { vlecp(list, nullptr, xyz(b, C), ecp + C, n, 0, 0, alone); });
  return timer(kTimer, '+');
}

double TubbxNN(double* M, const BasisBlock* b, const EcpEntry* ecp, int first, int count, double thr) {
  constexpr const char* kTimer = "One-Electron 1st Derivatives";
  ecp_check("TubbxNN", b, ecp, 3);
  timer(kTimer, '-');
  packed::check_limits("TubbxNN", b, 3);
  if (count > 0 && any_kinetic(b, ecp))
    sweeps::window_derivatives(
        M, b, first, count, b->natom, thr, 3, 12, [&](int C) { return ecp[C].kind < 0; },
        [&](PrimitivePair* list, int n, int C, int alone) { vlecp(list, nullptr, xyz(b, C), ecp + C, n, 0, 0, alone); },
        [&](PrimitivePair* list, int n, int i, int e, double* V) {
          // Of the twelve blocks (2d + s) the gradient-gradient ones, halved.
          ijV4bbx(list, xyz(b, i), xyz(b, e), atb(b, i), atb(b, e), V, n, 1, 0);
          const int64_t K = int64_t{atb(b, i)->nf} * atb(b, e)->nf;
          for (int d = 0; d < 6; ++d)
            for (int64_t k = 0; k < K; ++k) V[d * K + k] = 0.5 * V[(2 * d + 1) * K + k];
        });
  return timer(kTimer, '+');
}

double TubbxyDNN(double* H, const double* P, const BasisBlock* b, const EcpEntry* ecp, double thr) {
  constexpr const char* kTimer = "One-Electron 2nd Derivatives";
  ecp_check("TubbxyDNN", b, ecp, 4);
  timer(kTimer, '-');
  packed::check_limits("TubbxyDNN", b, 4);
  if (any_kinetic(b, ecp)) {
    const int64_t n3 = 3 * int64_t{b->natom}, nh = packed_size(n3);
    std::vector<double> h(std::max<int64_t>(nh, 1), 0.0);
    kinetic_densities<21>(P, b, ecp, thr, 4, ijD4bbxy,
                          [&](const double* v, int i, int e, int C) { ijkhxy(h.data(), v, 3 * i, 3 * e, 3 * C); });
    mpi_message(h.data(), nh, kMsgDouble, 0, '+');
    if (master) add(H, h.data(), nh, 1.0);
  }
  return timer(kTimer, '+');
}

}  // namespace qv
