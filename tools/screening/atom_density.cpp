// Screening density of one element from the program's own atomic solver.
//
// The screening Gaussians are the charge sum_k p_k (a_k/pi)^(3/2) exp(-a_k r^2)
// (p_k > 0, sum p_k = Z - 1) whose potential, added to -Z/r, is the one-electron
// Hamiltonian of the starting orbitals (T - Z/r + V_screen, as the atomic
// diagonalisation builds it). They are chosen so that the aufbau orbitals of
// that Hamiltonian, occupied like the atom, give the self-consistent density
// of the atom as closely as possible in the Coulomb metric:
//   minimise (rho_model - rho_scf | rho_model - rho_scf).
// The self-consistent density is that of `atomic` (Becke 88 exchange only,
// non-relativistic, spherical, point nucleus) in an even-tempered uncontracted
// basis made here for every element.
//
// usage: atom_density [-p] Z a_1 .. a_n p_1 .. p_n
//   the start screening (n = the element's Gaussian count; Z = 1 takes none)
//   gives the start orbitals of the SCF and the start of the search; with -p
//   the populations are kept and only the exponents are searched.
// prints: "scf <energy>", then "fit <distance>" and one line "<a_k> <p_k>" per
// Gaussian (exponents decreasing), then "model <distance of the start>".
// Driven for all elements by tools/screening/fit_screening.py.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <vector>

#include "runtime/arena.hpp"
#include "dft/xc/functional_names.hpp"
#include "molecule/atomic/atomic_guess.hpp"
#include "molecule/molecule_basis/atomic_matrices.hpp"
#include "molecule/molecule_basis/atomic_radial.hpp"
#include "molecule/atomic/atomic_scf.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "numlib/numerics/jacobi.hpp"

namespace qv {
namespace {

constexpr double kLight = 137.0359895;
constexpr double kRatio = 2.2;  // even-tempered step of the basis exponents

// Even-tempered uncontracted shells per l, from a diffuse exponent to one
// that resolves the 1s (p, d, f) shell of charge Z.
AtomicBasisBlock* make_basis(int Z, int L) {
  const double amin[4] = {0.005, 0.005, 0.02, 0.05};
  const double amax[4] = {4000.0, 300.0, 60.0, 20.0};
  std::vector<StagedShell> shells;
  for (int l = 0; l <= L; ++l) {
    const double top = amax[l] * Z * Z + 1.0;
    for (double a = amin[l]; a < top; a *= kRatio) {
      StagedShell s;
      std::memset(&s, 0, sizeof s);
      s.l = l;
      s.n = 1;
      s.exponent[0] = a;
      s.c[0][0] = 1.0;
      shells.push_back(s);
    }
  }
  AtomicBasisBlock* b = atbset(shells.data(), static_cast<int>(shells.size()), 0);
  atbnorm(b, 0);
  return b;
}

struct Atom {
  int Z = 0, L = 0;
  std::vector<double> fixed;  // populations held during the search (may be empty)
  AtomicBasisBlock* block = nullptr;
  std::vector<std::vector<double>> na, nb, X, H0, C, e;  // per l
  std::vector<double> r, w;                              // radial grid
  std::vector<std::vector<double>> chi;                  // per l: point-major values
  std::vector<double> rho_scf;
};

// Alpha, beta electrons per radial orbital, filled as the atomic guess
// fills them.
void occupy(Atom& A) {
  std::vector<int32_t> shells(10 * (kMaxElement + 1)), core(shells.size()), el(shells.size());
  atp10(shells.data(), core.data(), el.data(), A.Z);
  A.L = 0;
  for (int l = 0; l < 4; ++l)
    if (el[10 * A.Z + l] > 0) A.L = l;
  A.block = make_basis(A.Z, A.L);
  A.na.resize(A.L + 1);
  A.nb.resize(A.L + 1);
  for (int l = 0; l <= A.L; ++l) {
    const int n = A.block->nsl[l];
    A.na[l].assign(n, 0.0);
    A.nb[l].assign(n, 0.0);
    std::vector<double> occ(n);
    atomic_occupations(A.na[l].data(), A.nb[l].data(), occ.data(), n, el[10 * A.Z + l], l);
  }
}

// Per l: X = U s^(-1/2) from the overlap, and H0 = T - Z/r (packed).
void one_electron(Atom& A) {
  const int L = A.L;
  std::vector<std::vector<double>> S(L + 1);
  std::vector<double*> pS(L + 1), pH(L + 1);
  A.X.resize(L + 1);
  A.H0.resize(L + 1);
  for (int l = 0; l <= L; ++l) {
    const int n = A.block->nsl[l];
    S[l].assign(n * (n + 1) / 2 + 1, 0.0);
    A.H0[l].assign(n * (n + 1) / 2 + 1, 0.0);
    pS[l] = S[l].data();
    pH[l] = A.H0[l].data();
  }
  atSbb(pS.data(), A.block);
  atTbb(pH.data(), A.block);
  atVbbq(pH.data(), A.block, A.Z, 0.0);
  for (int l = 0; l <= L; ++l) {
    const int n = A.block->nsl[l];
    std::vector<double> U(n * n + 1), s(n + 1);
    jacdiag(S[l].data(), U.data(), s.data(), n, 0);
    A.X[l].assign(n * n, 0.0);
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) A.X[l][k * n + i] = U[k * n + i] / std::sqrt(s[k]);
  }
}

// Orbitals of T - Z/r + potential of the Gaussian charges (a, p), ascending.
void model_orbitals(Atom& A, const std::vector<double>& a, const std::vector<double>& p) {
  const int L = A.L, ng = static_cast<int>(a.size());
  std::vector<double> wq(ng + 1);
  for (int k = 0; k < ng; ++k) wq[k] = p[k] * std::pow(a[k] / std::numbers::pi, 1.5);
  std::vector<std::vector<double>> H(L + 1);
  std::vector<double*> pH(L + 1);
  for (int l = 0; l <= L; ++l) {
    H[l] = A.H0[l];
    pH[l] = H[l].data();
  }
  if (ng > 0) atVbbp(pH.data(), A.block, a.data(), wq.data(), ng);
  A.C.resize(L + 1);
  A.e.resize(L + 1);
  for (int l = 0; l <= L; ++l) {
    const int n = A.block->nsl[l];
    const std::vector<double>& X = A.X[l];
    std::vector<double> Hp(n * (n + 1) / 2 + 1), HX(n * n);
    auto h = [&](int i, int j) { return i >= j ? H[l][i * (i + 1) / 2 + j] : H[l][j * (j + 1) / 2 + i]; };
    for (int k = 0; k < n; ++k)
      for (int i = 0; i < n; ++i) {
        double v = 0.0;
        for (int q = 0; q < n; ++q) v += h(i, q) * X[k * n + q];
        HX[k * n + i] = v;
      }
    for (int j = 0; j < n; ++j)
      for (int i = 0; i <= j; ++i) {
        double v = 0.0;
        for (int q = 0; q < n; ++q) v += X[j * n + q] * HX[i * n + q];
        Hp[j * (j + 1) / 2 + i] = v;
      }
    A.C[l] = X;
    A.e[l].assign(n + 1, 0.0);
    jacdiag(Hp.data(), A.C[l].data(), A.e[l].data(), n, n);
  }
}

// Log-spaced radii (d^3r weights 4 pi r^3 dx) and the radial functions there.
void make_grid(Atom& A) {
  constexpr int kPoints = 300;
  const double x0 = std::log(1e-5 / A.Z), x1 = std::log(60.0), dx = (x1 - x0) / (kPoints - 1);
  A.r.resize(kPoints);
  A.w.resize(kPoints);
  for (int i = 0; i < kPoints; ++i) {
    A.r[i] = std::exp(x0 + i * dx);
    A.w[i] = 4.0 * std::numbers::pi * A.r[i] * A.r[i] * A.r[i] * dx;
  }
  const int L = A.L;
  A.chi.resize(L + 1);
  std::vector<std::vector<double>> v(L + 1);
  std::vector<double*> pv(L + 1);
  for (int l = 0; l <= L; ++l) {
    v[l].assign(A.block->nsl[l] + 1, 0.0);
    pv[l] = v[l].data();
    A.chi[l].assign(kPoints * A.block->nsl[l], 0.0);
  }
  for (int i = 0; i < kPoints; ++i) {
    atbfval0(pv.data(), A.block, A.r[i]);
    for (int l = 0; l <= L; ++l)
      std::copy(v[l].begin(), v[l].begin() + A.block->nsl[l], A.chi[l].begin() + i * A.block->nsl[l]);
  }
}

// Spherical density of the occupied orbitals in A.C on the grid (the shells'
// angular factors average to 1, so an orbital's density is its radial square).
std::vector<double> density(const Atom& A) {
  std::vector<double> rho(A.r.size(), 0.0);
  for (int l = 0; l <= A.L; ++l) {
    const int n = A.block->nsl[l];
    for (int k = 0; k < n; ++k) {
      const double occ = A.na[l][k] + A.nb[l][k];
      if (occ == 0.0) continue;
      const double* c = &A.C[l][k * n];
      for (size_t i = 0; i < rho.size(); ++i) {
        const double* x = &A.chi[l][i * n];
        double phi = 0.0;
        for (int q = 0; q < n; ++q) phi += c[q] * x[q];
        rho[i] += occ * phi * phi;
      }
    }
  }
  return rho;
}

// Coulomb self-energy (d|d) of a spherical charge on the grid.
double coulomb(const Atom& A, const std::vector<double>& d) {
  const size_t N = d.size();
  std::vector<double> outer(N + 1, 0.0);
  for (size_t i = N; i-- > 0;) outer[i] = outer[i + 1] + d[i] * A.w[i] / A.r[i];
  double q = 0.0, e = 0.0;
  for (size_t i = 0; i < N; ++i) {
    q += d[i] * A.w[i];
    const double v = q / A.r[i] + outer[i] - d[i] * A.w[i] / A.r[i];
    e += d[i] * v * A.w[i];
  }
  return e;
}

// Parameters: ln a_k (n), then n - 1 logits y_k of p = (Z - 1) softmax(y, 0),
// or the n exponents alone with the populations held.
void unpack(const Atom& A, const std::vector<double>& x, std::vector<double>& a, std::vector<double>& p) {
  if (!A.fixed.empty()) {
    a.resize(x.size());
    for (size_t k = 0; k < x.size(); ++k) a[k] = std::exp(x[k]);
    p = A.fixed;
    return;
  }
  const int n = static_cast<int>((x.size() + 1) / 2);
  a.resize(n);
  p.resize(n);
  double s = 0.0;
  for (int k = 0; k < n; ++k) {
    a[k] = std::exp(x[k]);
    p[k] = k < n - 1 ? std::exp(x[n + k]) : 1.0;
    s += p[k];
  }
  for (int k = 0; k < n; ++k) p[k] *= (A.Z - 1) / s;
}

double distance(Atom& A, const std::vector<double>& x) {
  std::vector<double> a, p;
  unpack(A, x, a, p);
  for (double v : a)
    if (!(v > 1e-4 && v < 1e9)) return 1e30;
  model_orbitals(A, a, p);
  std::vector<double> d = density(A);
  for (size_t i = 0; i < d.size(); ++i) d[i] -= A.rho_scf[i];
  return coulomb(A, d);
}

// Nelder-Mead simplex minimisation, restarted from its best point until a
// restart no longer improves.
double minimise(Atom& A, std::vector<double>& x) {
  const int m = static_cast<int>(x.size());
  double best = distance(A, x);
  for (int round = 0; round < 2; ++round) {
    std::vector<std::vector<double>> s(m + 1, x);
    std::vector<double> f(m + 1);
    for (int i = 0; i < m; ++i) s[i + 1][i] += 0.3;
    for (int i = 0; i <= m; ++i) f[i] = distance(A, s[i]);
    for (int it = 0; it < 300 * m; ++it) {
      std::vector<int> o(m + 1);
      for (int i = 0; i <= m; ++i) o[i] = i;
      std::sort(o.begin(), o.end(), [&](int i, int j) { return f[i] < f[j]; });
      const int lo = o[0], hi = o[m], nh = o[m - 1];
      if (f[hi] - f[lo] <= 1e-9 * std::fabs(f[lo]) + 1e-16) break;
      std::vector<double> c(m, 0.0);
      for (int i = 0; i <= m; ++i)
        if (i != hi)
          for (int j = 0; j < m; ++j) c[j] += s[i][j] / m;
      auto along = [&](double t) {
        std::vector<double> y(m);
        for (int j = 0; j < m; ++j) y[j] = c[j] + t * (s[hi][j] - c[j]);
        return y;
      };
      std::vector<double> xr = along(-1.0);
      const double fr = distance(A, xr);
      if (fr < f[lo]) {
        std::vector<double> xe = along(-2.0);
        const double fe = distance(A, xe);
        if (fe < fr) {
          s[hi] = xe;
          f[hi] = fe;
        } else {
          s[hi] = xr;
          f[hi] = fr;
        }
      } else if (fr < f[nh]) {
        s[hi] = xr;
        f[hi] = fr;
      } else {
        std::vector<double> xc = fr < f[hi] ? along(-0.5) : along(0.5);
        const double fc = distance(A, xc);
        if (fc < std::min(fr, f[hi])) {
          s[hi] = xc;
          f[hi] = fc;
        } else {
          for (int i = 0; i <= m; ++i)
            if (i != lo) {
              for (int j = 0; j < m; ++j) s[i][j] = s[lo][j] + 0.5 * (s[i][j] - s[lo][j]);
              f[i] = distance(A, s[i]);
            }
        }
      }
    }
    int lo = 0;
    for (int i = 1; i <= m; ++i)
      if (f[i] < f[lo]) lo = i;
    const bool better = f[lo] < best * (1.0 - 1e-6);
    if (f[lo] < best) {
      best = f[lo];
      x = s[lo];
    }
    if (!better) break;
  }
  return best;
}

int run(int Z, const std::vector<double>& a0, const std::vector<double>& p0, bool hold) {
  Atom A;
  A.Z = Z;
  if (hold) A.fixed = p0;
  occupy(A);
  one_electron(A);
  make_grid(A);

  // Self-consistent atom, started from the orbitals of the start screening.
  model_orbitals(A, a0, p0);
  FunctionalDescriptor f;
  std::memset(&f, 0, sizeof f);
  f.dft_frac = 1.0;
  f.xcode = 8;
  f.ccode = 0;
  f.level = 1;
  f.zero[0] = std::ldexp(1.0, -16);
  f.zero[1] = std::ldexp(1.0, -13);
  f.rho_floor = kRhoFloor;
  std::vector<double*> pna, pnb, pC, pe;
  for (int l = 0; l <= A.L; ++l) {
    pna.push_back(A.na[l].data());
    pnb.push_back(A.nb[l].data());
    pC.push_back(A.C[l].data());
    pe.push_back(A.e[l].data());
  }
  const double E = atomic(Z, 0, nullptr, &f, A.block, nullptr, 0.0, kLight, pna.data(), pnb.data(), pC.data(),
                          pe.data(), nullptr, 0);
  A.rho_scf = density(A);
  double charge = 0.0;
  for (size_t i = 0; i < A.r.size(); ++i) charge += A.rho_scf[i] * A.w[i];
  std::printf("scf %.10f electrons %.8f\n", E, charge);
  std::fflush(stdout);
  for (int l = 0; l <= A.L; ++l)
    for (int k = 0; k < A.block->nsl[l] && A.na[l][k] + A.nb[l][k] > 0; ++k)
      std::printf("orbital l=%d k=%d occ=%g e=%.6f\n", l, k, A.na[l][k] + A.nb[l][k], A.e[l][k]);

  const int n = static_cast<int>(a0.size());
  if (n == 0) return 0;
  std::vector<double> x(hold ? n : 2 * n - 1);
  for (int k = 0; k < n; ++k) x[k] = std::log(a0[k]);
  for (int k = 0; k < n - 1 && !hold; ++k) x[n + k] = std::log(p0[k] / p0[n - 1]);
  std::printf("model %.12e\n", distance(A, x));
  const double d = minimise(A, x);
  std::vector<double> a, p;
  unpack(A, x, a, p);
  std::vector<int> o(n);
  for (int k = 0; k < n; ++k) o[k] = k;
  std::sort(o.begin(), o.end(), [&](int i, int j) { return a[i] > a[j]; });
  std::printf("fit %.12e\n", d);
  for (int k : o) std::printf("%.12e %.12e\n", a[k], p[k]);
  return 0;
}

}  // namespace
}  // namespace qv

int main(int argc, char** argv) {
  const bool hold = argc > 1 && std::strcmp(argv[1], "-p") == 0;
  if (hold) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::printf("usage: atom_density [-p] Z a_1 .. a_n p_1 .. p_n\n");
    return 2;
  }
  const int Z = std::atoi(argv[1]);
  const int n = (argc - 2) / 2;
  if (Z < 1 || Z > 102 || argc != 2 + 2 * n) {
    std::printf("atom_density: Z from 1 to 102, then n exponents and n populations\n");
    return 2;
  }
  std::vector<double> a(n), p(n);
  for (int k = 0; k < n; ++k) {
    a[k] = std::atof(argv[2 + k]);
    p[k] = std::atof(argv[2 + n + k]);
  }
  qv::memm(nullptr, uint64_t{1} << 28, 0);
  return qv::run(Z, a, p, hold);
}
