// rsd2p_Energy: the virtual orbitals split by the second basis into an inner
// set v (its projection, Nv = N1 - Nc - No) and the rest, each canonical on
// its own (projCnv); the integrals over v and over all virtuals u
// (rsd2p_Rnnnn); CCD&MP2 (r_E_CCD_MP2). Records created in one block and
// freed in exact reverse order (the store frees only its newest record).
//
// Tests: the decks tests/decks/correlation/ccdmp2_* (the second basis equal
// to the first gives CCD; the first-order energy is MP2 for any split).
#include "correlation/sd/drivers/two_space_driver.hpp"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/local/projected_spaces.hpp"
#include "correlation/sd/methods/two_space_ccd.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/transform/two_space_transform.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr const char* kCno = "ci.Cno";      // N x N: occupied, inner, outer virtual columns
constexpr const char* kTuuoo = "ci.Tuuoo";  // amplitudes over all virtuals
constexpr const char* kZuuoo = "ci.Zuuoo";

struct Shape {
  const char* name;
  int rows, cols, m, Ns;
};

}  // namespace

void rsd2p_Energy(const char* ints, const char* /*hcore*/, const char* /*overlap*/, const char* sfp, const char* spp,
                  const char* fock, const char* /*dens*/, const char* /*wdens*/, const char* /*wfp*/,
                  const char* /*wpp*/, const char* cmo, const char* /*orben*/, const double* /*enuc*/, double* eref,
                  double* E, const char* word, int Nc, int No, int N, int N1, int /*nstates*/, int /*state*/,
                  int /*gradient*/, int niter, int ndiis, const double* conv) {
  const int Nv = N1 - Nc - No, Nu = N - Nc - No;
  if (master) {
    std::printf(" Nc=%d No=%d Nv=%d+%d N=%d,%d\n", Nc, No, Nv, N - N1, N, N1);
    std::fflush(stdout);
  }
  const Shape shapes[] = {
      {kCno, N, N, 0, 0},       {kFno, N, No, 0, 0},      {kFnu, N, Nu, 0, 0},      {kFoo, No, No, 0, 0},
      {kFuu, Nu, Nu, 0, 0},     {kEo, 1, No, 0, 0},       {kEu, 1, Nu, 0, 0},       {kRnnno, N, -1, N, No},
      {kRnnoo, N, N, No, No},   {kRnono, N, -1, No, No},  {kRnvno, N, -1, Nv, No},  {kRnooo, N, No, No, No},
      {kRnuoo, N, Nu, No, No},  {kRnovo, N, Nv, No, No},  {kRnvvo, N, Nv, Nv, No},  {kRoooo, No, No, No, No},
      {kRvooo, Nv, No, No, No}, {kRvvoo, Nv, Nv, No, No}, {kRuuoo, Nu, Nu, No, No}, {kRvovo, Nv, Nv, No, No},
      {kRvvvo, Nv, Nv, Nv, No}, {kRnnnv, N, -1, N, Nv},   {kRnvnv, N, -1, Nv, Nv},  {kRnvvv, N, Nv, Nv, Nv},
      {kRvvvv, Nv, Nv, Nv, Nv}, {kTvvoo, Nv, Nv, No, No}, {kZvvoo, Nv, Nv, No, No}, {kTuuoo, Nu, Nu, No, No},
      {kZuuoo, Nu, Nu, No, No},
  };
  for (const Shape& s : shapes) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, 1);
  projCnv(kCno, cmo, fock, sfp, spp, Nc + No, N, N1);
  rsd2p_Rnnnn(ints, fock, kCno, kFno, kFnu, kFoo, kFuu, kEo, kEu, kRnnno, kRnnnv, kRnnoo, kRnono, kRnvno, kRnvnv,
              kRnooo, kRnuoo, kRnovo, kRnvvo, kRnvvv, kRoooo, kRvooo, kRvvoo, kRuuoo, kRvovo, kRvvvo, kRvvvv, N, Nc, No,
              Nv, Nu);
  if (std::strcmp(word, "CCD&MP2") == 0)
    r_E_CCD_MP2(kFoo, kFuu, kEo, kEu, kRuuoo, kRoooo, conv[1], kRvvoo, kRvovo, kRvvvv, kTuuoo, kTvvoo, eref, E, No, Nv,
                Nu, niter, ndiis);
  for (int k = static_cast<int>(std::size(shapes)) - 1; k >= 0; --k) disk_free(shapes[k].name);
}

}  // namespace qv
