// rsd2p_Energy: the virtual orbitals split by the second basis into an inner
// set v (its projection, Nv = N1 - Nc - No less the directions of nearly
// dependent functions the split drops) and the rest, each canonical on
// its own (projCnv); the integrals over v and over all virtuals u
// (rsd2p_Rnnnn); CCD&MP2 (r_E_CCD_MP2); then its relaxed density. Records
// created in one block and freed in exact reverse order (the store frees
// only its newest record).
//
// The density takes the equations in the form of LCCD+MP2 with every
// occupied orbital inner (the same equations; their energy repeats the
// first), which carries the multipliers and the two-space densities.
//
// Tests: the decks tests/decks/correlation/ccdmp2_* (the second basis equal
// to the first gives CCD; the first-order energy is MP2 for any split) and
// tests/decks/correlation/ccdmp2_dipole_differences.py (the relaxed dipole against
// field differences of the energy, 1 and 3 processes),
// tests/decks/correlation/ccdmp2_gradient_differences.py (the gradient against
// differences of the energy, 1 and 3 processes; with the second basis the
// first it is the CCD gradient).
#include "correlation/sd/drivers/two_space_driver.hpp"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/drivers/local_response.hpp"
#include "correlation/sd/drivers/local_two_space_density.hpp"
#include "correlation/sd/drivers/records.hpp"
#include "correlation/sd/drivers/two_space_response.hpp"
#include "correlation/sd/local/projected_spaces.hpp"
#include "correlation/sd/methods/local_ccd.hpp"
#include "correlation/sd/methods/two_space_ccd.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/transform/two_space_transform.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"

namespace qv {

namespace {

using namespace sd_rec;
using namespace sd_rec::two_space;

constexpr const char* kCno = "ci.Cno";      // N x N: occupied, inner, outer virtual columns
constexpr const char* kTuuoo = "ci.Tuuoo";  // amplitudes over all virtuals
constexpr const char* kZuuoo = "ci.Zuuoo";

constexpr int kDensityIterations = 64;  // the amplitude, multiplier and response loops of the density

struct Shape {
  const char* name;
  int rows, cols, m, Ns, K = 1;
};

// The relaxed density: the equations again in the form with multipliers
// (every occupied orbital inner, the split orbitals of Cno), their
// densities back-transformed, the Lagrangian through the split's response
// and the orbital response into D and W; for a gradient the weights of the
// overlaps with the second basis and the AO two-particle density over the
// integrals.
void relaxed_density(const char* ints, const char* fock, const char* Cno, const char* cmo, const char* overlap,
                     const char* sfp, const char* spp, const char* wfp, const char* wpp, const char* dens,
                     const char* wdens, const char* orben, const double* eref, double* E, int Nc, int No, int Nv,
                     int Nu, int N, int N1, int gradient, const double* conv) {
  const Shape shapes[] = {
      {kFnO, N, No, 0, 0},      {kFnV, N, Nu, 0, 0},      {kFOO, No, No, 0, 0},     {kFVV, Nu, Nu, 0, 0},
      {kFoo, No, No, 0, 0},     {kFvv, Nv, Nv, 0, 0},     {kEo, 1, No, 0, 0},       {kEv, 1, Nu, 0, 0},
      {kRnnnO, N, -1, N, No},   {kRnnOO, N, N, No, No},   {kRnnoo, N, N, No, No},   {kRnono, N, -1, No, No},
      {kRnvno, N, -1, Nv, No},  {kRnooo, N, No, No, No},  {kRnVOO, N, Nu, No, No},  {kRnvoo, N, Nv, No, No},
      {kRnovo, N, Nv, No, No},  {kRoooo, No, No, No, No}, {kRvooo, Nv, No, No, No}, {kRVVOO, Nu, Nu, No, No},
      {kRvvoo, Nv, Nv, No, No}, {kRvovo, Nv, Nv, No, No}, {kRnnnv, N, -1, N, Nv},   {kRnvnv, N, -1, Nv, Nv},
      {kRnvvv, N, Nv, Nv, Nv},  {kRvvvv, Nv, Nv, Nv, Nv}, {kTVVOO, Nu, Nu, No, No}, {kZVVOO, Nu, Nu, No, No},
      {kTvvoo, Nv, Nv, No, No}, {kZvvoo, Nv, Nv, No, No}, {kWno, N, N, 0, 0},       {kWvo, N, N, 0, 0, 3},
      {kXvo, N, N, 0, 0, 2},    {kD0nn, N, N, 0, 0},      {kD1nn, N, N, 0, 0},      {kF1nn, N, N, 0, 0},
  };
  for (const Shape& s : shapes) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, s.K);
  rsd2_Rnnnn(ints, fock, Cno, kFnO, kFnV, kFOO, kFVV, kFoo, nullptr, kFvv, kEo, kEv, kRnnnO, kRnnnv, kRnnOO, kRnnoo,
             kRnono, kRnvno, kRnvnv, kRnVOO, kRnooo, kRnvoo, kRnovo, nullptr, kRnvvv, kRVVOO, kRoooo, kRvooo, kRvvoo,
             kRvovo, nullptr, kRvvvv, N, Nc, No, Nv, No, Nu, 0, 4);
  r_E_LCCD_MP2(kFOO, kFVV, kEo, kEv, kRVVOO, kRoooo, conv[1], kRvvoo, kRvovo, kRvvvv, kTVVOO, kZVVOO, kGVVOO, kTvvoo,
               kZvvoo, kGvvoo, kQoooo, kQvvoo, kQoo, kQvv, eref, E, No, Nu, No, Nv, kDensityIterations);
  r_D_LCCD_MP2(kFOO, kFVV, kRVVOO, kRoooo, kRvvoo, kRvovo, kRvvvv, kTVVOO, kZVVOO, kTvvoo, kZvvoo, kAvvoo, kQoooo,
               kQvvoo, kQoo, kQvv, No, Nu, No, Nv);
  const SdIntermediates inter{kRnnnO, kRnnnv, kRnnoo, kRnono, kRnvno, kRnvnv, kRnooo, kRnvoo, kRnovo, nullptr, kRnvvv};
  const SdDensityBlocks blocks{kRoooo, nullptr, kRvvoo, kRvovo, nullptr, kRvvvv};
  rsd2_Pnnno(ints, fock, Cno, kWno, kFnO, kFnV, inter, kRnnOO, kRnVOO, dens, kFOO, kFVV, inter, kRnnOO, kRnVOO, kRVVOO,
             blocks, N, Nc, No, Nv, No, Nu, 0, 4);
  projC1nv(kWno, kWno, cmo, Cno, overlap, sfp, spp, gradient != 0 ? wfp : nullptr, wpp, Nc + No, Nv, N, N1);
  r_D1nn_HF(dens, wdens, kWno, cmo, orben, kWvo, conv[0], kXvo, ints, kD0nn, kD1nn, kF1nn, N, Nc + No,
            kDensityIterations);
  if (gradient != 0)
    rsd_Pnnnn(ints, Cno, kD0nn, kD1nn, kRnnnO, kRnnnv, nullptr, nullptr, nullptr, nullptr, N, Nc, No, Nv, 4, 0, 0);
  for (int k = static_cast<int>(std::size(shapes)) - 1; k >= 0; --k) disk_free(shapes[k].name);
}

}  // namespace

void rsd2p_Energy(const char* ints, const char* /*hcore*/, const char* overlap, const char* sfp, const char* spp,
                  const char* fock, const char* dens, const char* wdens, const char* wfp, const char* wpp,
                  const char* cmo, const char* orben, const double* /*enuc*/, double* eref, double* E, const char* word,
                  int Nc, int No, int N, int N1, int /*nstates*/, int /*state*/, int gradient, int niter, int ndiis,
                  const double* conv) {
  // The split first: nearly dependent functions of the second basis it drops
  // take inner directions with them, and the blocks are sized by what is left.
  rsd_alloc(kCno, N, N, 0, 0, 1);
  const int Nv = projCnv(kCno, cmo, fock, sfp, spp, Nc + No, N, N1), Nu = N - Nc - No;
  if (Nv < 1)
    stop_together(
        " theory CCD&MP2: the second basis spans no virtual orbital once its nearly dependent functions are dropped\n");
  if (master) {
    std::printf(" Nc=%d No=%d Nv=%d+%d N=%d,%d\n", Nc, No, Nv, Nu - Nv, N, N1);
    std::fflush(stdout);
  }
  const Shape shapes[] = {
      {kFno, N, No, 0, 0},      {kFnu, N, Nu, 0, 0},      {kFoo, No, No, 0, 0},     {kFuu, Nu, Nu, 0, 0},
      {kEo, 1, No, 0, 0},       {kEu, 1, Nu, 0, 0},       {kRnnno, N, -1, N, No},   {kRnnoo, N, N, No, No},
      {kRnono, N, -1, No, No},  {kRnvno, N, -1, Nv, No},  {kRnooo, N, No, No, No},  {kRnuoo, N, Nu, No, No},
      {kRnovo, N, Nv, No, No},  {kRnvvo, N, Nv, Nv, No},  {kRoooo, No, No, No, No}, {kRvooo, Nv, No, No, No},
      {kRvvoo, Nv, Nv, No, No}, {kRuuoo, Nu, Nu, No, No}, {kRvovo, Nv, Nv, No, No}, {kRvvvo, Nv, Nv, Nv, No},
      {kRnnnv, N, -1, N, Nv},   {kRnvnv, N, -1, Nv, Nv},  {kRnvvv, N, Nv, Nv, Nv},  {kRvvvv, Nv, Nv, Nv, Nv},
      {kTvvoo, Nv, Nv, No, No}, {kZvvoo, Nv, Nv, No, No}, {kTuuoo, Nu, Nu, No, No}, {kZuuoo, Nu, Nu, No, No},
  };
  for (const Shape& s : shapes) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, 1);
  rsd2p_Rnnnn(ints, fock, kCno, kFno, kFnu, kFoo, kFuu, kEo, kEu, kRnnno, kRnnnv, kRnnoo, kRnono, kRnvno, kRnvnv,
              kRnooo, kRnuoo, kRnovo, kRnvvo, kRnvvv, kRoooo, kRvooo, kRvvoo, kRuuoo, kRvovo, kRvvvo, kRvvvv, N, Nc, No,
              Nv, Nu);
  const bool ccd = std::strcmp(word, "CCD&MP2") == 0;
  if (ccd)
    r_E_CCD_MP2(kFoo, kFuu, kEo, kEu, kRuuoo, kRoooo, conv[1], kRvvoo, kRvovo, kRvvvv, kTuuoo, kTvvoo, eref, E, No, Nv,
                Nu, niter, ndiis);
  // The split orbitals "ci.Cno" stay for the density.
  for (int k = static_cast<int>(std::size(shapes)) - 1; k >= 0; --k) disk_free(shapes[k].name);
  if (ccd) {
    double again[2] = {0.0, 0.0};
    relaxed_density(ints, fock, kCno, cmo, overlap, sfp, spp, wfp, wpp, dens, wdens, orben, eref, again, Nc, No, Nv, Nu,
                    N, N1, gradient, conv);
  }
  disk_free(kCno);
}

}  // namespace qv
