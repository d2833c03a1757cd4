// The unrestricted transformation: each spin from its own first quarter,
// no spin-summed intermediates; the same-spin blocks are antisymmetrised in
// the last quarter, by one in-place transposition per block when both fast
// indices are of one class, else by a second transform subtracted in place
// (usd_RmiklCmj, after the plain transform of the same slices).
//
// Tests: tests/correlation/sd/transform_test.cpp (a closed shell gives the
// restricted blocks antisymmetrised; water with unequal spins against the
// direct transform).
#include "correlation/sd/transform/unrestricted_transform.hpp"

#include <cstdio>
#include <initializer_list>

#include "correlation/conventional/first_quarter.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "correlation/sd/transform/transform_steps.hpp"
#include "runtime/process.hpp"
#include "runtime/timer.hpp"

namespace qv {

namespace {

using namespace sd_steps;

// One spin: its orbitals, counts and first virtual column.
struct Spin {
  // The name of the orbital record, not the coefficients themselves.
  const char* C;
  // Occupied orbitals are columns Nc to Nc+no-1, and the nv virtuals start at vfirst.
  int no, nv, vfirst;
};

}  // namespace

// The first two quarters treat each spin alone. Spins mix from the third quarter on, where a
// half-transformed record of one spin is contracted with the orbitals of the other, so each call
// must pair the orbitals with the counts and first column of the same spin.
void usd_Rnnnn(const char* integrals, const char* Fa, const char* Fb, const char* Ca, const char* Cb,
               const UsdTransformRecords& r, unsigned N, unsigned Nc, unsigned Noa, unsigned Nob, unsigned Nva,
               unsigned Nvb, int level) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc);
  // The frozen count is shared, but the first virtual column differs with the occupations: Nc=1,
  // Noa=5 and Nob=4 give 6 for a and 5 for b.
  const Spin a{Ca, static_cast<int>(Noa), static_cast<int>(Nva), c + static_cast<int>(Noa)};
  const Spin b{Cb, static_cast<int>(Nob), static_cast<int>(Nvb), c + static_cast<int>(Nob)};
  const bool four = level == 4;
  if (master) {
    std::printf("\n Integral Transformation:\n N=%3d, Nc=%2d, No=%2d,%2d, Nv=%3d,%3d\n", n, c, a.no, b.no, a.nv, b.nv);
    std::fflush(stdout);
  }
  for (const char* t : {kNnNo, kNnNv, kNoNo, kNnOo, kNnVo, kNnVv}) timer(t, '0');

  // Each spin contracts its own Fock matrix with its own orbitals. The half-transformed blocks
  // come first because the MO blocks below read them.
  rsd_FnmCmi(r.Fnoa, Fa, Ca, n, c, a.no);
  rsd_FnmCmi(r.Fnob, Fb, Cb, n, c, b.no);
  rsd_FnmCmi(r.Fnva, Fa, Ca, n, a.vfirst, a.nv);
  rsd_FnmCmi(r.Fnvb, Fb, Cb, n, b.vfirst, b.nv);
  rsd_FmjCmi(r.Fooa, r.Fnoa, Ca, n, c, a.no, a.no);
  rsd_FmjCmi(r.Foob, r.Fnob, Cb, n, c, b.no, b.no);
  rsd_FmjCmi(r.Fvoa, r.Fnoa, Ca, n, a.vfirst, a.nv, a.no);
  rsd_FmjCmi(r.Fvob, r.Fnob, Cb, n, b.vfirst, b.nv, b.no);
  rsd_FmjCmi(r.Fvva, r.Fnva, Ca, n, a.vfirst, a.nv, a.nv);
  rsd_FmjCmi(r.Fvvb, r.Fnvb, Cb, n, b.vfirst, b.nv, b.nv);
  rsd_Fii(r.eoa, r.Fooa, a.no);
  rsd_Fii(r.eob, r.Foob, b.no);
  rsd_Fii(r.eva, r.Fvva, a.nv);
  rsd_Fii(r.evb, r.Fvvb, b.nv);

  timed_step(kNnNo, 2, [&] {
    RnnnoI(r.Rnnnoa, integrals, Ca, n, c, a.no);
    RnnnoI(r.Rnnnob, integrals, Cb, n, c, b.no);
  });
  // Only the records with four virtual indices in their final block depend on the level. Rnvno and
  // what follows from it are made at every level.
  if (four)
    timed_step(kNnNv, 2, [&] {
      RnnnoI(r.Rnnnva, integrals, Ca, n, a.vfirst, a.nv);
      RnnnoI(r.Rnnnvb, integrals, Cb, n, b.vfirst, b.nv);
    });
  timed_step(kNnOo, 2, [&] {
    rsd_RnnmjCmi(r.Rnonoa, r.Rnnnoa, Ca, n, c, a.no, a.no);
    rsd_RnnmjCmi(r.Rnonob, r.Rnnnob, Cb, n, c, b.no, b.no);
  });
  // Needed even without the three-virtual blocks, since the Rnvoo records of the third quarter are
  // made from these.
  timed_step(kNnVo, 2, [&] {
    rsd_RnnmjCmi(r.Rnvnoa, r.Rnnnoa, Ca, n, a.vfirst, a.nv, a.no);
    rsd_RnnmjCmi(r.Rnvnob, r.Rnnnob, Cb, n, b.vfirst, b.nv, b.no);
  });
  if (four)
    timed_step(kNnVv, 2, [&] {
      rsd_RnnmjCmi(r.Rnvnva, r.Rnnnva, Ca, n, a.vfirst, a.nv, a.nv);
      rsd_RnnmjCmi(r.Rnvnvb, r.Rnnnvb, Cb, n, b.vfirst, b.nv, b.nv);
    });
  timed_step(kNoOo, 2, [&] {
    rsd_RnmikCmj(r.Rnoooaa, r.Rnonoa, Ca, n, c, a.no, a.no, a.no);
    // The half-transformed record fixes the spin of the second electron's pair and the orbitals
    // passed here fix the first's. Rnonoa with Cb gives the suffix ba, and the counts a.no, b.no,
    // a.no follow the index order, with the new b index in the middle.
    rsd_RnmikCmj(r.Rnoooba, r.Rnonoa, Cb, n, c, a.no, b.no, a.no);
    rsd_RnmikCmj(r.Rnoooab, r.Rnonob, Ca, n, c, b.no, a.no, b.no);
    rsd_RnmikCmj(r.Rnooobb, r.Rnonob, Cb, n, c, b.no, b.no, b.no);
  });
  timed_step(kNvOo, 2, [&] {
    rsd_RnmjkCmi(r.Rnovoaa, r.Rnonoa, Ca, n, a.vfirst, a.nv, a.no, a.no);
    rsd_RnmjkCmi(r.Rnovoba, r.Rnonoa, Cb, n, b.vfirst, b.nv, a.no, a.no);
    rsd_RnmjkCmi(r.Rnovoab, r.Rnonob, Ca, n, a.vfirst, a.nv, b.no, b.no);
    rsd_RnmjkCmi(r.Rnovobb, r.Rnonob, Cb, n, b.vfirst, b.nv, b.no, b.no);
  });
  timed_step(kNoVo, 2, [&] {
    // There is no ba partner: the only mixed block built from these is Rvvooab, and exchanging the
    // two electrons of (ai|bj) would give the same integrals.
    rsd_RnmikCmj(r.Rnvooaa, r.Rnvnoa, Ca, n, c, a.nv, a.no, a.no);
    rsd_RnmikCmj(r.Rnvooab, r.Rnvnob, Ca, n, c, b.nv, a.no, b.no);
    rsd_RnmikCmj(r.Rnvoobb, r.Rnvnob, Cb, n, c, b.nv, b.no, b.no);
  });
  timed_step(kNvVo, 2, [&] {
    rsd_RnmikCmj(r.Rnvvoaa, r.Rnvnoa, Ca, n, a.vfirst, a.nv, a.nv, a.no);
    rsd_RnmikCmj(r.Rnvvoba, r.Rnvnoa, Cb, n, b.vfirst, a.nv, b.nv, a.no);
    rsd_RnmikCmj(r.Rnvvoab, r.Rnvnob, Ca, n, a.vfirst, b.nv, a.nv, b.no);
    rsd_RnmikCmj(r.Rnvvobb, r.Rnvnob, Cb, n, b.vfirst, b.nv, b.nv, b.no);
  });
  if (four)
    timed_step(kNvVv, 2, [&] {
      rsd_RnmikCmj(r.Rnvvvaa, r.Rnvnva, Ca, n, a.vfirst, a.nv, a.nv, a.nv);
      // One mixed record is enough here too, as Rvvvvab covers both assignments of the spins to
      // the electrons.
      rsd_RnmikCmj(r.Rnvvvab, r.Rnvnvb, Ca, n, a.vfirst, b.nv, a.nv, b.nv);
      rsd_RnmikCmj(r.Rnvvvbb, r.Rnvnvb, Cb, n, b.vfirst, b.nv, b.nv, b.nv);
    });
  timed_step(kOoOo, 2, [&] {
    // The last argument -1 asks for antisymmetrisation and 1 for the plain block. It works in
    // place because exchanging i and j turns (ik|jl) into (jk|il), an element of the same slice;
    // this needs equal counts and the same spin for both.
    usd_RmjklCmi(r.Rooooaa, r.Rnoooaa, Ca, n, c, a.no, a.no, a.no, a.no, -1);
    usd_RmjklCmi(r.Roooobb, r.Rnooobb, Cb, n, c, b.no, b.no, b.no, b.no, -1);
    usd_RmjklCmi(r.Rooooab, r.Rnoooab, Ca, n, c, a.no, b.no, a.no, b.no, 1);
  });
  timed_step(kVoOo, 2, [&] {
    usd_RmjklCmi(r.Rvoooaa, r.Rnoooaa, Ca, n, a.vfirst, a.nv, a.no, a.no, a.no, 1);
    // Exchanging a virtual with an occupied index leaves the block, so (ij|ak) has to come from
    // another record, Rnvooaa. Its open AO index becomes the occupied i, hence first column c and
    // not a.vfirst. The plain transform above must run first, as this one subtracts from what it
    // wrote.
    usd_RmiklCmj(r.Rvoooaa, r.Rnvooaa, Ca, n, c, a.nv, a.no, a.no, a.no);
    usd_RmjklCmi(r.Rvooobb, r.Rnooobb, Cb, n, b.vfirst, b.nv, b.no, b.no, b.no, 1);
    usd_RmiklCmj(r.Rvooobb, r.Rnvoobb, Cb, n, c, b.nv, b.no, b.no, b.no);
    // Both mixed blocks are needed, because the single virtual may have either spin; no exchange
    // term joins electrons of different spin.
    usd_RmjklCmi(r.Rvoooba, r.Rnoooba, Cb, n, b.vfirst, b.nv, a.no, b.no, a.no, 1);
    usd_RmjklCmi(r.Rvoooab, r.Rnoooab, Ca, n, a.vfirst, a.nv, b.no, a.no, b.no, 1);
  });
  timed_step(kVoVo, 2, [&] {
    // The exchange partner (bi|aj) is the same slice with a and b swapped, so no second source is
    // read.
    usd_RmjklCmi(r.Rvvooaa, r.Rnvooaa, Ca, n, a.vfirst, a.nv, a.nv, a.no, a.no, -1);
    usd_RmjklCmi(r.Rvvoobb, r.Rnvoobb, Cb, n, b.vfirst, b.nv, b.nv, b.no, b.no, -1);
    usd_RmjklCmi(r.Rvvooab, r.Rnvooab, Ca, n, a.vfirst, a.nv, b.nv, a.no, b.no, 1);
  });
  timed_step(kVvOo, 2, [&] {
    usd_RmjklCmi(r.Rvovoaa, r.Rnovoaa, Ca, n, a.vfirst, a.nv, a.nv, a.no, a.no, 1);
    // Swapping a and b cannot give the exchange term here: they sit on one electron, and (ab|ij)
    // equals (ba|ij) for real orbitals. The term (bi|aj) is taken from Rnvooaa, with the open AO
    // index now going to a virtual, so the first column is a.vfirst.
    usd_RmiklCmj(r.Rvovoaa, r.Rnvooaa, Ca, n, a.vfirst, a.nv, a.nv, a.no, a.no);
    usd_RmjklCmi(r.Rvovobb, r.Rnovobb, Cb, n, b.vfirst, b.nv, b.nv, b.no, b.no, 1);
    usd_RmiklCmj(r.Rvovobb, r.Rnvoobb, Cb, n, b.vfirst, b.nv, b.nv, b.no, b.no);
    usd_RmjklCmi(r.Rvovoba, r.Rnovoba, Cb, n, b.vfirst, b.nv, b.nv, a.no, a.no, 1);
    usd_RmjklCmi(r.Rvovoab, r.Rnovoab, Ca, n, a.vfirst, a.nv, a.nv, b.no, b.no, 1);
  });
  timed_step(kVvVo, 2, [&] {
    // The two virtuals a and b sit on different electrons, so (bc|ai) lies in the same slice as
    // (ac|bi) and the in-place form applies again.
    usd_RmjklCmi(r.Rvvvoaa, r.Rnvvoaa, Ca, n, a.vfirst, a.nv, a.nv, a.nv, a.no, -1);
    usd_RmjklCmi(r.Rvvvobb, r.Rnvvobb, Cb, n, b.vfirst, b.nv, b.nv, b.nv, b.no, -1);
    // The counts follow [a, b, c, i] with a and c of spin b, and b and i of spin a.
    usd_RmjklCmi(r.Rvvvoba, r.Rnvvoba, Cb, n, b.vfirst, b.nv, a.nv, b.nv, a.no, 1);
    usd_RmjklCmi(r.Rvvvoab, r.Rnvvoab, Ca, n, a.vfirst, a.nv, b.nv, a.nv, b.no, 1);
  });
  if (four)
    timed_step(kVvVv, 2, [&] {
      // These read the Rnvvv records, which exist only under the same level test.
      usd_RmjklCmi(r.Rvvvvaa, r.Rnvvvaa, Ca, n, a.vfirst, a.nv, a.nv, a.nv, a.nv, -1);
      usd_RmjklCmi(r.Rvvvvbb, r.Rnvvvbb, Cb, n, b.vfirst, b.nv, b.nv, b.nv, b.nv, -1);
      usd_RmjklCmi(r.Rvvvvab, r.Rnvvvab, Ca, n, a.vfirst, a.nv, b.nv, a.nv, b.nv, 1);
    });
}

}  // namespace qv
