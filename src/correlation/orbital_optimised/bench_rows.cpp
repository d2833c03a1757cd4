// The row functions of the restricted AO-basis bench (bench_rows.hpp). The
// bench holds the N^4 integrals with their packed copy (about N^4 / 8) in
// memory, and its methods the integrals with a two-particle density beside
// their matrices: the check
// compares the larger need with the arena before any work.
// Tests: tests/decks/correlation/ao_bench_*.
#include "correlation/orbital_optimised/bench_rows.hpp"

#include <cstdint>
#include <cstring>

#include "correlation/orbital_optimised/magnetic_bench.hpp"
#include "correlation/orbital_optimised/records.hpp"
#include "correlation/orbital_optimised/restricted_bench.hpp"
#include "correlation/orbital_optimised/spin_benches.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "runtime/records.hpp"
#include "scf/hartree_fock/atomic_populations.hpp"
#include "scf/hartree_fock/records.hpp"
#include "scf/kernels/integral_drivers.hpp"
#include "scf/kernels/records.hpp"

namespace qv {

namespace {

// The method word after the prefix "RN_".
const char* method_word(const char* word) { return word + 3; }

// What every bench refuses before the word is read.
void refuse_setting(const MethodStep& s) {
  if (Nproc > 1) stop_together(" theory %s: the AO-basis bench runs on one process only, not %d\n", s.word, Nproc);
  if (s.c.direct != 0) stop_together(" theory %s needs the stored integrals, not direct ones\n", s.word);
}

// The bench's four-index arrays (integrals and two-particle density over f
// functions, the packed integrals beside them) against the free arena.
void refuse_memory(const MethodStep& s, int64_t f, int64_t spatial) {
  const int64_t f2 = f * f, f4 = f2 * f2, n4 = spatial * spatial * spatial * spatial;
  const int64_t need = 8 * (2 * f4 + n4 + n4 / 8 + 12 * f2 + 64);
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  if (static_cast<uint64_t>(need) > free_bytes)
    stop_together(" theory %s: the AO-basis bench over %lld functions needs %lld MB of memory, %lld MB are free\n",
                  s.word, static_cast<long long>(f), static_cast<long long>(need / 1048576 + 1),
                  static_cast<long long>(free_bytes / 1048576));
}

}  // namespace

void rn_bench_check(const MethodStep& s) {
  const ScfData& d = s.d;
  const char* word = s.word;
  refuse_setting(s);
  if (d.restricted == 0) stop_together(" theory %s runs on a restricted reference only, not an unrestricted one\n", word);
  const int Ns = d.na - d.nb;
  const RnVerdict v = rn_bench_word(method_word(word), Ns);
  switch (v.what) {
    case RnWord::kUnknown:
      stop_together(
          " theory %s: the AO-basis restricted bench has no method '%s' (HF, MP2, CIS, 01CIS, CC02, CC0D, PRINT, S12, "
          "RLOCAL, ATLOC)\n",
          word, method_word(word));
    case RnWord::kWrongShell:
      stop_together(" theory %s runs with %s only (singly occupied orbitals: %d)\n", word, v.detail, Ns);
    case RnWord::kPending:
      not_available("theory %s: the AO-basis restricted bench (%s)", word, v.detail);
    case RnWord::kRuns:
    case RnWord::kPrint:
      break;
  }
  if (s.level >= 2) stop_together(" theory %s: no analytic second derivatives; use derivative=numeric\n", word);
  if (s.level == 1 && !v.densities) stop_together(" theory %s gives energies only so far: no gradient\n", word);
  const int64_t n2 = int64_t{d.n} * d.n, n4 = n2 * n2;
  const int64_t need = 8 * (2 * n4 + (n4 + 2 * n2) / 8 + 12 * n2 + 64);
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  if (static_cast<uint64_t>(need) > free_bytes)
    stop_together(" theory %s: the AO-basis bench over %d functions needs %lld MB of memory, %lld MB are free\n", word,
                  d.n, static_cast<long long>(need / 1048576 + 1), static_cast<long long>(free_bytes / 1048576));
}

int rn_bench_run(const MethodStep& s) {
  const ScfData& d = s.d;
  const int M = s.c.dual != 0 ? s.c.nb1 : 0;
  // The attraction of each nucleus and the free-atom density only the
  // option S12 reads, made after the SCF and dropped after the bench.
  const bool s12 = std::strcmp(method_word(s.word), "S12") == 0;
  if (s12) {
    intVq(d.cut, rec::kMolecule, basis_rec::kBasis, d.necp != 0 ? basis_rec::kECP : nullptr, ao_bench::kVq, d.four);
    atD0nn(rec::kMolecule, basis_rec::kBasis, hf::kD0);
  }
  int stored = 0;
  if (master)
    stored = rnCItest(hf::kS, hf::kH, hf::kW, hf::kD, s.integrals, hf::kSxyz, hf::kAtomFunctions, d.natom,
                      M > 0 ? hf::kProjSfp : nullptr, M > 0 ? hf::kProjSpp : nullptr, hf::kCa, hf::kEa,
                      s12 ? hf::kT : nullptr, s12 ? ao_bench::kVq : nullptr, s12 ? hf::kD0 : nullptr, *s.enn,
                      method_word(s.word), s.e, d.n, M, d.nc, d.nb - d.nc, d.na - d.nb);
  if (s12 && master) {
    disk_free(hf::kD0);
    disk_free(ao_bench::kVq);
  }
  return stored != 0 ? 0 : -1;
}

void sn_bench_check(const MethodStep& s) {
  refuse_setting(s);
  const SnVerdict v = sn_bench_word(method_word(s.word));
  if (v.routine == nullptr)
    stop_together(" theory %s: the AO-basis spin-orbital bench has no method '%s' (CC02, CC02C, CCD&MP2, CCSD&MP2)\n",
                  s.word, method_word(s.word));
  if (!v.built) not_available("theory %s: the AO-basis spin-orbital bench (%s)", s.word, v.routine);
  if (s.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", s.word);
  // The second-basis words split the virtuals by the second basis: its
  // functions must be as many as the occupied orbitals of a spin at least
  // and fit in the first basis.
  if (std::strchr(s.word, '&') != nullptr) {
    const int M = s.c.dual != 0 ? s.c.nb1 : 0;
    if (M < s.d.na)
      stop_together(" theory %s: the second basis has %d functions, fewer than the %d occupied orbitals\n", s.word, M,
                    s.d.na);
    if (M > s.d.n)
      stop_together(" theory %s: the second basis has %d functions, more than the %d of the first\n", s.word, M,
                    s.d.n);
  }
  refuse_memory(s, 2 * int64_t{s.d.n}, s.d.n);
}

int sn_bench_run(const MethodStep& s) {
  const ScfData& d = s.d;
  const int M = s.c.dual != 0 ? s.c.nb1 : 0;
  if (master)
    snCItest(hf::kS, hf::kH, s.integrals, M > 0 ? hf::kProjSfp : nullptr, M > 0 ? hf::kProjSpp : nullptr, *s.enn,
             hf::kCa, d.restricted != 0 ? hf::kCa : hf::kCb, method_word(s.word), d.n, M, d.nc, d.na - d.nc,
             d.nb - d.nc);
  return -1;
}

void un_bench_check(const MethodStep& s) {
  refuse_setting(s);
  const SnVerdict v = un_bench_word(method_word(s.word));
  if (!v.built) not_available("theory %s: the AO-basis unrestricted bench (%s)", s.word, v.routine);
  if (s.level >= 1) stop_together(" theory %s gives energies only: no gradient\n", s.word);
  refuse_memory(s, s.d.n, s.d.n);
}

int un_bench_run(const MethodStep& s) {
  const ScfData& d = s.d;
  if (master)
    unCItest(hf::kS, hf::kH, s.integrals, hf::kCa, d.restricted != 0 ? hf::kCa : hf::kCb, *s.enn, method_word(s.word),
             d.n, d.nc, d.na - d.nc, d.nb - d.nc);
  return -1;
}

void rm_bench_check(const MethodStep& s) {
  const ScfData& d = s.d;
  refuse_setting(s);
  if (d.restricted == 0 || d.na != d.nb)
    stop_together(" theory %s runs on a closed-shell restricted reference only\n", s.word);
  if (std::strcmp(method_word(s.word), "HF") != 0)
    stop_together(" theory %s: the AO-basis magnetic bench has no method '%s' (HF)\n", s.word, method_word(s.word));
  if (s.level >= 1) stop_together(" theory %s prints second derivatives only: no gradient\n", s.word);
  // The complex V (16 N^4 bytes) with the packed integrals and the three
  // dense field-derivative arrays of its assembly.
  const int64_t n = d.n, n2 = n * n, pairs = n * (n + 1) / 2;
  const int64_t need = 8 * (2 * n2 * n2 + (pairs * (pairs + 1)) / 2 + 4 * pairs * pairs + 40 * n2 + 64);
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  if (static_cast<uint64_t>(need) > free_bytes)
    stop_together(" theory %s: the AO-basis bench over %d functions needs %lld MB of memory, %lld MB are free\n",
                  s.word, d.n, static_cast<long long>(need / 1048576 + 1),
                  static_cast<long long>(free_bytes / 1048576));
}

int rm_bench_run(const MethodStep& s) {
  const ScfData& d = s.d;
  intVqh(d.cut, rec::kMolecule, basis_rec::kBasis, ao_bench::kVqm, ao_bench::kVqmh);
  if (master) {
    rmCItest(hf::kS, hf::kH, hf::kSh, hf::kHh, ao_bench::kVqm, ao_bench::kVqmh, *s.enn, s.integrals,
             hf::kMagneticIntegrals, hf::kCa, method_word(s.word), d.natom, d.n, d.nc, d.na - d.nc);
    disk_free(ao_bench::kVqmh);
    disk_free(ao_bench::kVqm);
  }
  return -1;
}

}  // namespace qv
