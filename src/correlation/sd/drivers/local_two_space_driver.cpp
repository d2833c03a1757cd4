// rsdl2_Energy: the correlated occupied and the virtual orbitals localised
// apart, each block ranked by its Mulliken population on the first M basis
// functions (S_select), so that the inner space (the leading No and Nv) is
// the region those functions describe; the integrals over both spaces
// (rsd2_Rnnnn) and LCCD+MP2 (r_E_LCCD_MP2), then its relaxed density: the
// densities back-transformed over both spaces, the Lagrangian of the ranked
// localised orbitals turned into that of the canonical ones (localC1no), the
// orbital response (r_D1nn_HF), for a gradient the AO two-particle
// density over the integrals. Records created in one block and freed in
// exact reverse order.
//
// Tests: the decks tests/decks/correlation/lccd_mp2_* (the inner space the
// whole one gives CCD), tests/decks/scf/lmp2_lccd_mp2_dipole_differences.py
// (the relaxed dipole against field differences),
// tests/decks/scf/local_words_gradient_differences.py (the gradient against
// differences of the energy) and tests/decks/correlation/lccd_mp2_checks.py (the four
// checks against the analytic quantities), 1 and 3 processes.
#include "correlation/sd/drivers/local_two_space_driver.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/drivers/local_driver.hpp"
#include "correlation/sd/drivers/local_response.hpp"
#include "correlation/sd/drivers/local_two_space_checks.hpp"
#include "correlation/sd/drivers/local_two_space_density.hpp"
#include "correlation/sd/local/boys_response.hpp"
#include "correlation/sd/local/projected_spaces.hpp"
#include "correlation/sd/methods/local_ccd.hpp"
#include "correlation/sd/drivers/records.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/two_space_transform.hpp"
#include "molecule/molecule_basis/records.hpp"
#include "numlib/numerics/matrix_print.hpp"
#include "numlib/numerics/matrix_storage.hpp"
#include "scf/hartree_fock/atomic_populations.hpp"

namespace qv {

namespace {

using namespace sd_rec;
using namespace sd_rec::two_space;

constexpr const char* kCnoLoc = "ci.Cno_loc";  // N x N: core, ranked localised occupied, virtual columns
constexpr const char* kCooLoc = "ci.Coo_loc";  // the rotations of the localisation
constexpr const char* kCvvLoc = "ci.Cvv_loc";
constexpr int kIterations = 64;  // each of the amplitude and the multiplier loops

constexpr const char* kLocWxyz = "loc_Wxyz";  // the localisation weights when the caller keeps none
constexpr int kResponseIterations = 64;         // whatever the SCF settings

// Master: the title and k matrices of the record (prmat layout n, m).
void print_record(const char* title, const char* name, int n, int m, int k = 1) {
  if (!master) return;
  const int64_t size = m == 0 ? packed_size(n) : int64_t{n} * m;
  std::vector<double> a(k * size);
  disk_read(name, 0, a.data(), 8 * k * size);
  std::printf("%s\n", title);
  for (int c = 0; c < k; ++c) prmat(a.data() + c * size, n, m, 10);
  std::fflush(stdout);
}

struct Shape {
  const char* name;
  int rows, cols, m, Ns, K = 1;
};

}  // namespace

void rsdl2_Energy(const char* V, const char* /*H*/, const char* S, const char* Sxyz, const char* F, const char* D,
                  const char* W, const char* Wxyz, const char* C, const char* e, const char* /*X*/,
                  const double* eref, double* E, const char* word, int natoms, int Nc, int NO, int NV, int N, int No,
                  int Nv, int M, int /*K*/, int /*Y*/, int gradient, int /*Z*/, const double* conv, int checks) {
  if (master) {
    std::printf(" Nc=%2d NO=%2d NV=%3d N=%3d\n", Nc, NO, NV, N);
    std::printf("       No=%2d Nv=%3d M=%3d\n", No, Nv, M);
    std::fflush(stdout);
  }
  const Shape shapes[] = {
      {kCnoLoc, N, N, 0, 0},    {kCooLoc, NO, NO, 0, 0},  {kCvvLoc, NV, NV, 0, 0},  {kFnO, N, NO, 0, 0},
      {kFnV, N, NV, 0, 0},      {kFOO, NO, NO, 0, 0},     {kFVV, NV, NV, 0, 0},     {kFoo, No, No, 0, 0},
      {kFvv, Nv, Nv, 0, 0},     {kEo, 1, NO, 0, 0},       {kEv, 1, NV, 0, 0},       {kRnnnO, N, -1, N, NO},
      {kRnnOO, N, N, NO, NO},   {kRnnoo, N, N, No, No},   {kRnono, N, -1, No, No},  {kRnvno, N, -1, Nv, No},
      {kRnooo, N, No, No, No},  {kRnVOO, N, NV, NO, NO},  {kRnvoo, N, Nv, No, No},  {kRnovo, N, Nv, No, No},
      {kRoooo, No, No, No, No}, {kRvooo, Nv, No, No, No}, {kRVVOO, NV, NV, NO, NO}, {kRvvoo, Nv, Nv, No, No},
      {kRvovo, Nv, Nv, No, No}, {kRnnnv, N, -1, N, Nv},   {kRnvnv, N, -1, Nv, Nv},  {kRnvvv, N, Nv, Nv, Nv},
      {kRvvvv, Nv, Nv, Nv, Nv}, {kTVVOO, NV, NV, NO, NO}, {kZVVOO, NV, NV, NO, NO}, {kTvvoo, Nv, Nv, No, No},
      {kZvvoo, Nv, Nv, No, No}, {kWno, N, N, 0, 0},       {kWvo, N, N, 0, 0, 3},    {kXvo, N, N, 0, 0, 2},
      {kD0nn, N, N, 0, 0},      {kD1nn, N, N, 0, 0},      {kF1nn, N, N, 0, 0},      {kLocWxyz, 3 * (N * (N + 1) / 2), 1, 0, 0},
  };
  // The scratch weights are made whether or not the caller keeps them.
  const char* weights = Wxyz != nullptr ? Wxyz : kLocWxyz;
  for (const Shape& s : shapes) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, s.K);
  rsdl_orbitals(kCnoLoc, kCooLoc, kCvvLoc, C, Sxyz, Nc, NO, NV, N);
  S_select(S, kCnoLoc, N, M, Nc, NO);
  S_select(S, kCnoLoc, N, M, Nc + NO, NV);
  Spop(S, kCnoLoc, basis_rec::kAtomFunctions, natoms, N, Nc, NO, 0);
  Spop(S, kCnoLoc, basis_rec::kAtomFunctions, natoms, N, Nc + NO, NV, 0);
  rsd2_Rnnnn(V, F, kCnoLoc, kFnO, kFnV, kFOO, kFVV, kFoo, nullptr, kFvv, kEo, kEv, kRnnnO, kRnnnv, kRnnOO, kRnnoo,
             kRnono, kRnvno, kRnvnv, kRnVOO, kRnooo, kRnvoo, kRnovo, nullptr, kRnvvv, kRVVOO, kRoooo, kRvooo, kRvvoo,
             kRvovo, nullptr, kRvvvv, N, Nc, No, Nv, NO, NV, 0, 4);
  if (std::strcmp(word, "LCCD+MP2") == 0)
    r_E_LCCD_MP2(kFOO, kFVV, kEo, kEv, kRVVOO, kRoooo, conv[1], kRvvoo, kRvovo, kRvvvv, kTVVOO, kZVVOO, kGVVOO, kTvvoo,
                 kZvvoo, kGvvoo, kQoooo, kQvvoo, kQoo, kQvv, eref, E, NO, NV, No, Nv, kIterations);
  if (std::strcmp(word, "LCCD+MP2") == 0) {
    r_D_LCCD_MP2(kFOO, kFVV, kRVVOO, kRoooo, kRvvoo, kRvovo, kRvvvv, kTVVOO, kZVVOO, kTvvoo, kZvvoo, kAvvoo, kQoooo,
                 kQvvoo, kQoo, kQvv, NO, NV, No, Nv);
    const SdIntermediates inter{kRnnnO, kRnnnv, kRnnoo, kRnono,  kRnvno, kRnvnv,
                                kRnooo, kRnvoo, kRnovo, nullptr, kRnvvv};
    const SdDensityBlocks blocks{kRoooo, nullptr, kRvvoo, kRvovo, nullptr, kRvvvv};
    rsd2_Pnnno(V, F, kCnoLoc, kWno, kFnO, kFnV, inter, kRnnOO, kRnVOO, D, kFOO, kFVV, inter, kRnnOO, kRnVOO, kRVVOO,
               blocks, N, Nc, No, Nv, NO, NV, 0, 4);
    if (checks != 0) {
      print_record("Y:", kWno, N, N);
      print_record("D:", D, N, 0);
    }
    localC1no(Sxyz, C, kCnoLoc, S, kWno, kWno, weights, Nc, NO, N, 0);
    localC1no(Sxyz, C, kCnoLoc, S, kWno, kWno, weights, Nc + NO, NV, N, 1);
    if (checks != 0) {
      print_record("Y0:", kWno, N, N);
      print_record("Wx:", weights, N, 0, 3);
    }
    r_D1nn_HF(D, W, kWno, C, e, kWvo, conv[0], kXvo, V, kD0nn, kD1nn, kF1nn, N, Nc + NO, kResponseIterations);
    if (gradient != 0)
      rsd_Pnnnn(V, kCnoLoc, kD0nn, kD1nn, kRnnnO, kRnnnv, nullptr, nullptr, nullptr, nullptr, N, Nc, NO, Nv, 4, 0, 0);
    // Last: the checks overwrite the integral records and, relocalising, the orbitals.
    if (checks != 0) {
      const LocalTwoSpaceRecords r{V,      F,      S,      Sxyz,   C,      kCnoLoc, kCooLoc, kCvvLoc, kFnO,
                                   kFnV,   kFOO,   kFVV,   kFoo,   kFvv,   kEo,     kEv,     kRnnnO,  kRnnnv,
                                   kRnnOO, kRnnoo, kRnono, kRnvno, kRnvnv, kRnVOO,  kRnooo,  kRnvoo,  kRnovo,
                                   kRnvvv, kRVVOO, kRoooo, kRvooo, kRvvoo, kRvovo,  kRvvvv,  kTVVOO,  kZVVOO,
                                   kGVVOO, kTvvoo, kZvvoo, kGvvoo, kQoooo, kQvvoo,  kQoo,    kQvv,    eref,
                                   N,      Nc,     NO,     NV,     No,     Nv,      M};
      rsdl2_test_Y(r);
      rsdl2_test_D(r);
      rsdl2_test_Y0(r);
      rsdl2_test_Wx(r);
    }
  }
  for (int k = static_cast<int>(std::size(shapes)) - 1; k >= 0; --k) disk_free(shapes[k].name);
}

}  // namespace qv
