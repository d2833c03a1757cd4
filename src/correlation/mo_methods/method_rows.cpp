// The benches' theory words and rows: "R_" followed by a method word runs
// the restricted bench on a closed-shell SCF over stored integrals; "S_"
// and "U_" name the spin-orbital and unrestricted benches. What a bench
// cannot run is refused here, before the SCF: more than one process, direct
// integrals, a method word it does not know or refuses, a driver not built.
#include "correlation/mo_methods/method_rows.hpp"

#include "control/runtime/process.hpp"
#include "correlation/mo_methods/rci_energy.hpp"
#include "scf/hartree_fock/method_rows.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

constexpr const char* kStored = "needs the stored integrals, not direct ones";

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

constexpr TheoryWord kWords[] = {
    {.word = "R_", .prefix = true, .bench = true, .grid = true},
};

const MethodRow kRows[] = {
    {{"R_"}, true, Serves::kDirect, kStored},
    {{"R_"}, true, Serves::kClosed, "the restricted test bench", run_rbench, nullptr, false, check_rbench},
    {{"S_"}, true, Serves::kAny, "the spin-orbital test bench", nullptr, "sCItest"},
    {{"U_"}, true, Serves::kAny, "the unrestricted test bench", nullptr, "uCItest"},
};

}  // namespace

void register_mo_methods_rows() {
  add_theory_words(kWords);
  add_method_rows(kRows);
}

}  // namespace qv
