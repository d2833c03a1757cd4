// The restricted AO-basis bench (restricted_bench.hpp). The method words
// are one table: the shell each runs on and the routine that answers it, so
// that the check before the SCF and the dispatch after it read the same
// rows. The bench's records are created in one order and freed in the
// reverse one (the record store frees only its newest record).
// Tests: tests/decks/correlation/ao_bench_*.
#include "correlation/orbital_optimised/restricted_bench.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "correlation/orbital_optimised/bench_records.hpp"
#include "correlation/orbital_optimised/on_ecis.hpp"
#include "correlation/orbital_optimised/on_ehf.hpp"
#include "correlation/orbital_optimised/on_emp2.hpp"
#include "correlation/orbital_optimised/records.hpp"
#include "correlation/orbital_optimised/rn_atloc.hpp"
#include "correlation/orbital_optimised/rn_e01cis.hpp"
#include "correlation/orbital_optimised/rn_ecc02.hpp"
#include "correlation/orbital_optimised/rn_ehf.hpp"
#include "correlation/orbital_optimised/rn_rlocal.hpp"
#include "correlation/orbital_optimised/rn_s12.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/record_arithmetic.hpp"

namespace qv {

namespace {

// Answers one method word on dense copies of the SCF records. rnCItest has rnCIInt fill the bench
// records, then sends the word either straight to a printing routine (PRINT, S12, RLOCAL, ATLOC)
// or through rnCIEnergy to an energy or singles routine. Data passes between the routines in named
// records, so each call sees what the one before it left there. The word's table row then decides
// whether an energy goes back to the caller and whether rnCIDen carries the densities over to the
// driver.
enum class Shell { kClosed, kOpen, kAny };

// rnCItest acts on densities and energy after the routine has returned, so a row must agree with
// what its routine writes: if densities were set for a method that writes none, the zeros put in
// the records at the start would replace the driver's W and D.
struct MethodWord {
  const char* word;
  Shell shell;
  const char* routine;  // the routine that answers the word
  bool built;
  bool densities = false;  // it writes W, D and the two-particle density
  bool energy = true;      // it gives an energy (the singles matrix and PRINT print only)
};

// Tested in order; a word may have one row per shell.
constexpr MethodWord kWords[] = {
    {"HF", Shell::kClosed, "rn_EHF", true, true},
    {"HF", Shell::kOpen, "on_EHF", true, true},
    {"MP2", Shell::kOpen, "on_EMP2", true},
    {"CIS", Shell::kAny, "on_ECIS", true, false, false},
    {"01CIS", Shell::kClosed, "rn_E01CIS", true},
    {"CC02", Shell::kClosed, "rn_ECC02", true, true},
    {"CC0D", Shell::kClosed, "rn_ECC0D", true, true},
    {"PRINT", Shell::kAny, "rn_print", true, false, false},
    {"S12", Shell::kAny, "rn_S12", true, false, false},
    {"RLOCAL", Shell::kAny, "rn_rlocal", true, false, false},
    {"ATLOC", Shell::kClosed, "rn_atloc", true, false, false},
};

// For a definite shell both sides must agree: kClosed with Ns = 0 gives true == true, kOpen with
// Ns = 2 gives false == false, but kOpen with Ns = 0 gives false == true and does not fit.
bool fits(Shell s, int Ns) { return s == Shell::kAny || (s == Shell::kClosed) == (Ns == 0); }

}  // namespace

RnVerdict rn_bench_word(const char* word, int Ns) {
  // Separates kWrongShell from kUnknown: MP2 with Ns = 0 matches its one row, fails fits, and ends
  // below with a request for singly occupied orbitals.
  const MethodWord* named = nullptr;
  for (const MethodWord& w : kWords) {
    if (std::strcmp(w.word, word) != 0) continue;
    named = &w;
    // Goes on instead of refusing, since a later row may serve the other shell: HF with Ns = 2
    // passes over rn_EHF and stops at on_EHF.
    if (!fits(w.shell, Ns)) continue;
    if (!w.built) return {RnWord::kPending, w.routine, false, false};
    return {std::strcmp(word, "PRINT") == 0 ? RnWord::kPrint : RnWord::kRuns, w.routine, w.densities, w.energy};
  }
  if (named == nullptr) return {RnWord::kUnknown, nullptr, false, false};
  return {RnWord::kWrongShell, named->shell == Shell::kClosed ? "a closed shell" : "singly occupied orbitals", false,
          false};
}

void rnCIEnergy(const char* Snn, const char* Hnn, const char* Vnnnn, const char* orbitals,
                const char* orbital_energies, const char* word, double* E, double enn, int N, int Nc, int No,
                int Ns) {
  const int Nd = Nc + No;
  if (std::strcmp(word, "HF") == 0 && Ns == 0) {
    rn_EHF(Snn, Hnn, Vnnnn, orbitals, orbital_energies, E, enn, N, Nd);
    // Reads the orbitals record only after the energy routine is done with it, so the densities
    // belong to the orbitals as that routine leaves them.
    on_DHF(Hnn, Vnnnn, ao_bench::kWnn, ao_bench::kDnn, ao_bench::kPnnnn, orbitals, enn, N, Nd, 0);
    return;
  }
  if (std::strcmp(word, "HF") == 0) {
    on_EHF(Snn, Hnn, Vnnnn, orbitals, orbital_energies, E, enn, N, Nd, Ns);
    on_DHF(Hnn, Vnnnn, ao_bench::kWnn, ao_bench::kDnn, ao_bench::kPnnnn, orbitals, enn, N, Nd, Ns);
    return;
  }
  if (std::strcmp(word, "MP2") == 0 && Ns > 0) {
    on_EHF(Snn, Hnn, Vnnnn, orbitals, orbital_energies, E, enn, N, Nd, Ns);
    on_EMP2(Hnn, Vnnnn, orbitals, E, N, Nc, No, Ns);
    return;
  }
  if (std::strcmp(word, "CIS") == 0) {
    // E is not handed on, so it keeps the caller's value; the CIS row has energy false and
    // rnCItest does not store it.
    on_ECIS(Hnn, Vnnnn, orbitals, N, Nc, No, Ns);
    return;
  }
  if (std::strcmp(word, "01CIS") == 0 && Ns == 0) {
    rn_E01CIS(Snn, Hnn, Vnnnn, orbitals, ao_bench::kWnn, ao_bench::kDnn, ao_bench::kPnnnn, ao_bench::kT, E, N, Nc, No);
    return;
  }
  if (std::strcmp(word, "CC0D") == 0 && Ns == 0) {
    rn_ECC0D(Snn, Hnn, Vnnnn, orbitals, orbital_energies, ao_bench::kWnn, enn, ao_bench::kDnn, ao_bench::kPnnnn, E,
             N, Nc, No);
    return;
  }
  if (std::strcmp(word, "CC02") == 0 && Ns == 0) {
    rn_ECC02(Snn, Hnn, Vnnnn, orbitals, orbital_energies, ao_bench::kWnn, enn, ao_bench::kDnn, ao_bench::kPnnnn, E,
             N, Nc, No);
    return;
  }
  // rn_bench_word refuses every other word before the SCF.
  stopf(" RN_%s: no method of the restricted AO-basis bench\n", word);
}

void rn_print(const char* Snn, const char* Hnn, const char* Vnnnn, int N) {
  // 64-bit sizes are needed because N^4 leaves the int range from N = 216 on (216^4 = 2176782336).
  const int64_t n = N, n2 = n * n;
  double* s = arena_alloc<double>(2 * n2 + n2 * n2);
  double* h = s + n2;
  double* v = h + n2;
  read_doubles(Snn, 0, s, n2);
  read_doubles(Hnn, 0, h, n2);
  read_doubles(Vnnnn, 0, v, n2 * n2);
  std::printf("   i   j   S                H\n");
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      if (std::fabs(s[i * n + j]) > 1e-10 || std::fabs(h[i * n + j]) > 1e-10)
        std::printf(" %3d %3d %13.10lf %16.10lf\n", static_cast<int>(j + 1), static_cast<int>(i + 1), s[i * n + j],
                    h[i * n + j]);
  std::printf("   i   j   k   l      R\n");
  // Visits each unique integral once by keeping the pair (k, l) no later than (i, j): l runs to k
  // while k < i, but only to j when k = i. For N = 2 these are (00|00), (10|00), (10|10), (11|00),
  // (11|10) and (11|11), six of the sixteen stored positions.
  for (int64_t i = 0; i < n; ++i)
    for (int64_t j = 0; j <= i; ++j)
      for (int64_t k = 0; k <= i; ++k)
        for (int64_t l = 0; l <= (k < i ? k : j); ++l) {
          const double x = v[((i * n + j) * n + k) * n + l];
          if (std::fabs(x) > 1e-10)
            std::printf(" %3d %3d %3d %3d %16.10lf\n", static_cast<int>(l + 1), static_cast<int>(k + 1),
                        static_cast<int>(j + 1), static_cast<int>(i + 1), x);
        }
  std::fflush(stdout);
  arena_free(s);
}

int rnCItest(const char* S, const char* H, const char* W, const char* D, const char* integrals, const char* Sxyz,
             const char* offsets, int natom, const char* Sfp, const char* Spp,
             const char* orbitals, const char* orbital_energies, const char* kinetic, const char* attraction,
             const char* reference_density, double enn, const char* word, double* energies, int N, int M, int Nc,
             int No, int Ns) {
  namespace ab = ao_bench;
  const int64_t n2 = int64_t{N} * N, n4 = n2 * n2, nm = int64_t{N} * M, m2 = int64_t{M} * M;
  std::printf(" Nc=%d No=%d Ns=%d Nv=%d N=%d\n", Nc, No, Ns, N - Nc - No, N);
  std::fflush(stdout);
  struct Made {
    const char* name;
    int64_t doubles;
  };
  // The four second-basis records come last, so that M = 0 leaves them out by a shorter count. The
  // three N^4 records set the memory need: at N = 100 each holds 10^8 doubles, 0.8 GB.
  const Made made[] = {{ab::kSnn, n2},   {ab::kHnn, n2},   {ab::kVnnnn, n4}, {ab::kWnn, n2},
                       {ab::kDnn, n2},   {ab::kPnnnn, n4}, {ab::kT, n4},     {ab::kSnm, nm},
                       {ab::kSmm, m2},   {ab::kWnm, nm},   {ab::kWmm, m2}};
  const int count = M > 0 ? 11 : 7;
  for (int k = 0; k < count; ++k) disk_alloc(made[k].name, 8 * made[k].doubles);
  // A method that gives part of a density leaves zeros in the rest.
  add_Xn(ab::kWnn, nullptr, nullptr, 0, 0, 0, 0.0, 0.0, n2);
  add_Xn(ab::kDnn, nullptr, nullptr, 0, 0, 0, 0.0, 0.0, n2);
  add_Xn(ab::kPnnnn, nullptr, nullptr, 0, 0, 0, 0.0, 0.0, n4);
  rnCIInt(ab::kSnn, ab::kHnn, ab::kVnnnn, M > 0 ? ab::kSnm : nullptr, M > 0 ? ab::kSmm : nullptr, S, H, integrals,
          Sfp, Spp, N, M);
  int stored = 0;
  // Only kPrint is singled out here; a word without a row falls through to rnCIEnergy and stops
  // there.
  const RnVerdict v = rn_bench_word(word, Ns);
  if (v.what == RnWord::kPrint) {
    rn_print(ab::kSnn, ab::kHnn, ab::kVnnnn, N);
  } else if (std::strcmp(word, "S12") == 0) {
    double E = 0.0;
    rn_S12(ab::kSnn, ab::kHnn, ab::kVnnnn, kinetic, attraction, reference_density, enn, offsets, orbitals,
           orbital_energies, &E, natom, N, Nc + No);
  } else if (std::strcmp(word, "RLOCAL") == 0) {
    rn_rlocal(S, Sxyz, N);
  } else if (std::strcmp(word, "ATLOC") == 0) {
    // rn_atloc puts four records on top of the bench's own. They have to go before the closing
    // loop, which cannot free the records beneath them.
    rn_atloc(ab::kLocalCo, ab::kLocalCv, orbitals, S, ab::kLocalNo, ab::kLocalNv, offsets, N, Nc, No, natom);
    rn_ELMP2(ab::kSnn, ab::kHnn, ab::kVnnnn, orbitals, ab::kLocalCo, ab::kLocalCv, ab::kLocalNo, ab::kLocalNv, N, Nc,
             No, natom);
    // Written in the order no, Co, nv, Cv.
    disk_free(ab::kLocalCv);
    disk_free(ab::kLocalNv);
    disk_free(ab::kLocalCo);
    disk_free(ab::kLocalNo);
  } else {
    double E = 0.0;
    rnCIEnergy(ab::kSnn, ab::kHnn, ab::kVnnnn, orbitals, orbital_energies, word, &E, enn, N, Nc, No, Ns);
    if (v.energy) {
      energies[0] = E;
      stored = 1;
    }
  }
  // The driver's densities are replaced only by a method that gives its own.
  if (v.densities) rnCIDen(ab::kWnn, ab::kDnn, ab::kPnnnn, W, D, integrals, N);
  // Has to follow rnCIDen, which still needs ci_Wnn, ci_Dnn and ci_Pnnnn. The same count as at
  // creation keeps the loop to records that were made.
  for (int k = count - 1; k >= 0; --k) disk_free(made[k].name);
  return stored;
}

}  // namespace qv
