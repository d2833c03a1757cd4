// Finite-field electric properties.
//
// The field record F enters the Hamiltonian as -F.r per electron and
// +F.sum(Z R) for the nuclei, so that E(F) = E0 + F.mu - alpha F F / 2 + ...
// and mu(F) = dE/dF = mu0 - alpha F. Central differences of step d:
//   mu_i     = (E(+d e_i) - E(-d e_i)) / 2d
//   alpha_ik = -(mu_k(+d e_i) - mu_k(-d e_i)) / 2d
//   alpha_ii = -(E(+d e_i) + E(-d e_i) - 2 E0) / d^2
//   alpha_ij = -(E(++) - E(-+) - E(+-) + E(--)) / 4d^2
// the last from the mixed pairs. Both polarisability estimates and their
// nuclear derivatives are stored with the sign of the physical (positive)
// polarisability; the dipole, the second field derivatives of the dipole and
// the field derivatives of the gradient (atomic polar tensors) keep the signs
// of the differences. Errors are O(d^2).
// Tests: tests/decks/prop_dipole*.in (water cc-pVDZ against the coupled
// Hartree-Fock polarisability of a peer program and the SCF dipole).
#include "properties/analysis/finite_field.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "geometry/energy/energy.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "runtime/result_dipole.hpp"

namespace qv {

namespace {

constexpr double kDefaultStep = 0.0009765625;  // 2^-10 au of field

struct Sums {
  double muE[3] = {};
  double A[9] = {};
  double B[9] = {};
  double H[27] = {};
  double* P = nullptr;  // 9 N
  double* Q = nullptr;  // 18 N
  double* g = nullptr;  // 3 N, the gradient read
};

// One energy at the field f; the master reads E, mu and (level 1) the gradient.
void evaluate(const double f[3], int level, int L, double* E, double mu[3], double* g) {
  if (master) disk_write(rec::kField, 0, f, 3 * sizeof(double));
  Energy(level);
  if (master) {
    disk_read(rec::kEnergy, 0, E, sizeof *E);
    disk_read(rec::kDipole, 0, mu, 3 * sizeof(double));
    if (level > 0) disk_read(rec::kGradient, 0, g, 8 * int64_t{L});
  }
}

}  // namespace

double dip_sym2(double* t) {
  double worst = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int k = i + 1; k < 3; ++k) {
      worst = std::max(worst, std::fabs(t[3 * i + k] - t[3 * k + i]));
      t[3 * i + k] = t[3 * k + i] = 0.5 * (t[3 * i + k] + t[3 * k + i]);
    }
  return worst;
}

double dip_sym3(double* t) {
  double worst = 0.0;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j <= i; ++j)
      for (int k = 0; k <= j; ++k) {
        const int at[6] = {9 * i + 3 * j + k, 9 * i + 3 * k + j, 9 * j + 3 * i + k,
                           9 * j + 3 * k + i, 9 * k + 3 * i + j, 9 * k + 3 * j + i};
        double sum = 0.0, lo = t[at[0]], hi = t[at[0]];
        for (int p : at) {
          sum += t[p];
          lo = std::min(lo, t[p]);
          hi = std::max(hi, t[p]);
        }
        worst = std::max(worst, hi - lo);
        for (int p : at) t[p] = sum / 6.0;
      }
  return worst;
}

void print_dip3n(const double* mu0, const double* mu_e, const double* A, const double* B, const double* H,
                 bool mixed) {
  const double n0 = std::sqrt(mu0[0] * mu0[0] + mu0[1] * mu0[1] + mu0[2] * mu0[2]);
  const double n1 = std::sqrt(mu_e[0] * mu_e[0] + mu_e[1] * mu_e[1] + mu_e[2] * mu_e[2]);
  std::printf(
      "\n  Dipole Moment:\n    x : %12.8lf  (%12.8lf)\n    y : %12.8lf  (%12.8lf)\n    z : %12.8lf  (%12.8lf)\n"
      " norm : %12.8lf  (%12.8lf)\n",
      mu0[0], mu_e[0], mu0[1], mu_e[1], mu0[2], mu_e[2], n0, n1);
  // The energies of fields along single axes give the diagonal only.
  char off[3][16];
  for (int k = 0; k < 3; ++k) {
    const double b = k == 0 ? B[3] : k == 1 ? B[6] : B[7];
    if (mixed)
      std::snprintf(off[k], sizeof off[k], "%12.8lf", b);
    else
      std::snprintf(off[k], sizeof off[k], "%12s", "not given");
  }
  std::printf(
      "\n  Polarizability:\n   xx : %12.8lf  (%12.8lf)\n   xy : %12.8lf  (%s)\n   yy : %12.8lf  (%12.8lf)\n"
      "   xz : %12.8lf  (%s)\n   yz : %12.8lf  (%s)\n   zz : %12.8lf  (%12.8lf)\n"
      " iso. : %12.8lf  (%12.8lf)\n",
      A[0], B[0], A[3], off[0], A[4], B[4], A[6], off[1], A[7], off[2], A[8], B[8], (A[0] + A[4] + A[8]) / 3.0,
      (B[0] + B[4] + B[8]) / 3.0);
  if (!mixed)
    std::printf("  (energies of fields along the axes alone cannot give xy, xz and yz: the dipoles give them;\n"
                "   task DIPOLE2 adds the energies of the mixed fields)\n");
  if (H != nullptr)
    std::printf(
        "\n  Hyperpolarizability:\n  xxx : %12.8lf\n  xxy : %12.8lf\n  xyy : %12.8lf\n  yyy : %12.8lf\n"
        "  xxz : %12.8lf\n  xyz : %12.8lf\n  yyz : %12.8lf\n  xzz : %12.8lf\n  yzz : %12.8lf\n  zzz : %12.8lf\n",
        H[0], H[1], H[12], H[13], H[2], H[21], H[14], H[24], H[25], H[26]);
}

void print_apt(const double* P, int natom) {
  std::printf("\n Atomic Polar Tensors:\n");
  for (int a = 0; a < natom; ++a) {
    const double* p = P + 9 * a;
    std::printf(
        " atom %3d: { %8.5lf %8.5lf %8.5lf }\n           { %8.5lf %8.5lf %8.5lf }\n"
        "           { %8.5lf %8.5lf %8.5lf }\n",
        a + 1, p[0], p[3], p[6], p[1], p[4], p[7], p[2], p[5], p[8]);
  }
  std::fflush(stdout);
}

void Dipole(int level, int second_order) {
  double d = kDefaultStep;
  int natom = 0;
  if (master) {
    std::printf("\n Numeric Evaluation of Dipole Polarizability\n\n");
    std::fflush(stdout);
    double f[3];
    disk_read(rec::kField, 0, f, sizeof f);
    if (f[0] != 0.0) d = std::fabs(f[0]);
    std::printf(" d = %12.10lf\n", d);
    natom = disk_read_int32(rec::kNatom);
  }
  const bool grad = level > 0;
  const int L = 3 * natom;
  Sums s;
  double* block = nullptr;
  if (master && grad) {
    block = arena_alloc<double>(int64_t{L} + 9 * int64_t{natom} + 18 * int64_t{natom} + 1);
    s.g = block;
    s.P = block + L;
    s.Q = s.P + 9 * natom;
    std::fill(s.P, s.P + 27 * int64_t{natom}, 0.0);
  }
  const double zero[3] = {0.0, 0.0, 0.0};
  if (master) disk_write_int32(rec::kGridAdapt, 1);

  double E0 = 0.0, mu0[3] = {};
  evaluate(zero, level, L, &E0, mu0, s.g);
  const double f2 = 1.0 / (d * d);
  // The dipoles read are another density's where the word has none of its energy.
  if (master && dipole_of() != DipoleOf::kEnergy) {
    std::printf("\n The dipoles read are not the derivatives of the energies: the dipole and polarisability of the\n"
                " energies are those in parentheses\n");
    std::fflush(stdout);
  }
  if (master) {
    disk_write_int32(rec::kGridAdapt, 0);
    for (int i = 0; i < 3; ++i) {
      s.B[3 * i + i] -= 2.0 * E0 * f2;
      for (int c = 0; c < 3; ++c) s.H[9 * i + 3 * i + c] -= 2.0 * mu0[c] * f2;
      if (grad)
        for (int q = 0; q < L; ++q) s.Q[6 * q + packed_index(i, i)] -= 2.0 * s.g[q] * f2;
    }
  }
  double E = 0.0, mu[3] = {};
  for (int i = 0; i < 3; ++i)
    for (const double sign : {1.0, -1.0}) {
      double f[3] = {0.0, 0.0, 0.0};
      f[i] = sign * d;
      evaluate(f, level, L, &E, mu, s.g);
      if (!master) continue;
      const double f1 = sign / (2.0 * d);
      s.muE[i] += f1 * E;
      for (int c = 0; c < 3; ++c) {
        s.A[3 * i + c] += f1 * mu[c];
        s.H[9 * i + 3 * i + c] += f2 * mu[c];
      }
      s.B[3 * i + i] += f2 * E;
      if (grad)
        for (int q = 0; q < L; ++q) {
          s.P[3 * q + i] += f1 * s.g[q];
          s.Q[6 * q + packed_index(i, i)] += f2 * s.g[q];
        }
    }
  if (second_order)
    for (int j = 1; j < 3; ++j)
      for (int i = 0; i < j; ++i)
        for (const auto& [si, sj] : {std::pair{1.0, 1.0}, {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}}) {
          double f[3] = {0.0, 0.0, 0.0};
          f[i] = si * d;
          f[j] = sj * d;
          evaluate(f, level, L, &E, mu, s.g);
          if (!master) continue;
          const double w = 0.25 / ((sj * d) * (si * d));
          s.B[3 * j + i] += w * E;
          for (int c = 0; c < 3; ++c) {
            s.H[9 * j + 3 * i + c] += w * mu[c];
            s.H[9 * i + 3 * j + c] += w * mu[c];
          }
          if (grad)
            for (int q = 0; q < L; ++q) s.Q[6 * q + packed_index(i, j)] += w * s.g[q];
        }
  if (!master) return;

  // The differences give -alpha; store and print alpha itself.
  for (double& a : s.A) a = -a;
  for (double& b : s.B) b = -b;
  if (grad)
    for (int64_t k = 0; k < 6 * int64_t{L}; ++k) s.Q[k] = -s.Q[k];
  disk_write(rec::kField, 0, zero, sizeof zero);
  std::printf("\n\n pol:\n");
  std::printf(" asym(2) = %10.8lf\n", dip_sym2(s.A));
  if (second_order) std::printf(" asym(3) = %10.8lf\n", dip_sym3(s.H));
  print_dip3n(mu0, s.muE, s.A, s.B, second_order ? s.H : nullptr, second_order != 0);
  if (grad) print_apt(s.P, natom);
  const double packed[6] = {s.A[0], s.A[3], s.A[4], s.A[6], s.A[7], s.A[8]};
  disk_write(rec::kPolarizability, 0, packed, sizeof packed);
  if (grad) {
    disk_write(rec::kDipoleX, 0, s.P, 8 * 9 * int64_t{natom});
    disk_write(rec::kPolarizX, 0, s.Q, 8 * 18 * int64_t{natom});
    arena_free(block);
  }
  preng(nullptr, nullptr, nullptr, nullptr, rec::kPolarizability, grad ? rec::kDipoleX : nullptr,
        grad && second_order ? rec::kPolarizX : nullptr, nullptr, natom, "num>", -1);
}

}  // namespace qv
