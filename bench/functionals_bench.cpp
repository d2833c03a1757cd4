// Time per grid point of the point evaluator GGA at derivative orders 1 and 2
// for BLYP, PBE and B3LYP, beside libxc's spin-polarised kernels on the same
// points (when libxc-dev was found at configure time; the program itself
// never links it), and at order 3 (the TDDFT gradients' kernels, most of it
// the chain rule back through the small-density damping) for PBE and VWN. The points sample an atom-like density from its core to
// its tail (rho_a = 0.5 e^(-1.7 r), rho_b = 0.9 rho_a, gradients along r).
//   bench/bench_functionals --benchmark_filter=BLYP
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "dft/xc/functional_names.hpp"
#include "dft/xc/point_evaluator.hpp"

#ifdef QV_BENCH_LIBXC
#include <xc.h>
#endif

namespace {

constexpr int kPoints = 4096;

struct Grid {
  std::vector<double> d;                  // 8 per point: alpha (rho, x, y, z), beta
  std::vector<double> rho, sigma;         // libxc's variables, 2 and 3 per point
};

const Grid& grid() {
  static const Grid g = [] {
    Grid s;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    s.d.resize(8 * kPoints);
    s.rho.resize(2 * kPoints);
    s.sigma.resize(3 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
      const double r = 0.05 + 10.0 * u(gen), ct = 2 * u(gen) - 1, ph = 6.283185307179586 * u(gen);
      const double st = std::sqrt(1 - ct * ct), dir[3] = {st * std::cos(ph), st * std::sin(ph), ct};
      const double ra = 0.5 * std::exp(-1.7 * r) * (1 + 0.1 * u(gen)), rb = 0.9 * ra;
      double* p = &s.d[8 * i];
      p[0] = ra;
      p[4] = rb;
      for (int k = 0; k < 3; ++k) {
        p[1 + k] = -1.7 * ra * dir[k];
        p[5 + k] = -1.7 * rb * dir[k];
      }
      s.rho[2 * i] = ra;
      s.rho[2 * i + 1] = rb;
      s.sigma[3 * i] = p[1] * p[1] + p[2] * p[2] + p[3] * p[3];
      s.sigma[3 * i + 1] = p[1] * p[5] + p[2] * p[6] + p[3] * p[7];
      s.sigma[3 * i + 2] = p[5] * p[5] + p[6] * p[6] + p[7] * p[7];
    }
    return s;
  }();
  return g;
}

qv::FunctionalDescriptor named(const char* name) {
  qv::FunctionalDescriptor f{};
  f.rho_floor = qv::kRhoFloor;
  qv::xcname(&f, name);
  const bool becke = f.xcode == 8 || f.xcode == 10;
  f.zero[0] = becke ? 1.52587890625e-05 : 7.62939453125e-06;
  f.zero[1] = becke ? 0.0001220703125 : 6.103515625e-05;
  return f;
}

void quorvel(benchmark::State& state, const char* name) {
  const int order = static_cast<int>(state.range(0));
  const qv::FunctionalDescriptor f = named(name);
  const Grid& g = grid();
  double e[3], v1a[4], v1b[4], v2aa[10], v2ab[16], v2bb[10], sum = 0;
  double* higher[qv::kGgaHigherCount] = {v2aa, v2ab, v2bb, nullptr, nullptr, nullptr, nullptr};
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) {
      qv::GGA(e, v1a, v1b, higher, &g.d[8 * i], &g.d[8 * i + 4], &f, order);
      sum += e[0] + v1a[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

// Order 3: every block, as the excited-state gradients ask for them.
void quorvel3(benchmark::State& state, const char* name) {
  const qv::FunctionalDescriptor f = named(name);
  const Grid& g = grid();
  double e[3], v1a[4], v1b[4], v2[36], v3[120], sum = 0;
  double* higher[qv::kGgaHigherCount] = {v2, v2 + 10, v2 + 26, v3, v3 + 20, v3 + 60, v3 + 100};
  for (auto _ : state) {
    for (int i = 0; i < kPoints; ++i) {
      qv::GGA(e, v1a, v1b, higher, &g.d[8 * i], &g.d[8 * i + 4], &f, 3);
      sum += e[0] + v1a[0] + v3[0];
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}

#ifdef QV_BENCH_LIBXC
// libxc over the same points: the listed functionals one after the other, as
// a program combining them would call it.
void libxc(benchmark::State& state, std::vector<int> ids) {
  const int order = static_cast<int>(state.range(0));
  const Grid& g = grid();
  std::vector<xc_func_type> fs(ids.size());
  for (size_t k = 0; k < ids.size(); ++k) xc_func_init(&fs[k], ids[k], XC_POLARIZED);
  std::vector<double> zk(kPoints), vrho(2 * kPoints), vsigma(3 * kPoints), v2rho2(3 * kPoints),
      v2rhosigma(6 * kPoints), v2sigma2(6 * kPoints);
  for (auto _ : state) {
    for (xc_func_type& f : fs) {
      if (order == 1)
        xc_gga_exc_vxc(&f, kPoints, g.rho.data(), g.sigma.data(), zk.data(), vrho.data(), vsigma.data());
      else
        xc_gga_exc_vxc_fxc(&f, kPoints, g.rho.data(), g.sigma.data(), zk.data(), vrho.data(), vsigma.data(),
                           v2rho2.data(), v2rhosigma.data(), v2sigma2.data());
    }
    benchmark::DoNotOptimize(zk.data());
    benchmark::DoNotOptimize(v2sigma2.data());
  }
  for (xc_func_type& f : fs) xc_func_end(&f);
  state.SetItemsProcessed(state.iterations() * kPoints);
}

BENCHMARK_CAPTURE(libxc, BLYP, std::vector<int>{XC_GGA_X_B88, XC_GGA_C_LYP})->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(libxc, PBE, std::vector<int>{XC_GGA_X_PBE, XC_GGA_C_PBE})->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(libxc, B3LYP, std::vector<int>{XC_HYB_GGA_XC_B3LYP})->Arg(1)->Arg(2);
#endif

BENCHMARK_CAPTURE(quorvel, BLYP, "BLYP")->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(quorvel, PBE, "PBE")->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(quorvel, B3LYP, "B3LYP")->Arg(1)->Arg(2);
BENCHMARK_CAPTURE(quorvel3, PBE, "PBE");
BENCHMARK_CAPTURE(quorvel3, VWN, "VWN");

}  // namespace
