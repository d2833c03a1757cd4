// The benches' theory words and rows: "R_" followed by a method word runs
// the restricted bench on a closed-shell SCF over stored integrals; "S_"
// and "U_" name the spin-orbital and unrestricted benches. What a bench
// cannot run is refused here, before the SCF: more than one process, direct
// integrals, a method word it does not know or refuses, a driver not built,
// and a state asked for (IE, NE of "$control state") that the word does not
// compute.
#include "correlation/mo_methods/method_rows.hpp"

#include "runtime/process.hpp"
#include <cstring>

#include "correlation/mo_methods/rci_energy.hpp"
#include "correlation/mo_methods/spin_benches.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr const char* kStored = "needs the stored integrals, not direct ones";

// A word of the ground state alone asked for another state (or several)
// would report the ground state as the one asked for.
void refuse_ground_only(const MethodStep& s) {
  const int k = s.c.state[0], NE = s.nstates;
  if (k != 0 || NE != 1)
    stop_together(" $control state=%d %d: theory %s computes the ground state alone (state=0 1)\n", k, NE, s.word);
}

// The bench's own refusals of the word.
void check_rbench(const MethodStep& s) {
  const char* method = s.word + 2;
  if (Nproc != 1) stop_together(" theory %s: the restricted bench runs on one process, not %d\n", s.word, Nproc);
  const char* driver = nullptr;
  switch (rci_word(method, &driver)) {
    case RciWord::kUnknown:
      stop_together(" theory %s: the restricted bench has no method '%s'\n", s.word, method);
    case RciWord::kRefused:
      stop_together(" theory %s: the restricted bench refuses %s (its zeroth order comes from PT4SDQ_V)\n", s.word,
                    method);
    case RciWord::kPending:
      not_available("theory %s: the restricted bench's %s (%s)", s.word, method, driver);
    case RciWord::kRuns:
      break;
  }
  // The excited state a word reports is one of its No Nv single excitations.
  if (rci_state_from_one(method)) {
    const ScfData& d = s.d;
    const long long n = static_cast<long long>(d.na - d.nc) * (d.n - d.na);
    const int k = s.c.state[0];
    if (k < 1 || k > n)
      stop_together(" $control state=%d: theory %s reports excited state 1 to %lld (its single excitations)\n", k,
                    s.word, n);
  }
  if (rci_cis_space_state(method)) {
    const long long n = static_cast<long long>(s.d.na - s.d.nc) * (s.d.n - s.d.na);
    const int k = s.c.state[0];
    if (k < 0 || k > n)
      stop_together(" $control state=%d: theory %s reports state 0 to %lld (the reference and its single excitations)\n",
                    k, s.word, n);
  }
  if (rci_hole_states(method)) {
    const long long n = s.d.na - s.d.nc;
    const int k = s.c.state[0], NE = s.nstates;
    if (NE > n)
      stop_together(" $control state=%d %d: theory %s has %lld ionised states (its occupied orbitals)\n", k, NE, s.word,
                    n);
    if (k < 1 || k > NE)
      stop_together(" $control state=%d %d: theory %s reports ionised state 1 to %d of its %d\n", k, NE, s.word, NE, NE);
  }
  if (rci_one_hole_state(method)) {
    const long long n = s.d.na - s.d.nc;
    const int k = s.c.state[0], NE = s.nstates;
    if (k < 1 || k > n)
      stop_together(" $control state=%d: theory %s reports ionised state 1 to %lld (its occupied orbitals)\n", k,
                    s.word, n);
    if (NE - 1 > n)
      stop_together(" $control state=%d %d: theory %s prints %d hole roots of its %lld\n", k, NE, s.word, NE - 1, n);
  }
  if (!rci_state_from_one(method) && !rci_cis_space_state(method) && !rci_hole_states(method) &&
      !rci_one_hole_state(method) && !rci_several_states(method))
    refuse_ground_only(s);
  if (rci_several_states(method)) {
    const ScfData& d = s.d;
    const long long n = static_cast<long long>(d.na - d.nc) * (d.n - d.na) + 1;
    const int k = s.c.state[0], NE = s.nstates;
    if (NE > n)
      stop_together(" $control state=%d %d: theory %s has %lld states (the reference and its single excitations)\n", k,
                    NE, s.word, n);
    if (k < 0 || k >= NE)
      stop_together(" $control state=%d %d: theory %s reports state 0 to %d of its %d\n", k, NE, s.word, NE - 1, NE);
  }
}

// "Energy" = SCF + the bench's correlation energy.
int run_rbench(const MethodStep& s) {
  const ScfData& d = s.d;
  double ec = 0.0;
  rCItest(hf::kCa, hf::kEa, hf::kS, hf::kFa, s.integrals, hf::kSxyz, hf::kT, hf::kFJ, nullptr, s.word + 2, &ec,
          d.natom, d.n, d.nc, d.na - d.nc, s.nstates, s.c.state[0]);
  s.e[0] = s.escf + ec;
  return 0;
}

// The spin-orbital and unrestricted benches report their methods' lines
// and hand no energy back: the task ends after them, so they serve the
// energy task alone.
void check_spin_bench(const MethodStep& s, bool spin_orbital) {
  const char* method = s.word + 2;
  const char* what = spin_orbital ? "spin-orbital" : "unrestricted";
  if (Nproc != 1) stop_together(" theory %s: the %s bench runs on one process, not %d\n", s.word, what, Nproc);
  char task[rec::kWordBytes] = {};
  if (master) disk_read(rec::kTask, 0, task, sizeof task - 1);
  if (std::strcmp(task, "ENERGY") != 0)
    stop_together(" theory %s: the %s bench prints its method and ends the task: task energy only, not %s\n", s.word,
                  what, task);
  const char* driver = nullptr;
  switch (spin_orbital ? sci_word(method, &driver) : uci_word(method, &driver)) {
    case RciWord::kUnknown:
    case RciWord::kRefused:
      stop_together(" theory %s: the %s bench has no method '%s'\n", s.word, what, method);
    case RciWord::kPending:
      not_available("theory %s: the %s bench's %s (%s)", s.word, what, method, driver);
    case RciWord::kRuns:
      break;
  }
  const ScfData& d = s.d;
  const int L = d.n - d.nc, Noa = d.na - d.nc, Nob = d.nb - d.nc;
  const BenchStates b = spin_orbital ? sci_states(method, Noa, Nob, L - Noa, L - Nob)
                                     : uci_states(method, Noa, Nob, L - Noa, L - Nob);
  const int IE = s.c.state[0], NE = s.nstates;
  if (b.ground_only) refuse_ground_only(s);
  if (b.index_below > 0 && (IE < 0 || IE >= b.index_below))
    stop_together(" $control state=%d: theory %s reports state 0 to %lld (its single excitations)\n", IE, s.word,
                  b.index_below - 1);
  if (b.index_of_states && (IE < 0 || IE >= NE))
    stop_together(" $control state=%d %d: theory %s reports state 0 to %d of its %d states\n", IE, NE, s.word,
                  NE - 1, NE);
  // With the reference counted, NE may pass the holes by one.
  if (b.states_upto > 0 && b.holes && NE > b.states_upto)
    stop_together(" $control state=%d %d: theory %s has %lld ionised states (its occupied orbitals)%s\n", IE, NE,
                  s.word, b.states_upto - (b.with_reference ? 1 : 0), b.with_reference ? " after the reference" : "");
  if (b.states_upto > 0 && b.with_reference && NE > b.states_upto)
    stop_together(" $control state=%d %d: theory %s has %lld states (the reference and its single excitations)\n", IE,
                  NE, s.word, b.states_upto);
  if (b.states_upto > 0 && NE > b.states_upto)
    stop_together(" $control state=%d %d: theory %s has %lld single excitations\n", IE, NE, s.word, b.states_upto);
}

void check_sbench(const MethodStep& s) { check_spin_bench(s, true); }
void check_ubench(const MethodStep& s) { check_spin_bench(s, false); }

// A restricted SCF keeps one orbital set, and one Fock matrix for a closed shell.
int run_spin_bench(const MethodStep& s, bool spin_orbital) {
  const ScfData& d = s.d;
  const char* Cb = d.restricted != 0 ? hf::kCa : hf::kCb;
  const char* Fb = d.restricted != 0 && d.na == d.nb ? hf::kFa : hf::kFb;
  auto bench = spin_orbital ? sCItest : uCItest;
  bench(hf::kCa, Cb, hf::kFa, Fb, s.integrals, s.word + 2, d.n, d.nc, d.na - d.nc, d.nb - d.nc, s.nstates,
        s.c.state[0]);
  return -1;
}

int run_sbench(const MethodStep& s) { return run_spin_bench(s, true); }
int run_ubench(const MethodStep& s) { return run_spin_bench(s, false); }

// The benches over stored integrals: the restricted one on a closed shell;
// the spin-orbital and unrestricted ones judge the states they are asked for.
constexpr WordEntry kMethods[] = {
    {.word = {.word = "R_", .prefix = true, .bench = true, .grid = true, .states = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kClosed, "the restricted test bench", run_rbench, false, check_rbench}}},
    {.word = {.word = "S_", .prefix = true, .states = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kAny, "the spin-orbital test bench", run_sbench, false, check_sbench}}},
    {.word = {.word = "U_", .prefix = true, .states = true},
     .cases = {{Serves::kDirect, kStored},
               {Serves::kAny, "the unrestricted test bench", run_ubench, false, check_ubench}}},
};

constexpr auto kWords = method_words_of<word_count(kMethods)>(kMethods);
constexpr auto kRows = method_rows_of<case_count(kMethods)>(kMethods);

}  // namespace

void register_mo_methods_rows() {
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
