// The contraction kernels against their slow references (kernel_reference.hpp)
// on tensors without structure, No = 3 and Nv = 5 for the restricted members
// and unequal extents for the unrestricted ones, inside a process group
// (ctest runs 1, 2, 3 and 5 processes: with 5 some own no slice). The
// memory-blocked ladder also with an arena that leaves room for one slice
// per batch; F2 with e = 0 over a result full of NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "control/runtime/arena.hpp"
#include "control/runtime/process.hpp"
#include "control/runtime/record_store.hpp"
#include "correlation/sd/kernels/kernels.hpp"
#include "correlation/sd/records/records.hpp"
#include "kernel_reference.hpp"

namespace qv {
namespace {

namespace r = sd_rec;
using test::Dense;

// Record names of the operands (any names serve; these are of the family).
constexpr const char* kR = r::kGvvoo;
constexpr const char* kX = r::kRvvvv;
constexpr const char* kY = r::kTvvoo;

class Kernels : public testing::Test {
 protected:
  void SetUp() override {
    memm(nullptr, uint64_t{1} << 24, 0);
    char path[] = "";
    disk_open(path, -64);
  }
  void TearDown() override { disk_close(); }
};

using Shape = std::array<int64_t, 4>;
Dense make(int tag, const Shape& s) { return test::dense(tag, s[0], s[1], s[2], s[3]); }
Dense nan_tensor(const Shape& s) {
  Dense t = make(0, s);
  for (double& x : t.v) x = std::numeric_limits<double>::quiet_NaN();
  return t;
}

struct Case {
  std::string name;
  Dense R0, X, Y;
  std::function<void()> run;
  std::function<void(Dense&, const Dense&, const Dense&)> ref;
  Dense start() const { return R0; }
};

void check(const Case& k) {
  SCOPED_TRACE(k.name);
  test::put(kX, k.X);
  test::put(kY, k.Y);
  test::put(kR, k.R0);
  k.run();
  const Dense got = test::gather(kR, k.R0.d[0], k.R0.d[1], k.R0.d[2], k.R0.d[3]);
  Dense want = k.R0;
  k.ref(want, k.X, k.Y);
  EXPECT_LT(test::relative_error(got, want), 1e-12);
  disk_free(kR);
  disk_free(kY);
  disk_free(kX);
}

constexpr int No = 3, Nv = 5;
constexpr int Ni = 3, Nj = 2, Na = 4, Nb = 5;  // unequal spin extents
const Shape kVvoo{Nv, Nv, No, No}, kVvvv{Nv, Nv, Nv, Nv}, kOooo{No, No, No, No};
const Shape kAbij{Na, Nb, Ni, Nj}, kAbcd{Na, Nb, Na, Nb}, kIjij{Ni, Nj, Ni, Nj};

TEST_F(Kernels, PairPairMembersAreTheirFormulas) {
  using namespace test;
  const Case cases[] = {
      {"rsd_XabcdYcdij", pair_symmetric(make(1, kVvoo)), pair_symmetric(make(2, kVvvv)), pair_symmetric(make(3, kVvoo)),
       [] { rsd_XabcdYcdij(kR, kX, kY, No, Nv); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabcdYcdij(R, X, Y, 1.0, true); }},
      {"usd_XabcdYcdij full", make(1, kAbij), make(2, kAbcd), make(3, kAbij),
       [] { usd_XabcdYcdij(kR, kX, kY, Ni, Nj, Na, 0.7, Nb, 0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabcdYcdij(R, X, Y, 0.7, false); }},
      {"usd_XabcdYcdij tri", make(1, {Na, Na, Ni, Ni}), make(2, {Na, Na, Na, Na}), make(3, {Na, Na, Ni, Ni}),
       [] { usd_XabcdYcdij(kR, kX, kY, Ni, Ni, Na, 0.5, Na, 1); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabcdYcdij(R, X, Y, 0.5, true); }},
      {"rsd_XabijYcdij e=0", nan_tensor(kVvvv), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabijYcdij(kR, kX, kY, No, Nv, -0.8, 0.0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabijYcdij(R, X, Y, -0.8, 0.0, true); }},
      {"rsd_XabijYcdij e=2 adds", make(1, kVvvv), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabijYcdij(kR, kX, kY, No, Nv, 1.3, 2.0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabijYcdij(R, X, Y, 1.3, 2.0, true); }},
      {"usd_XabijYcdij", make(1, kAbcd), make(2, kAbij), make(3, kAbij),
       [] { usd_XabijYcdij(kR, kX, kY, Ni, Nj, Na, 0.9, 1.0, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabijYcdij(R, X, Y, 0.9, 1.0, false); }},
      {"rsd_XijklYabkl", make(1, kVvoo), make(2, kOooo), make(3, kVvoo), [] { rsd_XijklYabkl(kR, kX, kY, No, Nv); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, 1.0, false); }},
      {"usd_XijklYabkl", make(1, kAbij), make(2, kIjij), make(3, kAbij),
       [] { usd_XijklYabkl(kR, kX, kY, Ni, Nj, Na, -0.3, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, -0.3, false); }},
      {"rsd_XklijYabkl", make(1, kVvoo), make(2, kOooo), make(3, kVvoo),
       [] { rsd_XklijYabkl(kR, kX, kY, No, Nv, 0.6); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, 0.6, true); }},
      {"usd_XklijYabkl", make(1, kAbij), make(2, kIjij), make(3, kAbij),
       [] { usd_XklijYabkl(kR, kX, kY, Ni, Nj, Na, 1.1, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XijklYabkl(R, X, Y, 1.1, true); }},
      {"rsd_XabklYabij mode -2 e=0", nan_tensor(kOooo), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabklYabij(kR, kX, kY, No, Nv, -2, 1.0, 0.0); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabklYabij(R, X, Y, 1.0, 0.0, true); }},
      {"rsd_XabklYabij mode 1", make(1, kOooo), make(2, kVvoo), make(3, kVvoo),
       [] { rsd_XabklYabij(kR, kX, kY, No, Nv, 1, -0.4, 0.5); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabklYabij(R, X, Y, -0.4, 0.5, false); }},
      {"usd_XabklYabij", make(1, kIjij), make(2, kAbij), make(3, kAbij),
       [] { usd_XabklYabij(kR, kX, kY, Ni, Nj, Na, 0.8, -1.5, Nb); },
       [](Dense& R, const Dense& X, const Dense& Y) { ref_XabklYabij(R, X, Y, 0.8, -1.5, false); }},
  };
  for (const Case& k : cases) check(k);
}

// With R, Y and X pair-symmetric the triangular ladder and the pair
// symmetrisation give R + the whole sum; a nearly full arena (one slice per
// batch) changes nothing.
TEST_F(Kernels, LadderWithPairSymmetrisationIsTheWholeSum) {
  const Dense R0 = test::pair_symmetric(make(4, kVvoo)), X = test::pair_symmetric(make(5, kVvvv)),
              Y = test::pair_symmetric(make(6, kVvoo));
  Dense want = R0;
  test::ref_XabcdYcdij(want, X, Y, 1.0, false);
  for (bool squeeze : {false, true}) {
    SCOPED_TRACE(squeeze ? "one slice per batch" : "one batch");
    test::put(kX, X);
    test::put(kY, Y);
    test::put(kR, R0);
    void* hog = nullptr;
    if (squeeze) {
      uint64_t free_bytes = 0;
      memm(&free_bytes, 0, 'm');
      // Room for the fixed part and one and a half slots of the batch.
      const uint64_t keep = 8 * (Nv * Nv * Nv + No * Nv + 3 * No * Nv * Nv) + 128;
      hog = memm(nullptr, free_bytes - keep, 1);
      EXPECT_EQ(sd::batch_slices(2 * No * Nv * Nv, Nv * Nv * Nv + No * Nv, No), 1);
    } else {
      EXPECT_EQ(sd::batch_slices(2 * No * Nv * Nv, Nv * Nv * Nv + No * Nv, No), No);
    }
    rsd_XabcdYcdij(kR, kX, kY, No, Nv);
    if (hog != nullptr) arena_free(hog);
    rsd_Xbaji(kR, No, Nv, 0);
    EXPECT_LT(test::relative_error(test::gather(kR, Nv, Nv, No, No), want), 1e-12);
    disk_free(kR);
    disk_free(kY);
    disk_free(kX);
  }
}

TEST_F(Kernels, PairExchanges) {
  const Dense X = make(7, kVvoo);
  struct Row {
    const char* name;
    std::function<void()> run;
    Dense want;
  };
  const Row rows[] = {
      {"rsd_Xbaji 0", [] { rsd_Xbaji(kX, No, Nv, 0); }, test::ref_Xbaji(X, 0, false)},
      {"rsd_Xbaji 1", [] { rsd_Xbaji(kX, No, Nv, 1); }, test::ref_Xbaji(X, 1, false)},
      {"rsd_Xbaji 1 twice", [] { rsd_Xbaji(kX, No, Nv, 1), rsd_Xbaji(kX, No, Nv, 1); }, X},
      {"usd_Xbaji", [] { usd_Xbaji(kX, No, Nv); }, test::ref_Xbaji(X, 0, true)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    test::put(kX, X);
    row.run();
    EXPECT_LT(test::relative_error(test::gather(kX, Nv, Nv, No, No), row.want), 1e-15);
    disk_free(kX);
  }
}

// The ring and mixed-class members, with their switches.
TEST_F(Kernels, ParticleHoleMembersAreTheirFormulas) {
  using test::ref_apply;
  constexpr int Nk = 4, Nc = 3;
  // Restricted adapted operands.
  auto xr = [](const Dense& X, int xmode, int64_t a, int64_t c, int64_t i, int64_t k) {
    return xmode == -1  ? X.at(c, a, i, k)
           : xmode == 2 ? 2.0 * X.at(a, c, i, k) - X.at(c, a, i, k)
                        : X.at(a, c, i, k);
  };
  auto yr = [](const Dense& Y, int ymode, int64_t c, int64_t b, int64_t k, int64_t j) {
    return ymode == 2    ? 2.0 * Y.at(c, b, k, j) - Y.at(b, c, k, j)
           : ymode == -2 ? 2.0 * Y.at(b, c, k, j) - Y.at(c, b, k, j)
           : ymode == -1 ? Y.at(b, c, k, j)
                         : Y.at(c, b, k, j);
  };
  std::vector<Case> cases;
  struct Ring {
    int rmode, xmode, ymode;
    double c, e;
  };
  for (const Ring& g : {Ring{1, 1, 2, 2.0, 1.0}, Ring{1, -1, 1, -2.0, 1.0}, Ring{-1, -1, -1, -2.0, 1.0},
                        Ring{1, 2, -2, 0.7, 0.0}, Ring{-1, 3, 5, 1.1, -0.5}}) {
    cases.push_back({"rsd_XacikYcbkj " + std::to_string(g.rmode) + std::to_string(g.xmode) + std::to_string(g.ymode),
                     g.e == 0.0 ? nan_tensor(kVvoo) : make(1, kVvoo), make(2, kVvoo), make(3, kVvoo),
                     [g] { rsd_XacikYcbkj(kR, kX, kY, No, Nv, g.rmode, g.c, g.e, g.xmode, g.ymode); },
                     [g, xr, yr](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, g.e, g.c, g.rmode == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < No; ++k)
                           for (int64_t c = 0; c < Nv; ++c) s += xr(X, g.xmode, a, c, i, k) * yr(Y, g.ymode, c, b, k, j);
                         return s;
                       });
                     }});
    const int xm = g.xmode == -1 ? -1 : 1, ym = g.ymode == -2 ? 0 : g.ymode;
    cases.push_back({"rsd_XcakiYcbkj " + std::to_string(g.rmode) + std::to_string(xm) + std::to_string(ym),
                     make(1, kVvoo), make(2, kVvoo), make(3, kVvoo),
                     [g, xm, ym] { rsd_XcakiYcbkj(kR, kX, kY, No, Nv, g.rmode, g.c, g.e, xm, ym); },
                     [g, xm, ym, yr](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, g.e, g.c, g.rmode == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < No; ++k)
                           for (int64_t c = 0; c < Nv; ++c)
                             s += (xm == 1 ? X.at(c, a, k, i) : X.at(a, c, k, i)) * yr(Y, ym, c, b, k, j);
                         return s;
                       });
                     }});
  }
  for (int mode : {1, -1, 2, 5})
    cases.push_back({"rsd_XacikYcbkj_H22 " + std::to_string(mode), make(1, kVvoo), make(2, kVvoo), make(3, kVvoo),
                     [mode] { rsd_XacikYcbkj_H22(kR, kX, kY, No, Nv, mode, 0.9, 1.5); },
                     [mode](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, 1.5, 0.9, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < No; ++k)
                           for (int64_t c = 0; c < Nv; ++c) {
                             if (mode == 1) s += X.at(a, c, i, k) * Y.at(c, b, k, j) + X.at(b, c, i, k) * Y.at(c, a, k, j);
                             if (mode == -1) s += X.at(c, a, i, k) * Y.at(c, b, k, j) + X.at(c, b, i, k) * Y.at(c, a, k, j);
                             if (mode == 2)
                               s += X.at(a, c, i, k) * (2.0 * Y.at(c, b, k, j) - Y.at(b, c, k, j)) -
                                    X.at(c, a, i, k) * Y.at(c, b, k, j);
                           }
                         return s;
                       });
                     }});
  // Unrestricted rings: a Na, b Nb, c Nc, i Ni, j Nj, k Nk; stored blocks by code.
  for (const auto& [mx, my, mr] : {std::tuple{1, 1, 1}, {-1, 1, -1}, {1, -1, 1}, {-1, -1, -1}}) {
    const std::string tag = std::to_string(mx) + std::to_string(my) + std::to_string(mr);
    const Shape sr = mr == 1 ? Shape{Na, Nb, Ni, Nj} : Shape{Nb, Na, Ni, Nj};
    auto rx = [mx](const Dense& X, int64_t a, int64_t c, int64_t i, int64_t k) {
      return mx == 1 ? X.at(a, c, i, k) : X.at(c, a, i, k);
    };
    cases.push_back({"usd_XacikYcbkj " + tag, make(1, sr), make(2, mx == 1 ? Shape{Na, Nc, Ni, Nk} : Shape{Nc, Na, Ni, Nk}),
                     make(3, my == 1 ? Shape{Nc, Nb, Nk, Nj} : Shape{Nb, Nc, Nk, Nj}),
                     [=] { usd_XacikYcbkj(kR, kX, kY, Ni, Nj, Nk, 0.6, 1.0, Na, Nb, Nc, mx, my, mr); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, 1.0, 0.6, mr == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < Nk; ++k)
                           for (int64_t c = 0; c < Nc; ++c)
                             s += rx(X, a, c, i, k) * (my == 1 ? Y.at(c, b, k, j) : Y.at(b, c, k, j));
                         return s;
                       });
                     }});
    cases.push_back({"usd_XacikYbcjk " + tag, nan_tensor(sr),
                     make(2, mx == 1 ? Shape{Na, Nc, Ni, Nk} : Shape{Nc, Na, Ni, Nk}),
                     make(3, my == -1 ? Shape{Nb, Nc, Nj, Nk} : Shape{Nc, Nb, Nj, Nk}),
                     [=] { usd_XacikYbcjk(kR, kX, kY, Ni, Nj, Nk, -0.4, 0.0, Na, Nb, Nc, mx, my, mr); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, 0.0, -0.4, mr == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < Nk; ++k)
                           for (int64_t c = 0; c < Nc; ++c)
                             s += rx(X, a, c, i, k) * (my == -1 ? Y.at(b, c, j, k) : Y.at(c, b, j, k));
                         return s;
                       });
                     }});
    cases.push_back({"usd_XcakiYcbkj " + tag, make(1, sr), make(2, mx == 1 ? Shape{Nc, Na, Nk, Ni} : Shape{Na, Nc, Nk, Ni}),
                     make(3, my == 1 ? Shape{Nc, Nb, Nk, Nj} : Shape{Nb, Nc, Nk, Nj}),
                     [=] { usd_XcakiYcbkj(kR, kX, kY, Ni, Nj, Nk, 1.2, 0.5, Na, Nb, Nc, mx, my, mr); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, 0.5, 1.2, mr == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < Nk; ++k)
                           for (int64_t c = 0; c < Nc; ++c)
                             s += (mx == 1 ? X.at(c, a, k, i) : X.at(a, c, k, i)) *
                                  (my == 1 ? Y.at(c, b, k, j) : Y.at(b, c, k, j));
                         return s;
                       });
                     }});
  }
  // Exchange rings.
  for (const auto& [xm, ym, rm] : {std::tuple{1, 1, 1}, {-1, 1, 1}, {1, -1, -1}, {-1, -1, 1}}) {
    cases.push_back({"rsd_XalikYbkjl " + std::to_string(xm) + std::to_string(ym) + std::to_string(rm), make(1, kVvoo),
                     make(2, {Nv, No, No, No}), make(3, {Nv, No, No, No}),
                     [=] { rsd_XalikYbkjl(kR, kX, kY, No, Nv, xm, 0.8, ym, rm); },
                     [=](Dense& R, const Dense& X, const Dense& Y) {
                       ref_apply(R, 1.0, 0.8, rm == -1, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                         double s = 0.0;
                         for (int64_t k = 0; k < No; ++k)
                           for (int64_t l = 0; l < No; ++l)
                             s += (xm == -1 ? X.at(a, l, k, i) : X.at(a, l, i, k)) *
                                  (ym == -1 ? Y.at(b, k, l, j) : Y.at(b, k, j, l));
                         return s;
                       });
                     }});
  }
  cases.push_back({"usd_XalikYbkjl", make(1, kAbij), make(2, {Na, Nk, Ni, Nk}), make(3, {Nb, Nk, Nj, Nk}),
                   [] { usd_XalikYbkjl(kR, kX, kY, Ni, Nj, Nk, -0.7, Na, Nb); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, -0.7, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Nk; ++k)
                         for (int64_t l = 0; l < Nk; ++l) s += X.at(a, l, i, k) * Y.at(b, k, j, l);
                       return s;
                     });
                   }});
  cases.push_back({"usd_XblkiYaklj", make(1, kAbij), make(2, {Nb, Ni, Nj, Ni}), make(3, {Na, Nj, Ni, Nj}),
                   [] { usd_XblkiYaklj(kR, kX, kY, Ni, Nj, Na, 0.3, Nb); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, 0.3, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Nj; ++k)
                         for (int64_t l = 0; l < Ni; ++l) s += X.at(b, l, k, i) * Y.at(a, k, l, j);
                       return s;
                     });
                   }});
  cases.push_back({"rsd_XabckYckij", make(1, kVvoo), make(2, {Nv, Nv, Nv, No}), make(3, {Nv, No, No, No}),
                   [] { rsd_XabckYckij(kR, kX, kY, No, Nv, 1.4); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, 1.4, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < No; ++k)
                         for (int64_t c = 0; c < Nv; ++c) s += X.at(a, b, c, k) * Y.at(c, k, i, j);
                       return s;
                     });
                   }});
  constexpr int N4 = 4;
  cases.push_back({"usd_XabckYckij", make(1, {Nc, N4, Ni, Nj}), make(2, {Nc, N4, Nc, Nj}), make(3, {Nc, Nj, Ni, Nj}),
                   [] { usd_XabckYckij(kR, kX, kY, Ni, Nj, Nc, -1.1, N4); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, -1.1, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Nj; ++k)
                         for (int64_t c = 0; c < Nc; ++c) s += X.at(a, b, c, k) * Y.at(c, k, i, j);
                       return s;
                     });
                   }});
  cases.push_back({"usd_XbackYckji", make(1, kAbij), make(2, {Nb, Na, Nb, Ni}), make(3, {Nb, Ni, Nj, Ni}),
                   [] { usd_XbackYckji(kR, kX, kY, Ni, Nj, Na, 0.45, Nb); },
                   [](Dense& R, const Dense& X, const Dense& Y) {
                     ref_apply(R, 1.0, 0.45, false, [&](int64_t a, int64_t b, int64_t i, int64_t j) {
                       double s = 0.0;
                       for (int64_t k = 0; k < Ni; ++k)
                         for (int64_t c = 0; c < Nb; ++c) s += X.at(b, a, c, k) * Y.at(c, k, j, i);
                       return s;
                     });
                   }});
  for (const Case& k : cases) check(k);
}

}  // namespace
}  // namespace qv
