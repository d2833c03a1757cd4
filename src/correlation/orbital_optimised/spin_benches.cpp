// The spin-orbital and unrestricted AO-basis benches (spin_benches.hpp).
// The method words are one table, read by the check before the SCF and by
// the dispatch after it. Records are created in one order and freed in the
// reverse one (the record store frees only its newest record).
// Tests: tests/correlation/orbital_optimised/spin_records_test.cpp (the
// spin-orbital arrays against the spatial ones).
#include "correlation/orbital_optimised/spin_benches.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "correlation/orbital_optimised/bench_records.hpp"
#include "correlation/orbital_optimised/records.hpp"
#include "correlation/orbital_optimised/sn_ecc02.hpp"
#include "correlation/orbital_optimised/sn_ecc02c.hpp"
#include "correlation/orbital_optimised/sn_eccdmp2.hpp"
#include "correlation/orbital_optimised/un_ecc02c.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

// Pairs a record name with its length in doubles. One such list drives both allocation and
// release, so the two orders cannot drift apart.
struct Made {
  const char* name;
  int64_t doubles;
};

// Matched by index with kSnNames. A new word needs an entry at the same position in both tables,
// the loop bound in sn_bench_word raised, and a branch in snCIEnergy.
constexpr SnVerdict kSnWords[] = {
    {"sn_ECC02", true},
    {"sn_ECC02c", true},
    {"sn_ECCDMP2", true},
    {"sn_ECCSDMP2", true},
};
constexpr const char* kSnNames[] = {"CC02", "CC02C", "CCD&MP2", "CCSD&MP2"};

}  // namespace

SnVerdict sn_bench_word(const char* word) {
  for (int k = 0; k < 4; ++k)
    if (std::strcmp(word, kSnNames[k]) == 0) return kSnWords[k];
  return {nullptr, false};
}

// The word is ignored: any text gets the same verdict, matching unCIEnergy, which takes no word at
// all.
SnVerdict un_bench_word(const char*) { return {"un_ECC02c", true}; }

void snCIEnergy(const char* word, double enn, double* E, int N2, int M2, int Nc2, int No) {
  namespace ab = ao_bench;
  if (std::strcmp(word, "CC02") == 0) {
    // This routine takes a single occupied count, so core and correlated spin orbitals are summed:
    // Nc2 = 2 and No = 8 pass 10. The other three routines receive them separately.
    sn_ECC02(ab::kSnn, ab::kHnn, ab::kVnnnn, ab::kCno, ab::kWnn, ab::kDnn, enn, ab::kPnnnn, E, N2, Nc2 + No);
    return;
  }
  if (std::strcmp(word, "CC02C") == 0) {
    sn_ECC02c(ab::kSnn, ab::kHnn, ab::kVnnnn, ab::kCno, ab::kWnn, ab::kDnn, enn, ab::kPnnnn, E, N2, Nc2, No);
    return;
  }
  if (std::strcmp(word, "CCD&MP2") == 0) {
    sn_ECCDMP2(ab::kSnn, ab::kHnn, ab::kVnnnn, ab::kCno, ab::kSnm, ab::kSmm, enn, E, N2, M2, Nc2, No);
    return;
  }
  if (std::strcmp(word, "CCSD&MP2") == 0) {
    sn_ECCSDMP2(ab::kSnn, ab::kHnn, ab::kVnnnn, ab::kCno, ab::kSnm, ab::kSmm, enn, E, N2, M2, Nc2, No);
    return;
  }
  // Reached only by a word that matched no branch above. A null routine means the table does not
  // know it either; otherwise it is listed but has no call here.
  const SnVerdict v = sn_bench_word(word);
  // The rows refuse an unknown word and stop on a pending one before the SCF.
  if (v.routine == nullptr) stopf(" SN_%s: no method of the spin-orbital AO-basis bench\n", word);
  not_available("theory SN_%s: the AO-basis spin-orbital bench (%s)", word, v.routine);
}

void unCIEnergy(const char* Ca, const char* Cb, double enn, double* E, int N, int Nc, int Noa, int Nob) {
  namespace ab = ao_bench;
  un_ECC02c(ab::kSnn, ab::kHnn, ab::kVnnnn, Ca, Cb, ab::kWnn, enn, ab::kDnn, ab::kPnnnn, E, N, Nc, Noa, Nob);
}

void snCItest(const char* S, const char* H, const char* integrals, const char* Sfp, const char* Spp, double enn,
              const char* Ca, const char* Cb, const char* word, int N, int M, int Nc, int Noa, int Nob) {
  namespace ab = ao_bench;
  // Both dimensions double in spin orbitals, hence the factor 4. N = 10 gives n2 = 400 and n4 =
  // 160000 doubles, or 1280000 bytes. Widening before the product keeps it in 64 bits.
  const int64_t n2 = 4 * int64_t{N} * N, n4 = n2 * n2, nm = 4 * int64_t{N} * M, m2 = 4 * int64_t{M} * M;
  const int No = Noa + Nob;
  // Nc is doubled but No is not, since it already sums both spins: N = 10, Nc = 1, Noa = Nob = 4
  // prints Nc=2 No=8 Nv=10.
  std::printf(" Nc=%d No=%d Nv=%d N=%d,%d\n", 2 * Nc, No, 2 * N - 2 * Nc - No, 2 * N, 2 * M);
  std::fflush(stdout);
  const Made made[] = {{ab::kCno, n2}, {ab::kSnn, n2}, {ab::kHnn, n2}, {ab::kVnnnn, n4}, {ab::kWnn, n2}, {ab::kDnn, n2},
                       {ab::kPnnnn, n4}, {ab::kSnm, nm}, {ab::kSmm, m2}, {ab::kWnm, nm}, {ab::kWmm, m2}};
  // Without a second basis the last four records are left out, so the entries sized by M, or by N
  // and M, must stay at the end of the list.
  const int count = M > 0 ? 11 : 7;
  for (int k = 0; k < count; ++k) disk_alloc(made[k].name, 8 * made[k].doubles);
  snCIInt(ab::kSnn, ab::kHnn, ab::kVnnnn, M > 0 ? ab::kSnm : nullptr, M > 0 ? ab::kSmm : nullptr, ab::kCno, S, H,
          integrals, Sfp, Spp, Ca, Cb, N, M, Nc, Noa, Nob);
  double E = 0.0;
  snCIEnergy(word, enn, &E, 2 * N, 2 * M, 2 * Nc, No);
  // Starts from the same count as the allocation, so records skipped for M = 0 are not freed.
  for (int k = count - 1; k >= 0; --k) disk_free(made[k].name);
}

void unCItest(const char* S, const char* H, const char* integrals, const char* Ca, const char* Cb, double enn,
              const char*, int N, int Nc, int Noa, int Nob) {
  namespace ab = ao_bench;
  // No factor 4 here: the arrays span N functions and spin is carried by the separate Ca and Cb.
  const int64_t n2 = int64_t{N} * N, n4 = n2 * n2;
  std::printf(" Nc=%d No=%d,%d Nv=%d,%d N=%d\n", Nc, Noa, Nob, N - Nc - Noa, N - Nc - Nob, N);
  std::fflush(stdout);
  const Made made[] = {{ab::kSnn, n2}, {ab::kHnn, n2}, {ab::kVnnnn, n4},
                       {ab::kWnn, n2}, {ab::kDnn, n2}, {ab::kPnnnn, n4}};
  for (const Made& m : made) disk_alloc(m.name, 8 * m.doubles);
  rnCIInt(ab::kSnn, ab::kHnn, ab::kVnnnn, nullptr, nullptr, S, H, integrals, nullptr, nullptr, N, 0);
  double E = 0.0;
  // Ca and Cb go in by name without a copy, and un_ECC02c writes its converged orbitals back to
  // those records.
  unCIEnergy(Ca, Cb, enn, &E, N, Nc, Noa, Nob);
  // Index 5 is the last of the six entries in made; the bound must follow the list.
  for (int k = 5; k >= 0; --k) disk_free(made[k].name);
}

}  // namespace qv
