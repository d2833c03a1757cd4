// The in-memory path for small molecules (the record "direct" = -2047): the
// integrals, the SCF from the orbitals in the record store, the orbitals
// written back, then the correlated method the theory word names.
//
// Refused before any integral: more than one process, a gradient (the path
// has none), Nb > Na for an open shell. A word of a method that needs
// another reference keeps the SCF result and says so. "Energy" holds the
// total of what ran. An SCF at its limit gives no result.
// Test: tests/decks/correlation/in_memory_*.in.
#include <cstdint>
#include <cstdio>

#include "control/runtime/arena.hpp"
#include "control/runtime/iteration_limit.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_access.hpp"
#include "control/runtime/records.hpp"
#include "correlation/in_memory/ao_integrals.hpp"
#include "correlation/in_memory/dense_helpers.hpp"
#include "correlation/in_memory/hf_scf.hpp"
#include "correlation/in_memory/in_core_words.hpp"
#include "correlation/in_memory/in_memory.hpp"
#include "molecule/molecule_basis/basis_input.hpp"
#include "molecule/molecule_basis/geometry_print.hpp"
#include "molecule/molecule_basis/molecule_record.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

struct Controls {
  char theory[rec::kWordBytes];
  int32_t state, closed, Na, Nb, Ncore;
};

Controls read_controls() {
  Controls c{};
  disk_read(rec::kTheory, 0, c.theory, sizeof c.theory);
  c.theory[sizeof c.theory - 1] = '\0';
  c.state = disk_read_int32(rec::kState);
  c.closed = disk_read_int32(hf::kClosed);
  c.Na = disk_read_int32(hf::kNa);
  c.Nb = disk_read_int32(hf::kNb);
  c.Ncore = disk_read_int32(hf::kNcore);
  return c;
}

// What cannot run is refused before the integrals.
void refuse(const Controls& c, const InCoreMethod& m, int level) {
  if (level >= 1)
    stop_together(" theory %s: the in-memory path (\"$integral direct=-2047\") has no gradient\n", c.theory);
  if (c.closed == 0 && c.Nb > c.Na)
    stop_together(" theory %s: the in-memory SCF needs Nb <= Na, not Na=%d, Nb=%d\n", c.theory, c.Na, c.Nb);
  if (m.word != InCoreWord::kHartreeFock) not_available("theory %s on the in-memory path", c.theory);
}

}  // namespace

void InCore(int level) {
  im_one_process("the in-memory path (\"$integral direct=-2047\")");
  const Controls c = read_controls();
  const InCoreMethod method = in_core_method(c.theory);
  refuse(c, method, level);

  MoleculeBlock* molecule = rdmol(1, rec::kMolecule);
  BasisBlock* basis = rdbas(1, basis_rec::kBasis, molecule);
  const int n = basis->nbf;
  const int64_t a = im_pairs(n);
  const int64_t nn = static_cast<int64_t>(n) * n;

  double* integrals = arena_alloc<double>(3 * a + im_integral_count(n));
  double* S = integrals;
  double* T = S + a;
  double* H = T + a;
  double* ERI = H + a;
  double Enuc = 0.0;
  STVmem(molecule, basis, &Enuc, S, T, H, ERI);

  const int nspin = c.closed != 0 ? 1 : 2;
  double* orbitals = arena_alloc<double>(nspin * (nn + n));
  double* Ca = orbitals;
  double* Cb = c.closed != 0 ? Ca : Ca + nn;
  double* ea = orbitals + nspin * nn;
  double* eb = c.closed != 0 ? ea : ea + n;
  read_doubles(hf::kCa, 0, Ca, nn);
  if (c.closed == 0) read_doubles(hf::kCb, 0, Cb, nn);

  double E = 0.0;
  const int converged = EHFmem(S, H, ERI, Ca, Cb, ea, eb, &E, n, c.Na, c.Nb, c.closed);
  const double Escf = Enuc + E;
  std::printf(" E = %16.8lf\n", Escf);
  prvec(Ca, ea, n, n);
  if (c.closed == 0) prvec(Cb, eb, n, n);
  write_doubles(hf::kCa, 0, Ca, nn);
  write_doubles(hf::kEa, 0, ea, n);
  if (c.closed == 0) {
    write_doubles(hf::kCb, 0, Cb, nn);
    write_doubles(hf::kEb, 0, eb, n);
  }
  if (!converged) stop_at_limit("in-memory SCF", kHfMemIterations, "iterations", nullptr, nullptr);
  write_double(rec::kEnergy, Escf);

  arena_free(orbitals);
  arena_free(integrals);
  arena_free(basis);
  arena_free(molecule);
}

}  // namespace qv
