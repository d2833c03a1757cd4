// The density-fitted AO-basis bench ("RI_R_<method>"): full overlap, core
// Hamiltonian, three-index integrals (pq|m) and the inverse Coulomb metric
// of the fit basis in records, and the closed-shell methods over them. The
// fitted Hartree-Fock driver runs it after its SCF (with the orbitals core
// first); it prints only, and writes no result record.
#pragma once

namespace qv {

enum class RirWord { kUnknown, kPending, kRuns };
struct RirVerdict {
  RirWord what;
  const char* routine;  // the routine that answers the word
};
// The method word after "RI_R_": "HF", "CIS", "CIS2", "TEST" and "DECOMP".
RirVerdict rir_bench_word(const char* word);

// What the bench cannot run, refused with one line before any integral:
// more than one process, direct three-index integrals, an open shell, a
// gradient or other level, a word it does not know, arrays the free memory
// cannot hold; a word not built yet stops as not available. n basis and
// nfit fit functions, na, nb occupied orbitals of each spin, nc core ones.
void rir_bench_check(const char* theory, int level, int restricted, int na, int nb, int nc, int n, int nfit,
                     int direct);
// The bench after the fitted SCF (master) over the driver's records.
void rir_bench_run(const char* theory, double enn, int natom, int nfit, int n, int nc, int na);

// The three-index integrals of the index and value records ("IMNN",
// "VMNN" layout of integrals/two_electron/fit_integral_records.hpp) into
// Rnnm, (pq|m) at (p(p+1)/2 + q) M + m for p >= q; pairs no block holds are
// zero. One process.
void riVmnn1(const char* Imnn, const char* Vmnn, const char* Rnnm);
// The five records of the bench from the packed S and H, the three-index
// records and the inverse metric in the first triangle of Vmm.
void rirCIInt(const char* Snn, const char* Hnn, const char* Rnnm, const char* Rmnn, const char* Amm, const char* S,
              const char* H, const char* Vmnn, const char* Imnn, const char* Vmm, int M, int N);
// The method of the word over the bench's records; E is not filled.
void rirCIEn(const char* Snn, const char* Hnn, const char* Rmnn, const char* Amm, const char* C, const char* word,
             double Enuc, double* E, int M, int N, int Nc, int No);
// The bench: the count line, its records, the method, the records freed.
// F is not read.
void rirCItest(const char* C, const char* F, const char* S, const char* H, const char* Sxyz, const char* Vmnn,
               double Enuc, const char* Imnn, const char* Vmm, const char* s, const char* word, int Natom, int M,
               int N, int Nc, int No);

}  // namespace qv
