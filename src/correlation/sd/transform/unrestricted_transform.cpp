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

#include "control/runtime/process.hpp"
#include "control/runtime/timer.hpp"
#include "correlation/conventional/first_quarter.hpp"
#include "correlation/sd/transform/fock_blocks.hpp"
#include "correlation/sd/transform/slice_transforms.hpp"
#include "correlation/sd/transform/transform_steps.hpp"

namespace qv {

namespace {

using namespace sd_steps;

// One spin: its orbitals, counts and first virtual column.
struct Spin {
  const char* C;
  int no, nv, vfirst;
};

}  // namespace

void usd_Rnnnn(const char* integrals, const char* Fa, const char* Fb, const char* Ca, const char* Cb,
               const char* Fnoa, const char* Fnob, const char* Fnva, const char* Fnvb, const char* Fooa,
               const char* Foob, const char* Fvoa, const char* Fvob, const char* Fvva, const char* Fvvb,
               const char* eoa, const char* eob, const char* eva, const char* evb, const char* Rnnnoa,
               const char* Rnnnob, const char* Rnnnva, const char* Rnnnvb, const char* Rnonoa, const char* Rnonob,
               const char* Rnvnoa, const char* Rnvnob, const char* Rnvnva, const char* Rnvnvb, const char* Rnoooaa,
               const char* Rnooobb, const char* Rnoooab, const char* Rnoooba, const char* Rnvooaa,
               const char* Rnvoobb, const char* Rnvooab, const char* Rnovoaa, const char* Rnovobb,
               const char* Rnovoab, const char* Rnovoba, const char* Rnvvoaa, const char* Rnvvobb,
               const char* Rnvvoab, const char* Rnvvoba, const char* Rnvvvaa, const char* Rnvvvbb,
               const char* Rnvvvab, const char* Rooooaa, const char* Roooobb, const char* Rooooab,
               const char* Rvoooaa, const char* Rvooobb, const char* Rvoooab, const char* Rvoooba,
               const char* Rvvooaa, const char* Rvvoobb, const char* Rvvooab, const char* Rvovoaa,
               const char* Rvovobb, const char* Rvovoab, const char* Rvovoba, const char* Rvvvoaa,
               const char* Rvvvobb, const char* Rvvvoab, const char* Rvvvoba, const char* Rvvvvaa,
               const char* Rvvvvbb, const char* Rvvvvab, unsigned N, unsigned Nc, unsigned Noa, unsigned Nob,
               unsigned Nva, unsigned Nvb, int level) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc);
  const Spin a{Ca, static_cast<int>(Noa), static_cast<int>(Nva), c + static_cast<int>(Noa)};
  const Spin b{Cb, static_cast<int>(Nob), static_cast<int>(Nvb), c + static_cast<int>(Nob)};
  const bool four = level == 4;
  if (master) {
    std::printf("\n Integral Transformation:\n N=%3d, Nc=%2d, No=%2d,%2d, Nv=%3d,%3d\n", n, c, a.no, b.no, a.nv, b.nv);
    std::fflush(stdout);
  }
  for (const char* t : {kNnNo, kNnNv, kNoNo, kNnOo, kNnVo, kNnVv}) timer(t, '0');

  rsd_FnmCmi(Fnoa, Fa, Ca, n, c, a.no);
  rsd_FnmCmi(Fnob, Fb, Cb, n, c, b.no);
  rsd_FnmCmi(Fnva, Fa, Ca, n, a.vfirst, a.nv);
  rsd_FnmCmi(Fnvb, Fb, Cb, n, b.vfirst, b.nv);
  rsd_FmjCmi(Fooa, Fnoa, Ca, n, c, a.no, a.no);
  rsd_FmjCmi(Foob, Fnob, Cb, n, c, b.no, b.no);
  rsd_FmjCmi(Fvoa, Fnoa, Ca, n, a.vfirst, a.nv, a.no);
  rsd_FmjCmi(Fvob, Fnob, Cb, n, b.vfirst, b.nv, b.no);
  rsd_FmjCmi(Fvva, Fnva, Ca, n, a.vfirst, a.nv, a.nv);
  rsd_FmjCmi(Fvvb, Fnvb, Cb, n, b.vfirst, b.nv, b.nv);
  rsd_Fii(eoa, Fooa, a.no);
  rsd_Fii(eob, Foob, b.no);
  rsd_Fii(eva, Fvva, a.nv);
  rsd_Fii(evb, Fvvb, b.nv);

  timed_step(kNnNo, 2, [&] {
    RnnnoI(Rnnnoa, integrals, Ca, n, c, a.no);
    RnnnoI(Rnnnob, integrals, Cb, n, c, b.no);
  });
  if (four)
    timed_step(kNnNv, 2, [&] {
      RnnnoI(Rnnnva, integrals, Ca, n, a.vfirst, a.nv);
      RnnnoI(Rnnnvb, integrals, Cb, n, b.vfirst, b.nv);
    });
  timed_step(kNnOo, 2, [&] {
    rsd_RnnmjCmi(Rnonoa, Rnnnoa, Ca, n, c, a.no, a.no);
    rsd_RnnmjCmi(Rnonob, Rnnnob, Cb, n, c, b.no, b.no);
  });
  timed_step(kNnVo, 2, [&] {
    rsd_RnnmjCmi(Rnvnoa, Rnnnoa, Ca, n, a.vfirst, a.nv, a.no);
    rsd_RnnmjCmi(Rnvnob, Rnnnob, Cb, n, b.vfirst, b.nv, b.no);
  });
  if (four)
    timed_step(kNnVv, 2, [&] {
      rsd_RnnmjCmi(Rnvnva, Rnnnva, Ca, n, a.vfirst, a.nv, a.nv);
      rsd_RnnmjCmi(Rnvnvb, Rnnnvb, Cb, n, b.vfirst, b.nv, b.nv);
    });
  timed_step(kNoOo, 2, [&] {
    rsd_RnmikCmj(Rnoooaa, Rnonoa, Ca, n, c, a.no, a.no, a.no);
    rsd_RnmikCmj(Rnoooba, Rnonoa, Cb, n, c, a.no, b.no, a.no);
    rsd_RnmikCmj(Rnoooab, Rnonob, Ca, n, c, b.no, a.no, b.no);
    rsd_RnmikCmj(Rnooobb, Rnonob, Cb, n, c, b.no, b.no, b.no);
  });
  timed_step(kNvOo, 2, [&] {
    rsd_RnmjkCmi(Rnovoaa, Rnonoa, Ca, n, a.vfirst, a.nv, a.no, a.no);
    rsd_RnmjkCmi(Rnovoba, Rnonoa, Cb, n, b.vfirst, b.nv, a.no, a.no);
    rsd_RnmjkCmi(Rnovoab, Rnonob, Ca, n, a.vfirst, a.nv, b.no, b.no);
    rsd_RnmjkCmi(Rnovobb, Rnonob, Cb, n, b.vfirst, b.nv, b.no, b.no);
  });
  timed_step(kNoVo, 2, [&] {
    rsd_RnmikCmj(Rnvooaa, Rnvnoa, Ca, n, c, a.nv, a.no, a.no);
    rsd_RnmikCmj(Rnvooab, Rnvnob, Ca, n, c, b.nv, a.no, b.no);
    rsd_RnmikCmj(Rnvoobb, Rnvnob, Cb, n, c, b.nv, b.no, b.no);
  });
  timed_step(kNvVo, 2, [&] {
    rsd_RnmikCmj(Rnvvoaa, Rnvnoa, Ca, n, a.vfirst, a.nv, a.nv, a.no);
    rsd_RnmikCmj(Rnvvoba, Rnvnoa, Cb, n, b.vfirst, a.nv, b.nv, a.no);
    rsd_RnmikCmj(Rnvvoab, Rnvnob, Ca, n, a.vfirst, b.nv, a.nv, b.no);
    rsd_RnmikCmj(Rnvvobb, Rnvnob, Cb, n, b.vfirst, b.nv, b.nv, b.no);
  });
  if (four)
    timed_step(kNvVv, 2, [&] {
      rsd_RnmikCmj(Rnvvvaa, Rnvnva, Ca, n, a.vfirst, a.nv, a.nv, a.nv);
      rsd_RnmikCmj(Rnvvvab, Rnvnvb, Ca, n, a.vfirst, b.nv, a.nv, b.nv);
      rsd_RnmikCmj(Rnvvvbb, Rnvnvb, Cb, n, b.vfirst, b.nv, b.nv, b.nv);
    });
  timed_step(kOoOo, 2, [&] {
    usd_RmjklCmi(Rooooaa, Rnoooaa, Ca, n, c, a.no, a.no, a.no, a.no, -1);
    usd_RmjklCmi(Roooobb, Rnooobb, Cb, n, c, b.no, b.no, b.no, b.no, -1);
    usd_RmjklCmi(Rooooab, Rnoooab, Ca, n, c, a.no, b.no, a.no, b.no, 1);
  });
  timed_step(kVoOo, 2, [&] {
    usd_RmjklCmi(Rvoooaa, Rnoooaa, Ca, n, a.vfirst, a.nv, a.no, a.no, a.no, 1);
    usd_RmiklCmj(Rvoooaa, Rnvooaa, Ca, n, c, a.nv, a.no, a.no, a.no);
    usd_RmjklCmi(Rvooobb, Rnooobb, Cb, n, b.vfirst, b.nv, b.no, b.no, b.no, 1);
    usd_RmiklCmj(Rvooobb, Rnvoobb, Cb, n, c, b.nv, b.no, b.no, b.no);
    usd_RmjklCmi(Rvoooba, Rnoooba, Cb, n, b.vfirst, b.nv, a.no, b.no, a.no, 1);
    usd_RmjklCmi(Rvoooab, Rnoooab, Ca, n, a.vfirst, a.nv, b.no, a.no, b.no, 1);
  });
  timed_step(kVoVo, 2, [&] {
    usd_RmjklCmi(Rvvooaa, Rnvooaa, Ca, n, a.vfirst, a.nv, a.nv, a.no, a.no, -1);
    usd_RmjklCmi(Rvvoobb, Rnvoobb, Cb, n, b.vfirst, b.nv, b.nv, b.no, b.no, -1);
    usd_RmjklCmi(Rvvooab, Rnvooab, Ca, n, a.vfirst, a.nv, b.nv, a.no, b.no, 1);
  });
  timed_step(kVvOo, 2, [&] {
    usd_RmjklCmi(Rvovoaa, Rnovoaa, Ca, n, a.vfirst, a.nv, a.nv, a.no, a.no, 1);
    usd_RmiklCmj(Rvovoaa, Rnvooaa, Ca, n, a.vfirst, a.nv, a.nv, a.no, a.no);
    usd_RmjklCmi(Rvovobb, Rnovobb, Cb, n, b.vfirst, b.nv, b.nv, b.no, b.no, 1);
    usd_RmiklCmj(Rvovobb, Rnvoobb, Cb, n, b.vfirst, b.nv, b.nv, b.no, b.no);
    usd_RmjklCmi(Rvovoba, Rnovoba, Cb, n, b.vfirst, b.nv, b.nv, a.no, a.no, 1);
    usd_RmjklCmi(Rvovoab, Rnovoab, Ca, n, a.vfirst, a.nv, a.nv, b.no, b.no, 1);
  });
  timed_step(kVvVo, 2, [&] {
    usd_RmjklCmi(Rvvvoaa, Rnvvoaa, Ca, n, a.vfirst, a.nv, a.nv, a.nv, a.no, -1);
    usd_RmjklCmi(Rvvvobb, Rnvvobb, Cb, n, b.vfirst, b.nv, b.nv, b.nv, b.no, -1);
    usd_RmjklCmi(Rvvvoba, Rnvvoba, Cb, n, b.vfirst, b.nv, a.nv, b.nv, a.no, 1);
    usd_RmjklCmi(Rvvvoab, Rnvvoab, Ca, n, a.vfirst, a.nv, b.nv, a.nv, b.no, 1);
  });
  if (four)
    timed_step(kVvVv, 2, [&] {
      usd_RmjklCmi(Rvvvvaa, Rnvvvaa, Ca, n, a.vfirst, a.nv, a.nv, a.nv, a.nv, -1);
      usd_RmjklCmi(Rvvvvbb, Rnvvvbb, Cb, n, b.vfirst, b.nv, b.nv, b.nv, b.nv, -1);
      usd_RmjklCmi(Rvvvvab, Rnvvvab, Ca, n, a.vfirst, a.nv, b.nv, a.nv, b.nv, 1);
    });
}

}  // namespace qv
