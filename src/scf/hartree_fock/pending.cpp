// Entry points of the SCF area that are not built yet.
#include "control/runtime/print_keys.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "control/runtime/records.hpp"
#include "molecule/molecule_basis/atomic_guess.hpp"
#include "scf/hartree_fock/hartree_fock.hpp"

namespace qv {

void add_Xn(const char*, const char*, const char*, int64_t, int64_t, int64_t, double, double, int64_t) {
  not_available("density arithmetic (add_Xn)");
}
void Energy_HF2(const char* theory, int) { not_available("theory %s", theory); }
void Energy_HF2_M(const char*, const char*, const char*, const char*, const char*, int) {}
void Energy_HF2RI(const char* theory, int) { not_available("theory %s with density fitting", theory); }
void Energy_ps(const char* theory, const char*, int, int) { not_available("theory %s", theory); }
void frag_guess() { not_available("task FRAGMENT_GUESS"); }
int inp_Dnn(const char*, const char*, const char* group, const char*, const char*, const char*) {
  not_available("density input group '%s'", group);
}
void scfDnn(const char*, const char*, const char*, int, int) { not_available("density from orbitals (scfDnn)"); }

// Only the atomic calculations of the guess exist so far.
void Guess() {
  int print = 0;
  if (master) {
    char keys[128];
    disk_read(rec::kPrint, 0, keys, sizeof keys);
    print = strkey(keys, "ATOMIC") > 0 ? 1 : 0;
  }
  atwfn(print);
  not_available("the initial guess");
}

}  // namespace qv
