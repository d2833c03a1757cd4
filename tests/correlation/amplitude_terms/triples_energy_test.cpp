// Triples energy: the unrestricted partial energies against the
// spin-orbital energy of the spin-orbital images, the restricted kernel
// against the unrestricted and spin-orbital ones on a closed shell, and
// triples that cannot exist (too few orbitals).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/arena.hpp"
#include "correlation/amplitude_terms/triples_energy.hpp"
#include "correlation/amplitude_terms/spin_hamiltonian.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Occupied diagonals near -1, virtual near +1: denominators far from zero.
void separate_levels(SpinSystem& s) {
  for (int sp = 0; sp < 2; ++sp) {
    const I no = sp == 0 ? s.noa : s.nob;
    // The step n + 1 walks the diagonal of the n by n matrix, so off-diagonal elements keep the
    // values the system came with. With no = 3, p = 2 gets -1.2, p = 3 gets 1.0 and p = 4 gets
    // 1.2.
    for (I p = 0; p < s.n; ++p) s.fock[sp][p * (s.n + 1)] = p < no ? -1.0 - 0.1 * p : 1.0 + 0.2 * (p - no);
  }
}

// The numbers after "name=" in printed lines.
double printed(const std::string& out, const std::string& name) {
  const auto at = out.find(name + "=");
  // A missing name gives NaN, which makes an EXPECT_NEAR on it fail; stod skips the padding after
  // the equals sign.
  return at == std::string::npos ? NAN : std::stod(out.substr(at + name.size() + 1));
}

// Owns the arrays whose raw pointers the kernels get. The spin cases of vvoo run aa, bb, ab; those
// of vooo and vvvo run aa, bb, ab, ba.
struct Inputs {
  Vec t1a, t1b, taa, tbb, tab, fvoa, fvob, fooa, foob, fvva, fvvb, vvoo[3], vooo[4], vvvo[4];
  Vec t1, t2, fvo, foo, fvv, svvoo, svooo, svvvo;  // spin-orbital images
};

// A closed system needs equal alpha and beta counts, since t1b is then a plain copy of t1a. The
// spin-orbital arrays come from the same amplitudes and system as the spin-blocked ones, so their
// energies are comparable.
Inputs make_inputs(const SpinSystem& s, bool closed, unsigned seed) {
  Inputs x;
  const I oa = s.noa, ob = s.nob, va = s.nva(), vb = s.nvb(), no = s.no(), nv = s.nv();
  x.t1a = random_vec(va * oa, seed);
  x.t1b = closed ? x.t1a : random_vec(vb * ob, seed + 1);
  if (closed) {
    // One spatial array goes through the spin-orbital form and back, which keeps the three spin
    // blocks consistent; independent random blocks would not describe a closed shell.
    const Vec t2 = exchange_symmetric_doubles(oa, va, seed + 2);
    u_from_so_doubles(s, so_doubles(t2, oa, va), x.taa, x.tbb, x.tab);
  } else {
    x.taa = antisymmetric_doubles(oa, va, seed + 2);
    x.tbb = antisymmetric_doubles(ob, vb, seed + 3);
    x.tab = random_vec(va * vb * oa * ob, seed + 4);
  }
  x.fvoa = s.u_fock("vo", 'a');
  x.fvob = s.u_fock("vo", 'b');
  x.fooa = s.u_fock("oo", 'a');
  x.foob = s.u_fock("oo", 'b');
  x.fvva = s.u_fock("vv", 'a');
  x.fvvb = s.u_fock("vv", 'b');
  const char* spins[4] = {"aa", "bb", "ab", "ba"};
  for (int k = 0; k < 3; ++k) x.vvoo[k] = s.u_block("vvoo", spins[k]);
  for (int k = 0; k < 4; ++k) {
    x.vooo[k] = s.u_block("vooo", spins[k]);
    x.vvvo[k] = s.u_block("vvvo", spins[k]);
  }
  x.t1.assign(no * nv, 0.0);
  for (I i = 0; i < oa; ++i)
    for (I a = 0; a < va; ++a) x.t1[a + nv * i] = x.t1a[a + va * i];
  // Beta follows alpha in both indices, and mixed-spin elements stay zero. With 4 alpha occupied,
  // 3 alpha virtual and nv = 7, the first beta element lands at 3 + 7 * 4 = 31.
  for (I i = 0; i < ob; ++i)
    for (I a = 0; a < vb; ++a) x.t1[va + a + nv * (oa + i)] = x.t1b[a + vb * i];
  x.t2 = so_from_u_doubles(s, x.taa, x.tbb, x.tab);
  x.fvo = s.so_fock("vo");
  x.foo = s.so_fock("oo");
  x.fvv = s.so_fock("vv");
  x.svvoo = s.so_block("vvoo");
  x.svooo = s.so_block("vooo");
  x.svvvo = s.so_block("vvvo");
  return x;
}

double run_uci(const SpinSystem& s, const Inputs& x, std::string& out) {
  // The start value 99 exposes a kernel that adds to e or leaves it unset.
  double e = 99;
  testing::internal::CaptureStdout();
  uci_E3(x.t1a.data(), x.t1b.data(), x.taa.data(), x.tbb.data(), x.tab.data(), x.fvoa.data(), x.fvob.data(),
         x.fooa.data(), x.foob.data(), x.fvva.data(), x.fvvb.data(), x.vvoo[0].data(), x.vvoo[1].data(),
         x.vvoo[2].data(), x.vooo[0].data(), x.vooo[1].data(), x.vooo[2].data(), x.vooo[3].data(), x.vvvo[0].data(),
         x.vvvo[1].data(), x.vvvo[2].data(), x.vvvo[3].data(), &e, s.noa, s.nob, s.nva(), s.nvb());
  out = testing::internal::GetCapturedStdout();
  return e;
}

double run_sci(const SpinSystem& s, const Inputs& x) {
  double e = 99;
  sci_E3(x.t1.data(), x.t2.data(), x.fvo.data(), x.foo.data(), x.fvv.data(), x.svvoo.data(), x.svooo.data(),
         x.svvvo.data(), &e, s.no(), s.nv());
  return e;
}

TEST(TriplesEnergy, UnrestrictedPartsSumToSpinOrbital) {
  SpinSystem s = open_system(7, 4, 3, 1400);  // three or more of each class and spin
  separate_levels(s);
  const Inputs x = make_inputs(s, false, 1);
  std::string out;
  const double eu = run_uci(s, x, out);
  const double es = run_sci(s, x);
  EXPECT_NEAR(eu, es, 1e-12 * std::fabs(es));
  // Two kernels that both returned zero would pass the comparison above.
  EXPECT_GT(std::fabs(es), 1e-3);
  const double parts[4] = {printed(out, "Eaaa"), printed(out, "Ebbb"), printed(out, "Eaab"), printed(out, "Eabb")};
  // The printed parts are rounded, so the bound allows 1e-12 for each of the four.
  EXPECT_NEAR(parts[0] + parts[1] + parts[2] + parts[3], eu, 4e-12);
  for (const double p : parts) EXPECT_NE(p, 0.0);
}

TEST(TriplesEnergy, RestrictedOnClosedShell) {
  memm(nullptr, uint64_t{1} << 22, 0);
  SpinSystem s = closed_system(6, 3, 1500);
  separate_levels(s);
  const Inputs x = make_inputs(s, true, 2);
  std::string uout;
  const double eu = run_uci(s, x, uout);
  const double es = run_sci(s, x);
  const I no = s.noa, nv = s.nva();
  // The restricted kernel takes the alpha-beta block as its doubles; on a closed shell it holds
  // the whole spatial array.
  const Vec t2 = x.tab, rvvoo = s.r_block("vvoo"), rvooo = s.r_block("vooo"), rvvvo = s.r_block("vvvo");
  double er = 99;
  testing::internal::CaptureStdout();
  rci_E3(x.t1a.data(), t2.data(), x.fvoa.data(), x.fooa.data(), x.fvva.data(), rvvoo.data(), rvooo.data(),
         rvvvo.data(), &er, no, nv);
  const std::string rout = testing::internal::GetCapturedStdout();
  EXPECT_NEAR(er, eu, 1e-12 * std::fabs(eu));
  EXPECT_NEAR(er, es, 1e-12 * std::fabs(es));
  EXPECT_NEAR(printed(uout, "Eaaa"), printed(uout, "Ebbb"), 1e-12);
  EXPECT_NEAR(printed(uout, "Eaab"), printed(uout, "Eabb"), 1e-12);
  // The restricted kernel prints eight decimals, so its parts can only be compared to 1e-8, unlike
  // the returned energies.
  EXPECT_NEAR(printed(rout, "Eaaa"), printed(uout, "Eaaa"), 1e-8);
  EXPECT_NEAR(printed(rout, "Eaab"), printed(uout, "Eaab"), 1e-8);
}

// Too few orbitals for a triple without repeated index: zero (to rounding
// with antisymmetric inputs, exactly with an empty range), and e holds no
// trace of its previous value.
TEST(TriplesEnergy, NoTriplesGiveZero) {
  memm(nullptr, uint64_t{1} << 22, 0);
  SpinSystem s = open_system(4, 1, 1, 1600);  // two occupied spin orbitals
  separate_levels(s);
  const Inputs x = make_inputs(s, false, 3);
  // Three occupied indices drawn from two spin orbitals must repeat one, where antisymmetric
  // contributions cancel only to rounding.
  EXPECT_NEAR(run_sci(s, x), 0.0, 1e-14);
  std::string out;
  EXPECT_NEAR(run_uci(s, x, out), 0.0, 1e-14);
  double e = 5;
  const double z = 0;
  // One double serves as each array, which holds only while the kernel reads no array elements for
  // an empty range.
  sci_E3(&z, &z, &z, &z, &z, &z, &z, &z, &e, 0, 3);
  EXPECT_EQ(e, 0.0);
  e = 5;
  testing::internal::CaptureStdout();
  rci_E3(&z, &z, &z, &z, &z, &z, &z, &z, &e, 2, 0);
  const std::string rout = testing::internal::GetCapturedStdout();
  EXPECT_EQ(e, 0.0);
  // The lines are printed even with no virtuals, and a negative zero would fail this match.
  EXPECT_EQ(rout, "Eaaa=  0.00000000\nEaab=  0.00000000\n");
}

}  // namespace
}  // namespace qv
