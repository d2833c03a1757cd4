// The two-space transformations: the steps of rsd_Rnnnn, with the first
// quarter over the outer occupied range (rsd2_Rnnnn) or the whole virtual
// range carried through the exchange-type blocks (rsd2p_Rnnnn). An inner
// block derived from the outer first quarter reads only its first No slices:
// slice s has the same owner and local slot in every record, so nothing
// moves between processes beyond what rsd_Rnnnn exchanges.
//
// Tests: tests/correlation/sd/transform_test.cpp (water: outer and inner
// blocks against the direct transform; with equal ranges the blocks of
// rsd_Rnnnn).
#include "correlation/sd/transform/two_space_transform.hpp"

#include <cstdio>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/sd/records/vector_ops.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "correlation/sd/transform/transform_steps.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_steps;

// Clears the timers listed in kFirstSteps as well as the total, so time left in them by an earlier
// transformation is not counted again. It pairs with stop_total, which closes the interval opened
// here.
void start_total() {
  for (const char* t : kFirstSteps) timer(t, '0');
  timer(kTwoSpaceTotal, '0');
  timer(kTwoSpaceTotal, '-');
}

void stop_total() {
  timer(kTwoSpaceTotal, '+');
  timer(kTwoSpaceTotal, 'r');
}

}  // namespace

// After the first quarter each step reads a record written by an earlier one, so the steps cannot
// be reordered freely. RnnnO feeds RnnOO, Rnnoo, Rnono and Rnvno; these feed the third-quarter
// records, and those the final blocks. A block made under a flag needs its source made under the
// same flag, as Rnvvo and Rnvno both wait on triples.
void rsd2_Rnnnn(const char* integrals, const char* fock, const char* orbitals, const char* FnO, const char* FnV,
                const char* FOO, const char* FVV, const char* Foo, const char* Fvo, const char* Fvv, const char* eo,
                const char* ev, const char* RnnnO, const char* Rnnnv, const char* RnnOO, const char* Rnnoo,
                const char* Rnono, const char* Rnvno, const char* Rnvnv, const char* RnVOO, const char* Rnooo,
                const char* Rnvoo, const char* Rnovo, const char* Rnvvo, const char* Rnvvv, const char* RVVOO,
                const char* Roooo, const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo,
                const char* Rvvvv, unsigned N, unsigned Nc, unsigned No, unsigned Nv, unsigned NO, unsigned NV,
                int singles, int level) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc), o = static_cast<int>(No), v = static_cast<int>(Nv);
  // Inner and outer virtuals start at the same column, past the outer occupied range. With Nc=1,
  // No=3 and NO=5 the inner occupied orbitals are columns 1 to 3 (from zero) and both virtual
  // ranges begin at 6; starting at Nc+No=4 would take outer occupied orbitals 4 and 5 for
  // virtuals.
  const int O = static_cast<int>(NO), V = static_cast<int>(NV), vfirst = c + O;
  // The flags are independent. Level 4 with singles zero makes the chain Rnnnv, Rnvnv, Rnvvv,
  // Rvvvv but not Rnvno, Rnvvo or Rvvvo; level 3 with singles does the reverse. The test for four
  // is an equality, so a level above 4 does not set it.
  const bool triples = singles != 0 && level > 2, four = level == 4;
  constexpr int kEvery = 2;  // every step reported
  if (master) {
    std::printf("\n Integral Transformation:\n N=%3d, Nc=%2d, No=%2d, Nv=%3d, NO=%2d, NV=%3d\n", n, c, o, v, O, V);
    std::fflush(stdout);
  }
  start_total();

  // The Fock matrix is transformed one index at a time: FnO and FnV must be written first, since
  // every MO block below contracts their remaining AO index.
  rsd_FnmCmi(FnO, fock, orbitals, n, c, O);
  rsd_FnmCmi(FnV, fock, orbitals, n, vfirst, V);
  rsd_FmjCmi(FOO, FnO, orbitals, n, c, O, O);
  rsd_FmjCmi(Foo, FnO, orbitals, n, c, o, o);  // the first No columns of FnO
  // The orbital energies are read off the outer blocks, so eo and ev hold NO and NV values, and an
  // inner orbital keeps its index in them.
  rsd_Fii(eo, FOO, O);
  if (singles != 0) rsd_FmjCmi(Fvo, FnO, orbitals, n, vfirst, v, o);
  rsd_FmjCmi(FVV, FnV, orbitals, n, vfirst, V, V);
  rsd_FmjCmi(Fvv, FnV, orbitals, n, vfirst, v, v);
  rsd_Fii(ev, FVV, V);

  // One slice is made per outer occupied orbital, and the inner blocks reuse them. With NO=5 and
  // No=3, RnnOO needs slices 0 to 4 and Rnnoo only 0 to 2.
  timed_step(kNnNo, kEvery, [&] { RnnnoI(RnnnO, integrals, orbitals, n, c, O); });
  if (four) timed_step(kNnNv, kEvery, [&] { RnnnoI(Rnnnv, integrals, orbitals, n, vfirst, v); });
  timed_step(kNoNo, kEvery, [&] {
    rsd_RnmnjCmi(RnnOO, RnnnO, orbitals, n, c, O, O);
    rsd_RnmnjCmi(Rnnoo, RnnnO, orbitals, n, c, o, o);
  });
  timed_step(kNnOo, kEvery, [&] { rsd_RnnmjCmi(Rnono, RnnnO, orbitals, n, c, o, o); });
  if (triples) timed_step(kNnVo, kEvery, [&] { rsd_RnnmjCmi(Rnvno, RnnnO, orbitals, n, vfirst, v, o); });
  if (four) timed_step(kNnVv, kEvery, [&] { rsd_RnnmjCmi(Rnvnv, Rnnnv, orbitals, n, vfirst, v, v); });
  timed_step(kNoOo, kEvery, [&] { rsd_RnjmkCmi(Rnooo, Rnnoo, orbitals, n, c, o, o, o); });
  timed_step(kNoVo, kEvery, [&] {
    // The outer block must start from RnnOO, because Rnnoo lacks the occupied orbitals beyond No;
    // the inner Rnvoo needs only Rnnoo.
    rsd_RnjmkCmi(RnVOO, RnnOO, orbitals, n, vfirst, V, O, O);
    rsd_RnjmkCmi(Rnvoo, Rnnoo, orbitals, n, vfirst, v, o, o);
  });
  timed_step(kNvOo, kEvery, [&] { rsd_RnmjkCmi(Rnovo, Rnono, orbitals, n, vfirst, v, o, o); });
  if (triples) timed_step(kNvVo, kEvery, [&] { rsd_RnmikCmj(Rnvvo, Rnvno, orbitals, n, vfirst, v, v, o); });
  if (four) timed_step(kNvVv, kEvery, [&] { rsd_RnmikCmj(Rnvvv, Rnvnv, orbitals, n, vfirst, v, v, v); });
  timed_step(kOoOo, kEvery, [&] { rsd_RmjklCmi(Roooo, Rnooo, orbitals, n, c, o, o, o, o); });
  if (singles != 0) timed_step(kVoOo, kEvery, [&] { rsd_RmjklCmi(Rvooo, Rnooo, orbitals, n, vfirst, v, o, o, o); });
  timed_step(kVoVo, kEvery, [&] {
    rsd_RmjklCmi(RVVOO, RnVOO, orbitals, n, vfirst, V, V, O, O);
    rsd_RmjklCmi(Rvvoo, Rnvoo, orbitals, n, vfirst, v, v, o, o);
  });
  // Here both virtuals belong to one electron, (ab|ij), so the source is Rnovo, which descends
  // from Rnono and not from the exchange-type Rnnoo.
  timed_step(kVvOo, kEvery, [&] { rsd_RmjklCmi(Rvovo, Rnovo, orbitals, n, vfirst, v, v, o, o); });
  if (triples) timed_step(kVvVo, kEvery, [&] { rsd_RmjklCmi(Rvvvo, Rnvvo, orbitals, n, vfirst, v, v, v, o); });
  if (four) timed_step(kVvVv, kEvery, [&] { rsd_RmjklCmi(Rvvvv, Rnvvv, orbitals, n, vfirst, v, v, v, v); });

  stop_total();
}

// There is one occupied space, and no flags: each block is made on every call, so no name may be
// null. The wide range Nu appears only in the Fock blocks, Rnuoo and Ruuoo; all other virtual
// indices run over the first Nv.
void rsd2p_Rnnnn(const char* integrals, const char* fock, const char* orbitals, const char* Fno, const char* Fnu,
                 const char* Foo, const char* Fuu, const char* eo, const char* eu, const char* Rnnno, const char* Rnnnv,
                 const char* Rnnoo, const char* Rnono, const char* Rnvno, const char* Rnvnv, const char* Rnooo,
                 const char* Rnuoo, const char* Rnovo, const char* Rnvvo, const char* Rnvvv, const char* Roooo,
                 const char* Rvooo, const char* Rvvoo, const char* Ruuoo, const char* Rvovo, const char* Rvvvo,
                 const char* Rvvvv, unsigned N, unsigned Nc, unsigned No, unsigned Nv, unsigned Nu) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc), o = static_cast<int>(No), v = static_cast<int>(Nv);
  // With a single occupied range the u and v ranges both start directly after it, so a v orbital
  // has the same index in either.
  const int u = static_cast<int>(Nu), vfirst = c + o;
  constexpr int kEvery = 2;
  if (master) {
    // The last two numbers are the v range and the virtuals beyond it: Nv=12 and Nu=20 print as
    // 12, 8.
    std::printf("\n integral transformation: N=%3d, Nc=%2d, No=%2d, Nv=%3d,%3d\n", n, c, o, v, u - v);
    std::fflush(stdout);
  }
  start_total();

  rsd_FnmCmi(Fno, fock, orbitals, n, c, o);
  rsd_FnmCmi(Fnu, fock, orbitals, n, vfirst, u);
  rsd_FmjCmi(Foo, Fno, orbitals, n, c, o, o);
  rsd_Fii(eo, Foo, o);
  rsd_FmjCmi(Fuu, Fnu, orbitals, n, vfirst, u, u);
  rsd_Fii(eu, Fuu, u);

  timed_step(kNnNo, kEvery, [&] { RnnnoI(Rnnno, integrals, orbitals, n, c, o); });
  // Only v slices are needed although u virtuals exist: the first quarter of Ruuoo is over an
  // occupied orbital, and its two virtuals enter in the third and fourth quarters.
  timed_step(kNnNv, kEvery, [&] { RnnnoI(Rnnnv, integrals, orbitals, n, vfirst, v); });
  timed_step(kNoNo, kEvery, [&] { rsd_RnmnjCmi(Rnnoo, Rnnno, orbitals, n, c, o, o); });
  timed_step(kNnOo, kEvery, [&] { rsd_RnnmjCmi(Rnono, Rnnno, orbitals, n, c, o, o); });
  timed_step(kNnVo, kEvery, [&] { rsd_RnnmjCmi(Rnvno, Rnnno, orbitals, n, vfirst, v, o); });
  timed_step(kNnVv, kEvery, [&] { rsd_RnnmjCmi(Rnvnv, Rnnnv, orbitals, n, vfirst, v, v); });
  timed_step(kNoOo, kEvery, [&] { rsd_RnjmkCmi(Rnooo, Rnnoo, orbitals, n, c, o, o, o); });
  timed_step(kNoVo, kEvery, [&] { rsd_RnjmkCmi(Rnuoo, Rnnoo, orbitals, n, vfirst, u, o, o); });
  timed_step(kNvOo, kEvery, [&] { rsd_RnmjkCmi(Rnovo, Rnono, orbitals, n, vfirst, v, o, o); });
  timed_step(kNvVo, kEvery, [&] { rsd_RnmikCmj(Rnvvo, Rnvno, orbitals, n, vfirst, v, v, o); });
  timed_step(kNvVv, kEvery, [&] { rsd_RnmikCmj(Rnvvv, Rnvnv, orbitals, n, vfirst, v, v, v); });
  timed_step(kOoOo, kEvery, [&] { rsd_RmjklCmi(Roooo, Rnooo, orbitals, n, c, o, o, o, o); });
  timed_step(kVoOo, kEvery, [&] { rsd_RmjklCmi(Rvooo, Rnooo, orbitals, n, vfirst, v, o, o, o); });
  timed_step(kVoVo, kEvery, [&] {
    rsd_RmjklCmi(Ruuoo, Rnuoo, orbitals, n, vfirst, u, u, o, o);
    // Must follow the transform above, which writes Ruuoo. Rvvoo is cut out of it instead of being
    // transformed again, which is why no Rnvoo is made; with Nu=20 and Nv=12 it keeps the leading
    // 12 x 12 of each 20 x 20 virtual block.
    rsd_subset_vvoo(Ruuoo, Rvvoo, o, u, o, v, 1);
  });
  timed_step(kVvOo, kEvery, [&] { rsd_RmjklCmi(Rvovo, Rnovo, orbitals, n, vfirst, v, v, o, o); });
  timed_step(kVvVo, kEvery, [&] { rsd_RmjklCmi(Rvvvo, Rnvvo, orbitals, n, vfirst, v, v, v, o); });
  timed_step(kVvVv, kEvery, [&] { rsd_RmjklCmi(Rvvvv, Rnvvv, orbitals, n, vfirst, v, v, v, v); });

  stop_total();
}

}  // namespace qv
