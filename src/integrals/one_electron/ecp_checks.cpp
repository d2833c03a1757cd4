// The entry check of the core-potential drivers.
#include "integrals/one_electron/ecp_checks.hpp"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>

#include "integrals/one_electron/ecp_projection.hpp"
#include "molecule/molecule_basis/basis_block.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/ecp_input.hpp"
#include "runtime/message.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

// The master prints and ends the group; the others wait for that end, so
// the line appears once and is not lost to an abort from elsewhere.
[[noreturn]] __attribute__((format(printf, 1, 2))) void refuse(const char* fmt, ...) {
  if (!master && Nproc > 1 && mpi_active())
    for (;;) pause();
  va_list args;
  va_start(args, fmt);
  std::vprintf(fmt, args);
  va_end(args);
  stop();
}

}  // namespace

void ecp_check(const char* who, const BasisBlock* b, const EcpEntry* ecp, int order) {
  for (int a = 0; a < b->natom; ++a) {
    const EcpEntry& e = ecp[a];
    const bool kinetic = e.kind < 0;
    if (!kinetic && e.ncore <= 0) continue;
    if (e.nlocal < 0 || e.nlocal > kEcpTerms)
      refuse("\n %s: atom %d: %d local terms (at most %d)\n", who, a + 1, e.nlocal, kEcpTerms);
    for (int t = 0; t < e.nlocal; ++t)
      if (e.plocal[t] < 0 || e.plocal[t] > 2)
        refuse("\n %s: atom %d: local term %d has power %d (only 0, 1 and 2)\n", who, a + 1, t + 1, e.plocal[t]);
    if (kinetic) continue;
    if (e.lmax > kEcpChannels)
      refuse("\n %s: atom %d: %d semi-local channels (at most %d)\n", who, a + 1, e.lmax, kEcpChannels);
    for (int l = 0; l < e.lmax; ++l)
      if (e.nsemi[l] < 0 || e.nsemi[l] > kEcpTerms)
        refuse("\n %s: atom %d: %d terms in channel l = %d (at most %d)\n", who, a + 1, e.nsemi[l], l, kEcpTerms);
  }
  for (int a = 0; a < b->natom; ++a)
    if (b->atoms[a]->lmax + order > kEcpMaxDegree)
      refuse("\n %s: atom %d: shell l = %d with derivative order %d exceeds degree %d\n", who, a + 1,
             b->atoms[a]->lmax, order, kEcpMaxDegree);
}

}  // namespace qv
