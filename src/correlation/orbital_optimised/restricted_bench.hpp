// The restricted AO-basis bench (theory words "RN_<method>"): after the SCF
// the driver's records are copied into full AO arrays, the method word is
// run on them with the orbitals as variables, and the records are freed
// newest first.
#pragma once

namespace qv {

// One bench call on one process (the master): " Nc= No= Ns= Nv= N=" line,
// the ci_* records created and filled, the method word run, the records
// freed. Records of the driver: packed "S" and "H", the integral block record,
// the moment record "Sxyz" (x, y, z first; the option "RLOCAL" reads it),
// the first function of every atom (natom + 1 int32; the option "ATLOC"),
// the mixed and second-basis overlaps (null when M = 0), the orbitals and
// their energies ("Ca", "ea", which the orbital-optimised methods rewrite);
// for the option "S12" the packed kinetic energy, the attraction of each
// nucleus (natom packed triangles) and the free-atom density, else null.
// Returns 1 when the method stored its energy (hartree, nuclear repulsion
// enn included) in energies[0], 0 for the options "PRINT", "S12", "RLOCAL"
// and "ATLOC", which print the integrals, the approximations' SCF runs, the
// localised functions or the local
// MP2 iterations instead, and for the singles matrix, which prints only. A method that gives densities writes them over the
// packed "W", "D" and the values of the integral block record (the
// gradient's two-particle density). The word must be one the bench runs
// (rn_bench_word).
int rnCItest(const char* S, const char* H, const char* W, const char* D, const char* integrals, const char* Sxyz,
             const char* offsets, int natom, const char* Sfp, const char* Spp,
             const char* orbitals, const char* orbital_energies, const char* kinetic, const char* attraction,
             const char* reference_density, double enn, const char* word, double* energies, int N, int M, int Nc,
             int No, int Ns);

// The method of the word on the bench records; stores its energy through E.
void rnCIEnergy(const char* Snn, const char* Hnn, const char* Vnnnn, const char* orbitals,
                const char* orbital_energies, const char* word, double* E, double enn, int N, int Nc, int No,
                int Ns);

// The overlap and core Hamiltonian above 1e-10 (one line per pair j <= i,
// 1-based) and every unique two-electron integral above 1e-10 (indices
// l k j i, 1-based).
void rn_print(const char* Snn, const char* Hnn, const char* Vnnnn, int N);

// What the bench does with a method word and Ns singly occupied orbitals.
enum class RnWord { kRuns, kPrint, kUnknown, kWrongShell, kPending };
struct RnVerdict {
  RnWord what;
  const char* detail;  // kWrongShell: the shell it needs; kPending: the routine not built yet
  bool densities;      // the method writes W, D and the two-particle density (a gradient)
  bool energy;         // the method gives an energy
};
RnVerdict rn_bench_word(const char* word, int Ns);

}  // namespace qv
