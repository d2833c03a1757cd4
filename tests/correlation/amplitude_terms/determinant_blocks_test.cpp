// The excitation-space blocks of the spin-orbital kernels against the
// determinant oracle: for a unit amplitude on each canonical excitation Y
// of level n (all its signed copies), the canonical element X of level m of
// what the kernel adds is <X| H - E0 |Y>, for every (m, n) the kernels of
// singles, doubles and triples couple (and doubles from quadruples).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "correlation/amplitude_terms/cis_matrices.hpp"
#include "correlation/amplitude_terms/determinant_oracle.hpp"
#include "correlation/amplitude_terms/doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_doubles_terms.hpp"
#include "correlation/amplitude_terms/singles_terms.hpp"
#include "correlation/amplitude_terms/triples_doubles_terms.hpp"
#include "correlation/amplitude_terms/triples_singles_terms.hpp"
#include "correlation/amplitude_terms/triples_triples_terms.hpp"

namespace qv {
namespace {

using namespace qv::test;

// Canonical excitations of one level: virtual indices then occupied ones,
// strictly ascending within each class.
std::vector<std::vector<I>> canonical(int level, I no, I nv) {
  std::vector<std::vector<I>> out;
  std::vector<I> t(2 * level);
  std::function<void(int)> fill = [&](int pos) {
    if (pos == 2 * level) {
      out.push_back(t);
      return;
    }
    const bool virt = pos < level;
    const I top = virt ? nv : no;
    const I first = (pos % level == 0) ? 0 : t[pos - 1] + 1;
    for (I x = first; x < top; ++x) {
      t[pos] = x;
      fill(pos + 1);
    }
  };
  fill(0);
  return out;
}

struct Case {
  const char* name;
  int m, n;
  std::function<void(double*, const double*)> apply;  // G_m += H T_n
};

TEST(DeterminantBlocks, SpinOrbitalKernelsAreTheHamiltonianBlocks) {
  const SpinSystem s = open_system(5, 3, 2, 5100);
  const DeterminantOracle oracle(s);
  const I no = s.no(), nv = s.nv();
  const int o = static_cast<int>(no), v = static_cast<int>(nv);
  const Vec foo = s.so_fock("oo"), fvv = s.so_fock("vv"), fvo = s.so_fock("vo");
  const Vec oooo = s.so_block("oooo"), vooo = s.so_block("vooo"), vovo = s.so_block("vovo"),
            vvoo = s.so_block("vvoo"), vvvo = s.so_block("vvvo"), vvvv = s.so_block("vvvv");
  const std::vector<Case> cases = {
      {"H1T1", 1, 1, [&](double* g, const double* t) { sci_H1T1(g, t, foo.data(), fvv.data(), vovo.data(), o, v); }},
      {"H2T1", 2, 1, [&](double* g, const double* t) { sci_H2T1(g, t, fvo.data(), vooo.data(), vvvo.data(), o, v); }},
      {"H1T2", 1, 2, [&](double* g, const double* t) { sci_H1T2(g, t, fvo.data(), vooo.data(), vvvo.data(), o, v); }},
      {"H2T2", 2, 2,
       [&](double* g, const double* t) {
         sci_H2T2(g, t, foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), o, v);
       }},
      {"H3T1", 3, 1, [&](double* g, const double* t) { sci_H3T1(g, t, vvoo.data(), o, v); }},
      {"H1T3", 1, 3, [&](double* g, const double* t) { sci_H1T3(g, t, vvoo.data(), o, v); }},
      {"H3T2", 3, 2, [&](double* g, const double* t) { sci_H3T2(g, t, fvo.data(), vooo.data(), vvvo.data(), o, v); }},
      {"H2T3", 2, 3, [&](double* g, const double* t) { sci_H2T3(g, t, fvo.data(), vooo.data(), vvvo.data(), o, v); }},
      {"H3T3", 3, 3,
       [&](double* g, const double* t) {
         sci_H3T3(g, t, foo.data(), fvv.data(), oooo.data(), vovo.data(), vvvv.data(), o, v);
       }},
      {"H2T4", 2, 4, [&](double* g, const double* t) { sci_H2T4(g, t, vvoo.data(), o, v); }},
  };
  auto det = [&](const std::vector<I>& t, int level) {
    std::vector<int> vir, occ;
    for (int q = 0; q < level; ++q) vir.push_back(int(t[q])), occ.push_back(int(t[level + q]));
    return oracle.excitation(vir, occ);
  };
  for (const Case& c : cases) {
    const auto targets = canonical(c.m, no, nv), sources = canonical(c.n, no, nv);
    double worst = 0, biggest = 0;
    for (std::size_t q = 0; q < sources.size(); q += (c.n == 3 ? 4 : 1)) {
      const Vec u = unit_excitation(sources[q], c.n, no, nv);
      Vec g(excitation_size(c.m, no, nv), 0.0);
      c.apply(g.data(), u.data());
      const State dy = det(sources[q], c.n), hy = oracle.hamiltonian(dy);
      for (const auto& x : targets) {
        const double want = oracle.element(det(x, c.m), dy, hy);
        worst = std::fmax(worst, std::fabs(g[position(x, c.m, no, nv)] - want));
        biggest = std::fmax(biggest, std::fabs(want));
      }
    }
    EXPECT_GT(biggest, 0.1) << c.name;
    EXPECT_LT(worst, 1e-12 * biggest) << c.name;
  }
  // The packed CIS matrix over the compounds a + Nv i.
  Vec h11(nv * no * (nv * no + 1) / 2, 0.0);
  sci_H11(h11.data(), foo.data(), fvv.data(), vovo.data(), o, v);
  double worst = 0;
  for (I p = 0; p < nv * no; ++p)
    for (I q = 0; q <= p; ++q) {
      const State dq = oracle.excitation({int(q % nv)}, {int(q / nv)}), hq = oracle.hamiltonian(dq);
      const double want = oracle.element(oracle.excitation({int(p % nv)}, {int(p / nv)}), dq, hq);
      worst = std::fmax(worst, std::fabs(h11[q + p * (p + 1) / 2] - want));
    }
  EXPECT_LT(worst, 1e-12);
}

}  // namespace
}  // namespace qv
