// The group-wide stop of the drivers and the shell-count limit of the
// integral block record.
#include "integrals/two_electron/driver_support.hpp"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "control/runtime/message.hpp"
#include "control/runtime/process.hpp"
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

}  // namespace qv::two_electron
