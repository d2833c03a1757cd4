// rsdl_Energy: the correlated occupied and the virtual orbitals localised
// apart by the centroid criterion (the core columns stay canonical), the
// transformation into them (whose Fock blocks are no longer diagonal), the
// domains from E_ai = (ai|ai)^2 / (e_a - e_i) and their pair unions, and
// the local MP2 inside them, or CCD over the whole space of the localised
// orbitals; then the relaxed density of either (the Lagrangian of the
// localised orbitals through the localisation response, then the orbital
// response) and, for a gradient, the AO two-particle density over the
// integrals. Records created in one block and freed in exact reverse order
// (the store frees only its newest record).
//
// Tests: the decks tests/decks/correlation/lmp2_* (domains over every
// orbital give the canonical MP2 energy and gradient, 1 and 3 processes),
// tests/decks/scf/lmp2_lccd_mp2_dipole_differences.py (the relaxed dipole
// against field differences of the energy) and
// tests/decks/scf/local_words_gradient_differences.py (the gradient against
// differences of the energy, 1 and 3 processes).
#include "correlation/sd/drivers/local_driver.hpp"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "correlation/sd/ao/density_back_transform.hpp"
#include "correlation/sd/densities/cc_densities.hpp"
#include "correlation/sd/drivers/local_response.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/local/boys_response.hpp"
#include "correlation/sd/methods/local_ccd.hpp"
#include "correlation/sd/methods/local_mp2.hpp"
#include "correlation/sd/records/amplitude_records.hpp"
#include "correlation/sd/records/density_records.hpp"
#include "correlation/sd/records/slice_record.hpp"
#include "correlation/sd/records/transform_records.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/transform/restricted_transform.hpp"
#include "runtime/arena.hpp"
#include "runtime/process.hpp"
#include "runtime/record_store.hpp"
#include "scf/kernels/centroid_localisation.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr const char* kLocCno = "loc_Cno";  // N x N: core, localised occupied, localised virtual columns
constexpr const char* kKvo = "ci.Kvo";      // orbital domains (32-bit, master)
constexpr const char* kKvoo = "ci.Kvoo";    // pair domains (32-bit, master)
constexpr int kCcdIterations = 64;          // each of the amplitude and the multiplier loops

constexpr const char* kLocWxyz = "loc_Wxyz";  // the localisation weights when the caller keeps none

struct Shape {
  const char* name;
  int rows, cols, m, Ns, K = 1;
};

bool is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

void rsdl_orbitals(const char* out, const char* Uo, const char* Uv, const char* C, const char* Sxyz, int Nc, int No,
                   int Nv, int N) {
  if (master) {
    double* c = arena_alloc<double>(int64_t{N} * N);
    disk_read(C, 0, c, 8 * int64_t{N} * N);
    disk_write(out, 0, c, 8 * int64_t{N} * N);
    arena_free(c);
  }
  localCno(out, Uo, C, Sxyz, Nc, No, N);
  localCno(out, Uv, C, Sxyz, Nc + No, Nv, N);
}

void rsdl_Energy(const char* V, const char* S, const char* Sxyz, const char* F, const char* D, const char* W,
                 double ecut, const char* Wxyz, const char* C, const char* e,
                 const double* eref, double* E, const char* word, int /*natoms*/, int Nc, int No, int Nv, int N,
                 int /*nstates*/, int /*state*/, int gradient, int maxit, const double* conv) {
  if (master) {
    std::printf("\n Nc=%2d No=%2d Nv=%3d N=%3d\n", Nc, No, Nv, N);
    std::fflush(stdout);
  }
  // LCCD adds the four-virtual blocks its ladder needs.
  const bool ccd = is(word, "LCCD");
  std::vector<Shape> shapes = {
      {kLocCno, N, N, 0, 0},    {kFnc, N, Nc, 0, 0},      {kFno, N, No, 0, 0},      {kFnv, N, Nv, 0, 0},
      {kFcc, Nc, Nc, 0, 0},     {kFoc, No, Nc, 0, 0},     {kFvc, Nv, Nc, 0, 0},     {kFoo, No, No, 0, 0},
      {kFvo, Nv, No, 0, 0},     {kFvv, Nv, Nv, 0, 0},     {kEc, 1, Nc, 0, 0},       {kEo, 1, No, 0, 0},
      {kEv, 1, Nv, 0, 0},       {kQvo, Nv, No, 0, 0},     {kRnnno, N, -1, N, No},   {kRnnoo, N, N, No, No},
      {kRnono, N, -1, No, No},  {kRnooo, N, No, No, No},  {kRnvoo, N, Nv, No, No},  {kRnovo, N, Nv, No, No},
      {kRoooo, No, No, No, No}, {kRvvoo, Nv, Nv, No, No}, {kRvovo, Nv, Nv, No, No},
      {kWno, N, N, 0, 0},       {kWvo, N, N, 0, 0, 3},    {kXvo, N, N, 0, 0, 2},    {kD0nn, N, N, 0, 0},
      {kD1nn, N, N, 0, 0},      {kF1nn, N, N, 0, 0},
  };
  const int np = N * (N + 1) / 2;
  if (Wxyz == nullptr) shapes.push_back({kLocWxyz, 3 * np, 1, 0, 0});
  const char* weights = Wxyz != nullptr ? Wxyz : kLocWxyz;
  if (ccd)
    shapes.insert(shapes.end(),
                  {{kRnnnv, N, -1, N, Nv}, {kRnvnv, N, -1, Nv, Nv}, {kRnvvv, N, Nv, Nv, Nv}, {kRvvvv, Nv, Nv, Nv, Nv}});
  shapes.insert(shapes.end(), {{kTvvoo, Nv, Nv, No, No}, {kZvvoo, Nv, Nv, No, No}});
  for (const Shape& s : shapes) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, s.K);
  const int64_t nkvo = No + int64_t{No} * Nv;
  if (master) {
    disk_alloc(kKvo, 4 * nkvo);
    disk_alloc(kKvoo, 4 * No * nkvo);
  }
  rsdl_orbitals(kLocCno, nullptr, nullptr, C, Sxyz, Nc, No, Nv, N);
  const auto four = [&](const char* name) { return ccd ? name : nullptr; };
  rsd_Rnnnn(V, F, kLocCno, kFnc, kFno, kFnv, kFcc, kFoc, kFvc, kFoo, kFvo, kFvv, kEc, kEo, kEv, kRnnno, four(kRnnnv),
            kRnnoo, kRnono, nullptr, four(kRnvnv), kRnooo, kRnvoo, kRnovo, nullptr, four(kRnvvv), kRoooo, nullptr,
            kRvvoo, kRvovo, nullptr, four(kRvvvv), N, Nc, No, Nv, 0, ccd ? 4 : 2, 1);
  rsd_Xaiai(kRvvoo, kQvo, No, Nv);
  rsd_Kvo(kQvo, kEo, kEv, kKvo, No, Nv, ecut);
  rsd_Kvoo(kKvoo, kKvo, No, Nv);
  const bool mp2 = is(word, "LMP2_N5");
  if (mp2) {
    r_E_LMP2(kFoo, kFvv, kEo, kEv, kRvvoo, kTvvoo, conv[1], kFoo, kFvv, kRvvoo, kKvoo, eref, E, No, Nv, maxit);
    // MP2 has no oooo or vovo density.
    const double zero[1] = {0.0};
    rsd_add_vvoo(kRvovo, nullptr, zero, 0, 0, 1, 0.0, No, Nv, 0);
    rsd_add_vvoo(kRoooo, nullptr, zero, 0, 0, 1, 0.0, No, No, 0);
  }
  // The CCD equations of the localised orbitals take every pair whole.
  if (ccd)
    r_E_LCCD(kFoo, kFvv, kEo, kEv, kRoooo, kRvvoo, conv[1], kRvovo, kRvvvv, kTvvoo, kZvvoo, kGvvoo, kQoooo, kQvvoo,
             kQoo, kQvv, eref, E, No, Nv, kCcdIterations);
  // Full one-particle blocks: the Fock blocks of localised orbitals are not diagonal.
  if (ccd)
    r_D_CCD(kFoo, kFvv, kRoooo, kRvvoo, kRvovo, kRvvvv, kTvvoo, kZvvoo, kAvvoo, kQoooo, kQvvoo, kQoo, kQvv, No, Nv, 1,
            0);
  // The Lagrangian of the localised orbitals, turned into that of the
  // canonical ones block by block, then the orbital response.
  if (mp2 || ccd) {
    const SdIntermediates inter{kRnnno, four(kRnnnv), kRnnoo, kRnono,  nullptr,     four(kRnvnv),
                                kRnooo, kRnvoo,       kRnovo, nullptr, four(kRnvvv)};
    const SdDensityBlocks blocks{kRoooo, nullptr, kRvvoo, kRvovo, nullptr, four(kRvvvv)};
    rsd_Pnnno(V, kLocCno, kWno, kFno, kFnv, inter, D, kFoo, kFvv, inter, blocks, N, Nc, No, Nv, 0, ccd ? 4 : 2);
    localC1no(Sxyz, C, kLocCno, S, kWno, kWno, weights, Nc, No, N, 0);
    localC1no(Sxyz, C, kLocCno, S, kWno, kWno, weights, Nc + No, Nv, N, 1);
    r_D1nn_HF(D, W, kWno, C, e, kWvo, conv[0], kXvo, V, kD0nn, kD1nn, kF1nn, N, Nc + No, maxit);
    if (gradient != 0)
      rsd_Pnnnn(V, kLocCno, kD0nn, kD1nn, kRnnno, four(kRnnnv), nullptr, nullptr, nullptr, nullptr, N, Nc, No, Nv,
                ccd ? 4 : 2, 0, 0);
  }
  if (master) {
    disk_free(kKvoo);
    disk_free(kKvo);
  }
  for (auto s = shapes.rbegin(); s != shapes.rend(); ++s) disk_free(s->name);
}

}  // namespace qv
