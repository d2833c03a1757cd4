// The group-wide stop of the drivers, the shell-count limit of the
// integral block record and the class lists of an atom pair.
#include "integrals/two_electron/driver_support.hpp"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
#include "integrals/shell_pairs/pair_hermite.hpp"
#include "integrals/shell_pairs/pair_lists.hpp"
#include "integrals/two_electron/integral_block_record.hpp"

namespace qv::two_electron {

void stop_together(const char* fmt, ...) {
  if (!master && Nproc > 1 && mpi_active())
    for (;;) pause();
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  stop();
}

void check_shell_count(const char* who, int64_t shells) {
  if (shells > block_record::kMaxShells)
    stop_together("\n %s: %lld shells, but integral blocks name at most %lld shells\n", who,
                  static_cast<long long>(shells), static_cast<long long>(block_record::kMaxShells));
}

bool class_lists(const BasisBlock* B, int a, int b, double pair_tau, PrimitivePair** list, int32_t* count) {
  const AtomicBasisBlock *A = atom_block(B, a), *Bb = atom_block(B, b);
  setdbbLL(list, count, Bb, A, centre(B, b), centre(B, a), pair_tau, 0, 1);
  bool any = false;
  for (int s = 0; s < kClassSlots; ++s) any = any || count[s] > 0;
  if (any) prodbbLL(list, count, Bb, A, centre(B, b), centre(B, a));
  return any;
}

}  // namespace qv::two_electron
