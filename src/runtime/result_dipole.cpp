// The record "DipoleOf" beside "Dipole", and the one line each kind other
// than the energy's own prints. Tests: tests/decks/properties/dipole_finite_fields.py
// (each word's printed dipole, or its absence, against field differences of its energy).
#include "runtime/result_dipole.hpp"

#include <cstdio>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"

namespace qv {

void set_dipole_of(DipoleOf kind) {
  if (!master) return;
  const int32_t k = static_cast<int32_t>(kind);
  disk_write(rec::kDipoleOf, 0, &k, sizeof k);
}

DipoleOf dipole_of() {
  if (disk_inquire(rec::kDipoleOf) == 0) return DipoleOf::kEnergy;
  int32_t k = 0;
  disk_read(rec::kDipoleOf, 0, &k, sizeof k);
  return k == 1 ? DipoleOf::kReference : k == 2 ? DipoleOf::kNone : k == 3 ? DipoleOf::kExpectation : DipoleOf::kEnergy;
}

void dipole_of_reference(const char* word) {
  if (!master) return;
  set_dipole_of(DipoleOf::kReference);
  std::printf("\n The dipole of the result block is the SCF reference's, not the derivative of the %s energy\n", word);
  std::fflush(stdout);
}

void dipole_of_expectation(const char* word, bool at_gradient) {
  if (!master) return;
  set_dipole_of(DipoleOf::kExpectation);
  std::printf(
      "\n The dipole of the result block is the expectation value of the %s state's own density (unrelaxed), not the"
      " derivative of its energy%s\n",
      word, at_gradient ? "; task GRADIENT gives the relaxed one" : "");
  std::fflush(stdout);
}

void no_dipole_of_energy(const char* word, const char* why) {
  if (!master) return;
  set_dipole_of(DipoleOf::kNone);
  std::printf("\n The result block holds no dipole of the %s energy: %s\n", word, why);
  std::fflush(stdout);
}

}  // namespace qv
