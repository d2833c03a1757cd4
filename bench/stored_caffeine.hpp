// The first atoms of caffeine (cc-pVDZ) with their four-index integrals in
// the record "VNNNN": the common start of the benchmarks over stored
// integrals. Arguments: the xyz file and the atom count (10 by default).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "caffeine.hpp"
#include "integrals/two_electron/two_electron.hpp"
#include "process_main.hpp"
#include "runtime/message.hpp"

namespace qv_bench {

struct StoredCaffeine {
  int nbf = 0;
  int64_t stored = 0;  // integral values written, over all processes
};

inline StoredCaffeine stored_caffeine(int argc, char** argv, double tau) {
  using namespace qv;
  auto tri = [](int64_t i) { return i * (i + 1) / 2; };
  open_memory_store(3072, uint64_t{1} << 31);
  const char* xyz = argc > 1 ? argv[1] : QV_CAFFEINE;
  const int atoms = argc > 2 ? std::atoi(argv[2]) : 10;
  BasisBlock* b = library_basis(QV_DATA_DIR "/basis.lib", caffeine_molecule(xyz, atoms));
  const int nsh = b->nshell;
  std::vector<double> Q(tri(nsh));
  QffNN(b, Q.data(), tau);
  mpi_message(Q.data(), static_cast<int64_t>(Q.size()), kMsgDouble, 0, 'b');
  std::vector<int32_t> table(tri(b->natom));
  std::vector<int64_t> blocks(Nproc + 1), values(Nproc + 1);
  Nbbbb(Q.data(), b->fshell, b->satom, table.data(), blocks.data(), values.data(), tau, nsh, b->natom, 1);
  VbbbbI("VNNNN", b, Q.data(), table.data(), values.data(), blocks.data(), tau,
         pair_threshold(Q.data(), tri(nsh), tau));
  return {b->nbf, values[Nproc]};
}

}  // namespace qv_bench
