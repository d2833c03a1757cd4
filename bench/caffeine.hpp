// Caffeine in cc-pVDZ for the benchmarks (24 atoms, 246 functions): the
// molecule record from an xyz file (angstrom) and the basis from the shipped
// library. Call after beginp; the caller closes the store (disk_close).
#pragma once

#include <cstdio>
#include <cmath>
#include <cstring>
#include <vector>

#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/molecule_parser.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv_bench {

// Reads the xyz file (its first `atoms` atoms, all by default) into the
// molecule record "Molecule", cc-pVDZ on every atom. Needs an open arena and store.
inline qv::MoleculeBlock* caffeine_molecule(const char* xyz, int atoms = 1 << 30) {
  using namespace qv;
  FILE* f = std::fopen(xyz, "r");
  if (f == nullptr) stopf("\n caffeine: cannot read %s\n", xyz);
  int n = 0;
  char line[256];
  if (std::fscanf(f, "%d", &n) != 1 || n <= 0 || std::fgets(line, sizeof line, f) == nullptr ||
      std::fgets(line, sizeof line, f) == nullptr)
    stopf("\n caffeine: %s is no xyz file\n", xyz);
  if (atoms < n) n = atoms;
  AtomEntry* e = arena_alloc<AtomEntry>(n);
  std::memset(e, 0, sizeof(AtomEntry) * n);
  for (int i = 0; i < n; ++i) {
    char sym[8];
    if (std::fscanf(f, "%7s %lf %lf %lf", sym, &e[i].xyz[0], &e[i].xyz[1], &e[i].xyz[2]) != 4)
      stopf("\n caffeine: atom %d of %s\n", i + 1, xyz);
    for (double& x : e[i].xyz) x *= kAngstromToBohr;
    e[i].z = std::strcmp(sym, "H") == 0 ? 1 : std::strcmp(sym, "C") == 0 ? 6 : std::strcmp(sym, "N") == 0 ? 7 : 8;
    e[i].fragmult = 1;
    for (int s = 0; s < kMolMaxBond; ++s) e[i].bonds[s] = -1;
    std::snprintf(e[i].setname, sizeof e[i].setname, "cc-pVDZ");
  }
  std::fclose(f);
  MoleculeBlock* m = mol_conv(e, n, n);
  for (int i = 0; i < n; ++i) m->charge[i] = m->z[i];
  wrmol("Molecule", m);
  return m;
}

// The basis of the molecule from the shipped library: read on the master,
// the block on every process.
inline qv::BasisBlock* library_basis(const char* library, qv::MoleculeBlock* m) {
  using namespace qv;
  int32_t nucleus = -1;
  if (master) {
    std::fflush(stdout);
    inpbas(library, "basis", "Basis", "Molecule", "Nbasis", nullptr, 137.0359895, &nucleus, 0, 0, 0, -1);
  }
  return rdbas(1, "Basis", m);
}

// An arena (1 GiB unless said) and a record store of store_mib MiB held in
// memory.
inline void open_memory_store(int64_t store_mib, uint64_t arena_bytes = uint64_t{1} << 30) {
  qv::memm(nullptr, arena_bytes, 0);
  char path[] = "";
  qv::disk_open(path, -store_mib);
}

// A smooth made-up density (or any matrix) of n elements: small, every element
// non-zero, the same on every process, so no screening path is skipped.
inline std::vector<double> model_density(int64_t n) {
  std::vector<double> d(n);
  for (int64_t k = 0; k < n; ++k) d[k] = 0.01 * std::sin(0.37 * static_cast<double>(k));
  return d;
}

// A 1 GiB arena, a store of 256 MiB in memory, the molecule and its basis.
inline qv::BasisBlock* caffeine_basis(const char* xyz, const char* library, qv::MoleculeBlock** molecule) {
  using namespace qv;
  open_memory_store(256);
  *molecule = caffeine_molecule(xyz);
  return library_basis(library, *molecule);
}

}  // namespace qv_bench
