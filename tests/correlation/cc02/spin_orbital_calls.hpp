// The spin-orbital CC02 kernels called on the blocks of cc02_fixture.hpp.
#pragma once

#include "correlation/cc02/cc02.hpp"
#include "correlation/cc02/cc02_fixture.hpp"

namespace qv::test::cc02 {

// Gives the tests one calling form for both families of kernels. The helpers allocate the output
// vectors, wrap vectors as spans and argument groups, call the kernel and return the filled struct
// by value. Blocks are flat vectors whose first index runs fastest. The plain wrappers leave the
// core blocks empty or zero, so results of both families can be compared field by field.
struct Residuals {
  double E0 = 0, E2 = 0;
  Vec Goc, Gvc, Gvo, Gvvoo, fcc, foo, fvv;
};

// One layout serves for directions, multipliers and product outputs, so a product's result can be
// dotted with another such vector block by block.
struct Rotation {
  Vec oc, vc, vo, vvoo;
};

inline Rotation zero_rotation(const Classes& k) {
  const I c = k.c, o = k.o, v = k.v;
  return {Vec(o * c, 0.0), Vec(v * c, 0.0), Vec(v * o, 0.0), Vec(v * v * o * o, 0.0)};
}

// Equal seeds give equal vectors, which the bitwise test uses to recreate starting values. Braced
// initialisation evaluates left to right, so the draws go oc, vc, vo, vvoo.
inline Rotation random_rotation(const Classes& k, uint64_t seed, double scale, bool anti) {
  std::mt19937_64 rng(seed);
  const I c = k.c, o = k.o, v = k.v;
  Rotation x{random_vec(o * c, rng, scale), random_vec(v * c, rng, scale), random_vec(v * o, rng, scale),
             random_vec(v * v * o * o, rng, scale)};
  x.vvoo = anti ? antisymmetric(x.vvoo, v, o) : pair_symmetric(x.vvoo, v, o);
  return x;
}

// The kernels' argument groups over the test's vectors.
inline std::span<const double> in(const Vec& x) { return {x.data(), x.size()}; }
// A view without ownership: it goes stale if the vector is resized or destroyed before the kernel
// returns.
inline std::span<double> out(Vec& x) { return {x.data(), x.size()}; }
inline Cc02Vector<const double> in(const Rotation& x) { return {in(x.oc), in(x.vc), in(x.vo), in(x.vvoo)}; }
inline Cc02Vector<double> out(Rotation& x) { return {out(x.oc), out(x.vc), out(x.vo), out(x.vvoo)}; }
inline Cc02Counts counts(const Classes& k) { return {int(k.c), int(k.o), int(k.v)}; }
inline Cc02MoBlocks<const double> mo(const Blocks& B) {
  Cc02MoBlocks<const double> m{};
  // Blocks are placed by name, so the map's order does not matter; a block absent from the map
  // keeps its empty span.
  for (const auto& [name, block] : B.b) *cc02_block(m, name) = in(block);
  return m;
}
inline Cc02MoBlocks<double> mo_out(std::map<std::string, Vec>& d) {
  Cc02MoBlocks<double> m{};
  for (auto& [name, block] : d) *cc02_block(m, name) = out(block);
  return m;
}

// The fixed order oc, vc, vo, vvoo lets dot and max_diff treat two rotations of equal sizes as
// single vectors.
inline Vec concat(const Rotation& x) {
  Vec r = x.oc;
  r.insert(r.end(), x.vc.begin(), x.vc.end());
  r.insert(r.end(), x.vo.begin(), x.vo.end());
  r.insert(r.end(), x.vvoo.begin(), x.vvoo.end());
  return r;
}

inline Residuals sci_G(const Blocks& B, const Vec& T, const Classes& k) {
  const I c = k.c, o = k.o, v = k.v;
  Residuals R{0, 0, Vec(o * c), Vec(v * c), Vec(v * o), Vec(v * v * o * o), Vec(c * c), Vec(o * o), Vec(v * v)};
  // The oc, vc and vo Fock spans stay empty; the oc and vc elements come back as the residuals Goc
  // and Gvc.
  const Cc02Fock<double> F{out(R.fcc), out(R.foo), out(R.fvv), {}, {}, {}};
  sci_G_CC02_c(&R.E0, &R.E2, {out(R.Goc), out(R.Gvc), out(R.Gvo), out(R.Gvvoo)}, F, in(T), mo(B), counts(k));
  return R;
}

inline Residuals sci_G_plain(const Blocks& B, const Vec& T, const Classes& k) {
  const I o = k.o, v = k.v;
  Residuals R{0, 0, {}, {}, Vec(v * o), Vec(v * v * o * o), {}, Vec(o * o), Vec(v * v)};
  sci_G_CC02(&R.E0, &R.E2, R.Gvo.data(), R.Gvvoo.data(), R.foo.data(), R.fvv.data(), B("oo"), B("vo"), B("vv"),
             B("oooo"), B("vooo"), B("vovo"), B("vvoo"), B("vvvo"), T.data(), int(o), int(v));
  return R;
}

inline Rotation sci_Y(const Blocks& B, const Vec& T, const Classes& k) {
  Rotation y = zero_rotation(k);
  sci_Y_CC02_c(out(y), in(T), mo(B), counts(k));
  return y;
}

inline Rotation sci_Y_plain(const Blocks& B, const Vec& T, const Classes& k) {
  Rotation y = zero_rotation(k);
  sci_Y_CC02(y.vo.data(), y.vvoo.data(), B("vo"), B("vooo"), B("vvoo"), B("vvvo"), T.data(), int(k.o), int(k.v));
  return y;
}

// J x (left = false) or J^T z (left = true) of the core kernels, onto zero outputs.
inline Rotation sci_product(const Blocks& B, const Vec& T, const Rotation& x, const Classes& k, bool left) {
  Rotation s = zero_rotation(k);
  auto kernel = left ? sci_YX_CC02_c : sci_GX_CC02_c;
  kernel(out(s), in(T), in(x), mo(B), counts(k));
  return s;
}

inline Rotation sci_product_plain(const Blocks& B, const Vec& T, const Rotation& x, const Classes& k, bool left) {
  Rotation s = zero_rotation(k);
  // With a nonzero start, a kernel that added to its outputs would give a visibly different
  // result.
  for (double& e : s.vo) e = 7;  // the plain kernels clear their outputs
  for (double& e : s.vvoo) e = 7;
  auto kernel = left ? sci_YX_CC02 : sci_GX_CC02;
  kernel(s.vo.data(), s.vvoo.data(), T.data(), x.vo.data(), x.vvoo.data(), B("oo"), B("vo"), B("vv"), B("oooo"),
         B("vooo"), B("vovo"), B("vvoo"), B("vvvo"), B("vvvv"), int(k.o), int(k.v));
  return s;
}

}  // namespace qv::test::cc02
