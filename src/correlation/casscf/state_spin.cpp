// <S^2> of a CI vector by the spin operator over the complete determinant
// layout (ciLMMTT) or over the level layout's own strings (ciLNNTT). The
// line of a run gone again in the even spin-flip parity; the states' " Spin
// Squared" line (tests/decks/correlation/cas_state_spin.py).
#include "correlation/casscf/state_spin.hpp"

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <memory>
#include <vector>

#include "correlation/casscf/record_access.hpp"
#include "correlation/determinant_ci/string_space.hpp"
#include "correlation/fci/determinant_layouts.hpp"
#include "correlation/fci/full_space_ci.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

namespace {
constexpr double kSpinTolerance = 1e-3;
}  // namespace

bool ci_spin_squared(const char* civ, int64_t k, int64_t NT, int na, int nb, int no, int K, bool level, double* S2) {
  *S2 = 0.0;
  if (level) {
    // Over the level layout itself, of any complete size.
    const std::vector<double> v = master ? casscf::read_doubles(civ, k * NT, NT) : std::vector<double>{};
    double s2 = 0.0;
    ciLNNTT(&s2, v.data(), na, nb, no, K, 1);
    if (master) {
      double norm = 0.0;
      for (double x : v) norm += x * x;
      s2 = norm > 0.0 ? s2 / norm : 0.0;
    }
    mpi_message(&s2, 1, kMsgDouble, 0, 'b');
    *S2 = s2;
    return true;
  }
  // The complete-space CI's own layout, which its vectors hold at any size.
  const int64_t NE = int64_t{ncomb(no, na)} * ncomb(no, nb);
  if (NE < 1 || NT != NE) return false;
  const std::vector<double> full = master ? casscf::read_doubles(civ, k * NT, NT) : std::vector<double>{};
  double s2 = 0.0, norm = 0.0;
  ciLMMTT(&s2, master ? full.data() : nullptr, na, nb, no, 1);
  if (master) {
    for (double x : full) norm += x * x;
    s2 = norm > 0.0 ? s2 / norm : 0.0;
  }
  mpi_message(&s2, 1, kMsgDouble, 0, 'b');
  *S2 = s2;
  return true;
}

CiPenalty ci_spin_penalty(int na, int nb, int no, int K) {
  // The penalty of the iterative complete-space CI's states (iterative_ci.cpp).
  constexpr double kPenalty = 1.0;
  const double S = 0.5 * std::abs(na - nb);
  const auto L = std::make_shared<const LevelSpin>(level_spin(na, nb, no, K));
  return [=](const double* c, double* y) { ciLNNT(y, c, kPenalty, S * (S + 1), *L); };
}

bool ci_flip_map(int na, int nb, int no, int K, bool level, CiFlipMap* map) {
  if (na != nb) return false;
  if (level) {
    // The level layout's own strings: no complete-layout index, of any complete size.
    int64_t NT = 0;
    int32_t MT = 0;
    ciNT_size(na, nb, no, K, &NT, &MT);
    map->partner.resize(NT);
    map->sign.assign(NT, 1.0);
    level_flip(map->partner.data(), na, no, K);
    return true;
  }
  const int64_t NA = ncomb(no, na), NE = NA * NA;
  map->partner.resize(NE);
  map->sign.assign(NE, 1.0);
  for (int64_t f = 0; f < NE; ++f) map->partner[f] = (f % NA) * NA + f / NA;
  return true;
}

void states_spin_line(const char* civ, int64_t NT, int na, int nb, int no, int K, bool level, int m,
                      const double* weights) {
  int32_t open = 0;
  // A driver called without the settings (a test of its own) has no SCF line to stand for.
  if (master && disk_inquire(rec::kScfData) != 0) open = rec::read_scf_settings().restricted == 0 ? 1 : 0;
  mpi_message(&open, 1, kMsgInt32, 0, 'b');
  if (open == 0) return;
  std::vector<double> s2(m, 0.0);
  for (int k = 0; k < m; ++k)
    if (!ci_spin_squared(civ, k, NT, na, nb, no, K, level, &s2[k])) return;
  if (!master) return;
  double mean = 0.0;
  for (int k = 0; k < m; ++k) mean += (m > 1 ? weights[k] : 1.0) * s2[k];
  const double u = na - nb;
  // A departure at rounding prints as 0 on whichever side of it the sum fell.
  const double off = mean - u * (u + 2.0) / 4.0;
  std::printf(" Spin Squared = %10.6lf (%9.6lf)\n", mean, std::fabs(off) < 5e-7 ? 0.0 : off);
  if (m > 1) {
    std::printf(" Spin Squared of the states =");
    for (int k = 0; k < m; ++k) std::printf(" %.6lf", s2[k]);
    std::printf("\n");
  }
  std::fflush(stdout);
}

const char* spin_name(double S2) {
  static const char* const names[] = {"singlet", "triplet", "quintet"};
  for (int S = 0; S < 3; ++S)
    if (std::fabs(S2 - S * (S + 1.0)) < kSpinTolerance) return names[S];
  return nullptr;
}

void even_parity_line(const char* word, const char* spin, double Et, double S2, int more, const char* other,
                      double Es, bool take, bool done) {
  const char* sname = other ? other : "state";
  if (take)
    std::printf(" %s: converged to an Ms = 0 %s, E=%.10lf (<S^2> = %.4lf); again from the start orbitals"
                " with the CI kept to the even spin-flip parity, %d iterations: a %s, E=%.10lf, lower: taken\n",
                word, spin, Et, S2, more, sname, Es);
  else if (done)
    std::printf(" %s: converged to an Ms = 0 %s, E=%.10lf (<S^2> = %.4lf), taken: again from the start"
                " orbitals with the CI kept to the even spin-flip parity, %d iterations, a %s lies above,"
                " E=%.10lf\n", word, spin, Et, S2, more, sname, Es);
  else
    std::printf(" %s: converged to an Ms = 0 %s, E=%.10lf (<S^2> = %.4lf), taken: again from the start"
                " orbitals with the CI kept to the even spin-flip parity, not converged in %d iterations\n",
                word, spin, Et, S2, more);
  std::fflush(stdout);
}

}  // namespace qv
