// The zeroth-order orbitals of the series: the occupied block rotated to
// diagonalise F + Vxc[D_occ], the virtual block to diagonalise F; the
// integrals and Fock blocks transformed into them (Foo then not diagonal),
// eo and ev replaced by the zeroth-order energies, then the series.
//
// Tests: the deck script tests/decks/pt4_checks.py.
#include "correlation/sd/drivers/perturbation_series_driver.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/methods/fourth_order_series.hpp"
#include "correlation/sd/records/records.hpp"
#include "correlation/sd/transform/restricted_transform.hpp"
#include "scf/kernels/fock_diagonalisation.hpp"
#include "scf/kernels/record_arithmetic.hpp"
#include "scf/kernels/step_kernels.hpp"
#include "scf/ri/grid_xc_matrices.hpp"

namespace qv {

namespace {

using namespace sd_rec;

constexpr char kDnno[] = "ci.Dnno";  // density of the occupied orbitals, packed, master
constexpr char kFnno[] = "ci.Fnno";  // F + Vxc, packed, master

struct Shape {
  const char* name;
  int rows, cols, m, Ns;
};

}  // namespace

int rpt_word_built(const char* word) { return std::strcmp(word, "PT4SDTQ") == 0 ? 1 : 0; }

void rpt_Energy(const char* molecule, const char* basis, const char* functional, const char* grid,
                const char* gridw, const char* ints, const char* fock, const char* cmo, const char* orben,
                const double* eref, double* E, const char* word, unsigned Nc, unsigned No, unsigned Nv, unsigned N,
                int v4) {
  if (rpt_word_built(word) == 0) return;
  const int n = static_cast<int>(N), nc = static_cast<int>(Nc), no = static_cast<int>(No), nv = static_cast<int>(Nv);
  const int aoladder = v4 == 0 ? 1 : 0, maxvirt = v4 != 0 ? 4 : 3;
  const int64_t packed = static_cast<int64_t>(n) * (n + 1) / 2;
  if (master) {
    disk_alloc(kDnno, 8 * packed);
    disk_alloc(kFnno, 8 * packed);
  }
  std::vector<Shape> r = {{kFnc, n, nc, 0, 0},   {kFno, n, no, 0, 0},   {kFnv, n, nv, 0, 0},
                          {kFcc, nc, nc, 0, 0},  {kFoc, no, nc, 0, 0},  {kFvc, nv, nc, 0, 0},
                          {kFoo, no, no, 0, 0},  {kFvo, nv, no, 0, 0},  {kFvv, nv, nv, 0, 0},
                          {kEc, 1, nc, 0, 0},    {kEo, 1, no, 0, 0},    {kEv, 1, nv, 0, 0},
                          {kDo, 1, no, 0, 0},    {kDv, 1, nv, 0, 0},    {kRnnno, n, -1, n, no},
                          {kRnnoo, n, n, no, no}, {kRnono, n, -1, no, no}, {kRnvno, n, -1, nv, no},
                          {kRnooo, n, no, no, no}, {kRnvoo, n, nv, no, no}, {kRnovo, n, nv, no, no},
                          {kRnvvo, n, nv, nv, no}, {kRoooo, no, no, no, no}, {kRvooo, nv, no, no, no},
                          {kRvvoo, nv, nv, no, no}, {kRvovo, nv, nv, no, no}, {kRvvvo, nv, nv, nv, no}};
  if (maxvirt == 4)
    for (const Shape& s : std::vector<Shape>{
             {kRnnnv, n, -1, n, nv}, {kRnvnv, n, -1, nv, nv}, {kRnvvv, n, nv, nv, nv}, {kRvvvv, nv, nv, nv, nv}})
      r.push_back(s);
  if (aoladder != 0)
    for (const char* x : {kTnnoo, kGnnoo, kZnnoo, kYnnoo}) r.push_back({x, n, n, no, no});
  r.push_back({kTvo, nv, no, 0, 0});
  r.push_back({kTvvoo, nv, nv, no, no});
  r.push_back({kZvvoo, nv, nv, no, no});
  for (const Shape& s : r) rsd_alloc(s.name, s.rows, s.cols, s.m, s.Ns, 1);

  // F0 of the occupied orbitals: F + Vxc of their density (no factor 2).
  scfDnn(kDnno, nullptr, cmo, n, nc + no);
  df_F0nn(molecule, basis, functional, grid, gridw, kDnno, kDnno, kFnno, kFnno, 1, 1);
  if (master) add_Xn(kFnno, fock, kFnno, 0, 0, 0, 1.0, 1.0, packed);
  diagFoo(kFnno, cmo, nullptr, orben, n, nc, no);
  diagFoo(fock, cmo, nullptr, orben, n, nc + no, nv);

  const bool four = aoladder == 0;
  rsd_Rnnnn(ints, fock, cmo, kFnc, kFno, kFnv, kFcc, kFoc, kFvc, kFoo, kFvo, kFvv, kEc, kEo, kEv, kRnnno,
            four ? kRnnnv : nullptr, kRnnoo, kRnono, kRnvno, four ? kRnvnv : nullptr, kRnooo, kRnvoo, kRnovo, kRnvvo,
            four ? kRnvvv : nullptr, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, four ? kRvvvv : nullptr, N, Nc, No, Nv, 1,
            maxvirt, 1);
  if (master) {
    disk_copy(kEo, orben, 0, 8 * static_cast<int64_t>(nc), 8 * static_cast<int64_t>(no));
    disk_copy(kEv, orben, 0, 8 * static_cast<int64_t>(nc + no), 8 * static_cast<int64_t>(nv));
  }
  const char* R4 = four ? kRvvvv : nullptr;
  r_E_PT4SDTQ(kEo, kEv, kFoo, kFvv, kRoooo, kRvooo, kRvvoo, kRvovo, kRvvvo, R4, kDo, kDv, kFoo, kFvv, kRoooo,
              kRvooo, kRvvoo, kRvovo, kRvvvo, R4, kTvo, kTvvoo, kZvvoo, kQoooo, kQvvoo, kQoo, kQvv, kTnnoo, kZnnoo,
              kGnnoo, kYnnoo, ints, cmo, eref, E, n, nc, no, nv, aoladder);
  for (auto s = r.rbegin(); s != r.rend(); ++s) disk_free(s->name);
  if (master) {
    disk_free(kFnno);
    disk_free(kDnno);
  }
}

}  // namespace qv
