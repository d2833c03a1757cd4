// The restricted integral transformation, one quarter per step: RnnnoI
// gives (pq|r i) from the stored integrals, the slice kernels replace one
// basis index after another, every later block starting from one made
// before it. Step timers are reset once per call only for the first
// quarters; the others accumulate over the calls of a run (the orbital
// optimisation calls this once per orbital update).
//
// Tests: tests/correlation/sd/transform_test.cpp (blocks against the
// four-index integrals transformed directly; water cc-pVDZ: the MP2 energy
// of a peer from "ci.Rvvoo" and the SCF energy from the all-electron blocks).
#include "correlation/sd/transform/restricted_transform.hpp"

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
using namespace sd_steps;  // leading an anonymous namespace: the files with this directive may share unity groups
}  // namespace

void rsd_Rnnnn(const char* integrals, const char* fock, const char* orbitals, const char* Fnc, const char* Fno,
               const char* Fnv, const char* Fcc, const char* Foc, const char* Fvc, const char* Foo, const char* Fvo,
               const char* Fvv, const char* ec, const char* eo, const char* ev, const char* Rnnno, const char* Rnnnv,
               const char* Rnnoo, const char* Rnono, const char* Rnvno, const char* Rnvnv, const char* Rnooo,
               const char* Rnvoo, const char* Rnovo, const char* Rnvvo, const char* Rnvvv, const char* Roooo,
               const char* Rvooo, const char* Rvvoo, const char* Rvovo, const char* Rvvvo, const char* Rvvvv,
               unsigned N, unsigned Nc, unsigned No, unsigned Nv, int singles, int level, int print) {
  const int n = static_cast<int>(N), c = static_cast<int>(Nc), o = static_cast<int>(No), v = static_cast<int>(Nv);
  const int vfirst = c + o;
  const bool triples = singles != 0 && level > 2, four = level == 4;
  if (print != 0 && master) {
    std::printf("\n Integral Transformation:\n N=%3d, Nc=%2d, No=%2d, Nv=%3d\n", n, c, o, v);
    std::fflush(stdout);
  }
  for (const char* t : {kNnNo, kNnNv, kNoNo, kNnOo, kNnVo, kNnVv, kTotal}) timer(t, '0');
  timer(kTotal, '-');

  rsd_FnmCmi(Fno, fock, orbitals, n, c, o);
  rsd_FnmCmi(Fnv, fock, orbitals, n, vfirst, v);
  rsd_FmjCmi(Foo, Fno, orbitals, n, c, o, o);
  rsd_Fii(eo, Foo, o);
  if (singles != 0) {
    rsd_FnmCmi(Fnc, fock, orbitals, n, 0, c);
    rsd_FmjCmi(Fcc, Fnc, orbitals, n, 0, c, c);
    rsd_Fii(ec, Fcc, c);
    rsd_FmjCmi(Foc, Fnc, orbitals, n, c, o, c);
    rsd_FmjCmi(Fvc, Fnc, orbitals, n, vfirst, v, c);
    rsd_FmjCmi(Fvo, Fno, orbitals, n, vfirst, v, o);
  }
  rsd_FmjCmi(Fvv, Fnv, orbitals, n, vfirst, v, v);
  rsd_Fii(ev, Fvv, v);

  timed_step(kNnNo, print, [&] { RnnnoI(Rnnno, integrals, orbitals, n, c, o); });
  if (four) timed_step(kNnNv, print, [&] { RnnnoI(Rnnnv, integrals, orbitals, n, vfirst, v); });
  timed_step(kNoNo, print, [&] { rsd_RnmnjCmi(Rnnoo, Rnnno, orbitals, n, c, o, o); });
  timed_step(kNnOo, print, [&] { rsd_RnnmjCmi(Rnono, Rnnno, orbitals, n, c, o, o); });
  if (triples) timed_step(kNnVo, print, [&] { rsd_RnnmjCmi(Rnvno, Rnnno, orbitals, n, vfirst, v, o); });
  if (four) timed_step(kNnVv, print, [&] { rsd_RnnmjCmi(Rnvnv, Rnnnv, orbitals, n, vfirst, v, v); });
  timed_step(kNoOo, print, [&] { rsd_RnjmkCmi(Rnooo, Rnnoo, orbitals, n, c, o, o, o); });
  timed_step(kNoVo, print, [&] { rsd_RnjmkCmi(Rnvoo, Rnnoo, orbitals, n, vfirst, v, o, o); });
  timed_step(kNvOo, print, [&] { rsd_RnmjkCmi(Rnovo, Rnono, orbitals, n, vfirst, v, o, o); });
  if (triples) timed_step(kNvVo, print, [&] { rsd_RnmikCmj(Rnvvo, Rnvno, orbitals, n, vfirst, v, v, o); });
  if (four) timed_step(kNvVv, print, [&] { rsd_RnmikCmj(Rnvvv, Rnvnv, orbitals, n, vfirst, v, v, v); });
  timed_step(kOoOo, print, [&] { rsd_RmjklCmi(Roooo, Rnooo, orbitals, n, c, o, o, o, o); });
  if (singles != 0) timed_step(kVoOo, print, [&] { rsd_RmjklCmi(Rvooo, Rnooo, orbitals, n, vfirst, v, o, o, o); });
  timed_step(kVoVo, print, [&] { rsd_RmjklCmi(Rvvoo, Rnvoo, orbitals, n, vfirst, v, v, o, o); });
  timed_step(kVvOo, print, [&] { rsd_RmjklCmi(Rvovo, Rnovo, orbitals, n, vfirst, v, v, o, o); });
  if (triples) timed_step(kVvVo, print, [&] { rsd_RmjklCmi(Rvvvo, Rnvvo, orbitals, n, vfirst, v, v, v, o); });
  if (four) timed_step(kVvVv, print, [&] { rsd_RmjklCmi(Rvvvv, Rnvvv, orbitals, n, vfirst, v, v, v, v); });

  timer(kTotal, '+');
  if (print != 0) timer(kTotal, 'r');
}

}  // namespace qv
