// MM0, IM and MM force-field models: the entry points.
#pragma once

#include <span>

namespace qv {

struct MoleculeBlock;

// The variants of MM0 as rows: theory MM0 on the master through the
// property request, MM0_N2 on every process; each with its refusals (the
// highest level, a check of the parameters before any work) and its run,
// which gives the energy, at level 1 and 2 its derivatives, and writes the
// result records.
struct Mm0Variant {
  const char* word;
  void (*run)(int level, const MoleculeBlock* m, const unsigned char* parameters);
  void (*check)(int level, const unsigned char* parameters) = nullptr;
  int max_level = 2;
};
std::span<const Mm0Variant> mm0_variants();

// The MM0 energy of row v: level 0 energy, 1 gradient, 2 Hessian, negative
// the finite-difference test (theory MM0).
void MM0Energy(int level, const Mm0Variant& v);
// Task MM0DIMER: reads the molecule and shares "mm0data" with every process.
void MMDimer();

}  // namespace qv
