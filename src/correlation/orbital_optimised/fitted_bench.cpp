// The density-fitted AO-basis bench (fitted_bench.hpp). Its records come
// from the fitted driver's per-process three-index records: each block of a
// shell lists its partner and fit shells, so a pair (p, q) may come with
// either function first; both orders hold the same integral, and the packed
// position takes whichever comes. The bench refuses more than one process
// before the SCF, so the records of the one process hold every block.
// Tests: tests/decks/correlation/ao_bench_ri_*.
#include "correlation/orbital_optimised/fitted_bench.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_access.hpp"
#include "runtime/record_store.hpp"
#include "correlation/orbital_optimised/decomp_vijk.hpp"
#include "correlation/orbital_optimised/records.hpp"
#include "correlation/orbital_optimised/ri_r_ecis2.hpp"
#include "correlation/orbital_optimised/ri_r_ehf.hpp"
#include "correlation/orbital_optimised/ri_test2c.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "integrals/two_electron/fit_integral_records.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/kernels/records.hpp"
#include "scf/ri/records.hpp"

namespace qv {

namespace {

using I = int64_t;
namespace fr = fit_records;

// One row of the method table: word is compared with the theory name after its prefix, routine is
// the name printed when the method is not available, and built decides between kRuns and kPending.
struct MethodWord {
  const char* word;
  const char* routine;
  bool built;
};
// A word listed here also needs its call in rirCIEn or rirCItest, which compare the word again by
// themselves; with a row alone the check would pass and the run would only build and free the
// records. The refusal text in rir_bench_check lists the words by hand.
constexpr MethodWord kWords[] = {
    {"HF", "ri_r_EHF", true},          {"CIS", "ri_r_ECIS", true}, {"CIS2", "ri_r_ECIS2", true},
    {"TEST", "ri_test2c", true}, {"DECOMP", "decomp_Vijk", true},
};

constexpr const char* kPrefix = "RI_R_";
// The theory name must begin with the prefix, as nothing is compared here: "RI_R_CIS2" gives
// "CIS2", while a shorter name would give a pointer past its end.
const char* method_word(const char* theory) { return theory + std::strlen(kPrefix); }

// Functions of the first k listed shells.
int list_functions(const int32_t* shells, int k, const int32_t* first) {
  // A negative entry ends the list before k is reached. With first = {0, 1, 4, 6} and shells = {0,
  // 2, -1} the count is 1 + 2 = 3.
  int f = 0;
  for (int t = 0; t < k && shells[t] >= 0; ++t) f += first[shells[t] + 1] - first[shells[t]];
  return f;
}

// A packed triangle of order n unfolded to the full matrix.
void unfold(const double* packed, double* full, I n) {
  for (I p = 0; p < n; ++p)
    for (I q = 0; q < n; ++q) full[p * n + q] = packed[packed_index(p, q)];
}

}  // namespace

RirVerdict rir_bench_word(const char* word) {
  for (const MethodWord& w : kWords)
    if (std::strcmp(w.word, word) == 0) return {w.built ? RirWord::kRuns : RirWord::kPending, w.routine};
  // The routine is null for an unknown word, so a caller must test for kUnknown before it prints
  // the routine, as rir_bench_check does.
  return {RirWord::kUnknown, nullptr};
}

void rir_bench_check(const char* theory, int level, int restricted, int na, int nb, int nc, int n, int nfit,
                     int direct) {
  if (Nproc > 1) stop_together(" theory %s: the AO-basis bench runs on one process only, not %d\n", theory, Nproc);
  const RirVerdict v = rir_bench_word(method_word(theory));
  if (v.what == RirWord::kUnknown)
    stop_together(" theory %s: the density-fitted AO-basis bench has no method '%s' (HF, CIS, CIS2, TEST, DECOMP)\n",
                  theory, method_word(theory));
  if (v.what == RirWord::kPending) not_available("theory %s: the density-fitted AO-basis bench (%s)", theory, v.routine);
  if (direct != 0)
    stop_together(" theory %s needs stored three-index integrals: remove direct=%d from $integral\n", theory, direct);
  if (restricted == 0 || na != nb)
    stop_together(" theory %s runs on a closed shell only (restrict=%d, %d and %d occupied orbitals)\n", theory,
                  restricted, na, nb);
  // The decomposition starts from N vectors and grows to at most 16 M.
  if (std::strcmp(method_word(theory), "DECOMP") == 0 && 16 * int64_t{nfit} < n)
    stop_together(" theory %s: %d fit functions allow 16 x %d vectors, fewer than the %d basis functions\n", theory,
                  nfit, nfit, n);
  if (level != 0) stop_together(" theory %s prints only: no derivatives (level %d); use task=energy\n", theory, level);
  // The five records, the matrices of one method and the singles matrix
  // with its vectors beside them.
  const I N = n, M = nfit, nN = packed_size(N), s = I{na - nc} * (N - na);
  // An estimate in bytes, computed in 64 bits, where s is the number of pairs of a non-core
  // occupied and a virtual orbital. For N = 10, M = 40, na = 5, nc = 1: nN = 55, s = 4 * 5 = 20,
  // and the sum is 21624 doubles or 172992 bytes. A method that allocates more in the arena needs
  // its term added here.
  I need = 8 * (M * nN + 3 * M * N * N + 2 * M * M + 12 * N * N + 4 * M * N + 3 * s * s + 8 * s + 64);
  // The fitting tests hold the four-index list and four coefficient sets.
  if (std::strcmp(method_word(theory), "TEST") == 0) need += 8 * (packed_size(nN) + 5 * M * nN + 2 * M * M);
  uint64_t free_bytes = 0;
  memm(&free_bytes, 0, 'm');
  if (static_cast<uint64_t>(need) > free_bytes)
    stop_together(" theory %s: the density-fitted AO-basis bench needs %lld MB of memory, %lld MB are free\n", theory,
                  static_cast<long long>(need / 1048576 + 1), static_cast<long long>(free_bytes / 1048576));
}

void rir_bench_run(const char* theory, double enn, int natom, int nfit, int n, int nc, int na) {
  // The orbital count passed on leaves out the core, so that Nc + No is again na in the routines
  // below.
  rirCItest(hf::kCa, hf::kFa, hf::kS, hf::kH, hf::kSxyz, fit::kValues, enn, fit::kIndex, fit::kMetric, fit::kMoments,
            method_word(theory), natom, nfit, n, nc, na - nc);
}

// Turns the shell-blocked three-index values into one array [pq][m] with the fit function fastest.
// rirCIInt relies on this order when it transposes the record afterwards.
void riVmnn1(const char* Imnn, const char* Vmnn, const char* Rnnm) {
  int32_t counts[2] = {};
  disk_read(Imnn, 0, counts, sizeof counts);
  const int ns = counts[0], nfs = counts[1];
  std::vector<int32_t> w(static_cast<size_t>(fr::shell_blocks_at(ns, nfs)));
  disk_read(Imnn, 0, w.data(), 4 * I(w.size()));
  const int nblk = w[fr::owned_count_at(ns, nfs)];
  // The length of the index record depends on the block count, which lies in its fixed head. So
  // the head is read first, the buffer grown, and the record read again from its start.
  w.resize(static_cast<size_t>(fr::index_words(ns, nfs, nblk)));
  disk_read(Imnn, 0, w.data(), 4 * I(w.size()));
  // These pointers are taken after the last resize, which may move the buffer.
  const int32_t* first = w.data() + fr::orbital_table_at();
  const int32_t* fit_first = w.data() + fr::fit_table_at(ns);
  const I N = first[ns], M = fit_first[nfs], nN = packed_size(N);
  double* out = arena_alloc<double>(M * nN);
  // Fit functions that a block does not list are not written below, so their integrals stay zero.
  for (I k = 0; k < M * nN; ++k) out[k] = 0.0;
  std::vector<double> slab;
  // The value blocks lie one after another in the order of the index blocks, so the offset is a
  // running sum and no block may be skipped without advancing it.
  I at = 0;  // doubles read of the value record
  for (int b = 0; b < nblk; ++b) {
    const int shell = w[fr::owned_at(ns, nfs) + b];
    const int32_t* e = w.data() + fr::shell_blocks_at(ns, nfs) + I{b} * fr::shell_block_words(ns, nfs);
    const int no = e[fr::orbital_count_at()], nf = e[fr::fit_count_at(ns)];
    const int32_t* partners = e + fr::orbital_list_at();
    const int32_t* fits = e + fr::fit_list_at(ns);
    const I fa = list_functions(partners, no, first), ff = list_functions(fits, nf, fit_first);
    const I width = first[shell + 1] - first[shell];
    // The slab runs [l][rq][rm]: function of the owning shell, partner function, fit function
    // fastest. With fa = 3 and ff = 4, l = 1 and rq = 2 start at (1 * 3 + 2) * 4 = 20.
    slab.resize(static_cast<size_t>(width * fa * ff));
    read_doubles(Vmnn, at, slab.data(), width * fa * ff);
    at += width * fa * ff;
    for (I l = 0; l < width; ++l) {
      const I p = first[shell] + l;
      // rq counts partner functions in list order and rm fit functions likewise, while q and m are
      // their global numbers; the counters locate the source, the global numbers the target.
      I rq = 0;
      for (int t = 0; t < no && partners[t] >= 0; ++t)
        for (I q = first[partners[t]]; q < first[partners[t] + 1]; ++q, ++rq) {
          double* to = out + packed_index(p, q) * M;
          const double* from = slab.data() + (l * fa + rq) * ff;
          I rm = 0;
          // Values are assigned, not added: a pair that comes as (p, q) and again as (q, p) would
          // otherwise be doubled.
          for (int u = 0; u < nf && fits[u] >= 0; ++u)
            for (I m = fit_first[fits[u]]; m < fit_first[fits[u] + 1]; ++m, ++rm) to[m] = from[rm];
        }
    }
  }
  write_doubles(Rnnm, 0, out, M * nN);
  arena_free(out);
}

void rirCIInt(const char* Snn, const char* Hnn, const char* Rnnm, const char* Rmnn, const char* Amm, const char* S,
              const char* H, const char* Vmnn, const char* Imnn, const char* Vmm, int M_, int N_) {
  const I N = N_, M = M_, nN = packed_size(N), N2 = N * N;
  // The five work records are created here and freed by rirCItest. Rnnm has to exist before
  // riVmnn1 fills it.
  disk_alloc(Snn, 8 * N2);
  disk_alloc(Hnn, 8 * N2);
  disk_alloc(Rnnm, 8 * M * nN);
  disk_alloc(Rmnn, 8 * M * N2);
  disk_alloc(Amm, 8 * M * M);
  riVmnn1(Imnn, Vmnn, Rnnm);
  {
    double* packed = arena_alloc<double>(nN + N2);
    double* full = packed + nN;
    for (const auto& [from, to] : {std::pair{S, Snn}, std::pair{H, Hnn}}) {
      read_doubles(from, 0, packed, nN);
      unfold(packed, full, N);
      write_doubles(to, 0, full, N2);
    }
    arena_free(packed);
  }
  {
    // One allocation holds three arrays and is freed through pm. Its 2 M nN + M N^2 doubles are at
    // most 3 M N^2, since nN <= N^2, and so stay within the estimate of rir_bench_check.
    double* pm = arena_alloc<double>(2 * M * nN + M * N2);
    double* mp = pm + M * nN;
    double* full = mp + M * nN;
    read_doubles(Rnnm, 0, pm, M * nN);
    // Changes [pq][m] to [m][pq], the packed matrix of each fit function in one piece, which
    // decomp_Vijk reads. With M = 3, pq = 2 and m = 1, element 7 goes to nN + 2.
    for (I pq = 0; pq < nN; ++pq)
      for (I m = 0; m < M; ++m) mp[m * nN + pq] = pm[pq * M + m];
    write_doubles(Rnnm, 0, mp, M * nN);
    // The source is still the pair-major copy in memory, since the record now holds the other
    // order. The full array keeps the fit function fastest and stores both (p, q) and (q, p).
    for (I p = 0; p < N; ++p)
      for (I q = 0; q < N; ++q)
        for (I m = 0; m < M; ++m) full[(p * N + q) * M + m] = pm[packed_index(p, q) * M + m];
    write_doubles(Rmnn, 0, full, M * N2);
    arena_free(pm);
  }
  {
    const I mP = packed_size(M);
    double* packed = arena_alloc<double>(mP + M * M);
    read_doubles(Vmm, 0, packed, mP);  // the inverse metric: slot 0
    unfold(packed, packed + mP, M);
    write_doubles(Amm, 0, packed + mP, M * M);
    arena_free(packed);
  }
}

void rirCIEn(const char* Snn, const char* Hnn, const char* Rmnn, const char* Amm, const char* C, const char* word,
             double Enuc, double* E, int M, int N, int Nc, int No) {
  // HF takes all occupied orbitals as one count, the singles methods take core and the rest apart.
  // TEST and DECOMP match none of these words and leave E as it was.
  if (std::strcmp(word, "HF") == 0) ri_r_EHF(Snn, Hnn, Rmnn, Amm, C, E, Enuc, M, N, Nc + No);
  if (std::strcmp(word, "CIS") == 0) ri_r_ECIS(Hnn, Rmnn, Amm, C, E, M, N, Nc, No, 0);
  if (std::strcmp(word, "CIS2") == 0) ri_r_ECIS2(Hnn, Rmnn, Amm, C, E, M, N, Nc, No, 0);
}

void rirCItest(const char* C, const char* /*F*/, const char* S, const char* H, const char* Sxyz, const char* Vmnn,
               double Enuc, const char* Imnn, const char* Vmm, const char* s, const char* word, int Natom,
               int M, int N, int Nc, int No) {
  using namespace ao_bench;
  if (Nproc > 1) stop_together(" the density-fitted AO-basis bench runs on one process only, not %d\n", Nproc);
  std::printf("\n M=%d N=%d Nc=%d No=%d Nv=%d\n", M, N, Nc, No, N - Nc - No);
  std::fflush(stdout);
  rirCIInt(kRiSnn, kRiHnn, kRiRnnm, kRiRmnn, kRiAmm, S, H, Vmnn, Imnn, Vmm, M, N);
  // TEST and DECOMP need the fit-major Rnnm, so they come after rirCIInt. TEST gets the driver's
  // packed S and H, not the unfolded copies.
  if (std::strcmp(word, "TEST") == 0)
    ri_test2c(C, S, H, Sxyz, kRiRnnm, Vmm, s, basis_rec::kAtomFitFunctions, basis_rec::kAtomFunctions, Natom, M, N,
              Nc + No);
  // The limit 16 M must not be below N, because decomp_Vijk copies N starting vectors into space
  // sized by the larger of M and this limit; rir_bench_check refuses such a case, for example M =
  // 2 with N = 40.
  if (std::strcmp(word, "DECOMP") == 0) decomp_Vijk(kRiRnnm, M, N, 16 * M, 1e-6);
  double E = 0.0;
  rirCIEn(kRiSnn, kRiHnn, kRiRmnn, kRiAmm, C, word, Enuc, &E, M, N, Nc, No);
  for (const char* r : {kRiAmm, kRiRmnn, kRiRnnm, kRiHnn, kRiSnn}) disk_free(r);
}

}  // namespace qv
