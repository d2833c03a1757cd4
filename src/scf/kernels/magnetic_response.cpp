// The preparation of the magnetic response after a closed-shell SCF.
// Tests: tests/scf/hartree_fock/magnetic_fock_test.cpp, deck tests/decks/properties/nmr_water.in.
#include "scf/kernels/magnetic_response.hpp"

#include <cstdint>

#include "numlib/numerics/matrix_storage.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/records.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/kernels/stored_fock.hpp"

namespace qv {

// Every process must enter this together, because only the master reserves records but all of them
// call scfDnn. With n = 5 and no = 2, Y takes 8 * 3 * 2 * 3 = 144 bytes, and F1 and D1 take 8 * 3
// * 15 = 360 bytes each.
void open_magnetic_response(const char* C, const char* D1, const char* F1, int no, int n) {
  const int64_t np = packed_size(n);
  if (master) {
    disk_alloc(hf::kResponseY, 8 * 3 * int64_t{no} * (n - no));
    disk_alloc(F1, 8 * 3 * np);
    disk_alloc(D1, 8 * 3 * np);
  }
  scfDnn(D1, nullptr, C, n, no);
}

void close_magnetic_response(const char* D1, const char* F1) {
  if (!master) return;
  disk_free(D1);
  disk_free(F1);
  disk_free(hf::kResponseY);
}

void CmagHF(const char*, const char* Vh, const char*, const char*, const char* Fh, const char* C, double,
            const char*, const char* D1, const char* F1, int no, int n, int) {
  open_magnetic_response(C, D1, F1, no, n);
  // FhJKrI takes its density from D1, so this call has to stay between the opening, which fills
  // D1, and the closing, which frees it.
  FhJKrI(Fh, D1, Vh, n);
  close_magnetic_response(D1, F1);
}

}  // namespace qv
