// The MMA model: spherical particles of at most eight types (by atomic
// number) with short-ranged finite pair potentials (r52, p4, p7), over all
// pairs or through a cell grid.
#pragma once
#include <cstddef>
#include <cstdint>

namespace qv {

// Record "mma_data" (2,672 bytes).
struct MmaData {
  char type[32];   // the type word
  int32_t form;    // 0 r52, 1 p7, 2 p4
  int32_t loop;    // 2 all pairs, 1 cell grid
  int32_t A;       // atom types, 0 .. 8
  int32_t z[8];    // atomic number of each type, -1 none
  int32_t reserved;
  double pair[36][9];  // types i >= j at i(i+1)/2 + j
};
static_assert(sizeof(MmaData) == 2672 && offsetof(MmaData, pair) == 80);

using MmaPair = int (*)(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p);

// Master only: reads the group "mm" of the file at path into the record.
void inpmma(const char* path, const char* record);
// Energy and gradient of the molecule (master; the others take part in the
// broadcast of the record).
void mma_energy(const char* energy, const char* gradient, const char* molecule, int level);
// The pair potentials: inside the cut-off add E, dE/dri to gi, subtract it
// from gj and return 1; else 0.
int mma_r52ij(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p);
int mma_p4ij(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p);
int mma_p7ij(double* E, double* gi, double* gj, const double* ri, const double* rj, const double* p);
// Derived doubles of a pair record: the r52 cut-off; the p-form constants.
void mma_r52p(double* p);
void mma_pmnp(double* p, int a, int b);
// Type of each atom: the first type of its atomic number, else 0.
void mma_typ(int32_t* type, const int32_t* z, const MmaData* rec, int N);
// The largest cut-off over the type pairs present (0 when none).
void mma_rmax(double* rc, const int32_t* type, const MmaData* rec, int N);
// All pairs, and the cell-grid loop: E and g set.
void mma_n2_1(double* E, double* g, const double* r, const int32_t* type, const MmaData* rec, MmaPair f, int N);
void mma_n1_1(double* E, double* g, const double* r, const int32_t* type, const MmaData* rec, MmaPair f, int N);

}  // namespace qv
