// Radial and internal-coordinate histograms (see histograms.hpp). Angle and
// torsion bins are shrunk so that pi is a whole number of them; the radial
// table names each shell by its middle radius.
// Tests: tests/geometry/dynamics/histograms_test.cpp.
#include "geometry/dynamics/histograms.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "molecule/molecule_basis/molecule_parser.hpp"

namespace qv {

namespace {

constexpr int kEntry = 5;  // int32 per coordinate-list entry
constexpr double kPi = std::numbers::pi;
constexpr double kDegreesPerRadian = 180.0 / std::numbers::pi;

// The bins of coordinate i occupy counts[offs[i]] up to, not including, counts[offs[i + 1]], so
// offs holds ncoord + 1 entries.
int bins_of(const int32_t* offs, int i) { return offs[i + 1] - offs[i]; }

}  // namespace

// Lays the histograms end to end by running sums; the return value is the number of counters that
// rabhist1 and rabhistp index.
int rabhist0(int32_t* offs, double* width, const int32_t* list, const double* vmax, const double* df, int ncoord) {
  offs[0] = 0;
  for (int i = 0; i < ncoord; ++i) {
    const int t = list[kEntry * i];
    const double d = df[std::min(std::max(t, 1), 3) - 1];
    int nb;
    // Only bonds read vmax: 10 with d = 0.3 gives 34 bins, the last reaching 10.2.
    if (t <= 1) {
      nb = static_cast<int>(std::ceil(vmax[i] / d));
      width[i] = d;
    } else {
      // Rounding up never widens a bin: d = 0.1 gives q = 32 and width pi/32 = 0.0982, hence 32
      // bins for an angle and 64 for a torsion, which spans 2 pi.
      const int q = static_cast<int>(std::ceil(kPi / d));
      width[i] = kPi / q;
      nb = t == 2 ? q : 2 * q;
    }
    offs[i + 1] = offs[i] + nb;
  }
  return offs[ncoord];
}

void rabhist1(int32_t* counts, const int32_t* offs, const int32_t* list, const double* values, const double* width,
              int ncoord) {
  for (int i = 0; i < ncoord; ++i) {
    double a = values[i];
    // Torsions are binned on 0 .. 2 pi: -pi/2 becomes 3 pi/2, bin 48 of 64.
    if (list[kEntry * i] > 2 && a < 0.0) a += 2.0 * kPi;
    const int nb = bins_of(offs, i);
    const double bin = std::floor(a / width[i]);
    // Clamped while still a double, since a large quotient may not fit an int. The last bin also
    // takes bonds beyond vmax and an angle of exactly pi.
    const int b = bin < 0.0 ? 0 : bin > nb - 1 ? nb - 1 : static_cast<int>(bin);
    ++counts[offs[i] + b];
  }
}

void rabhistp(const int32_t* counts, const int32_t* offs, const int32_t* list, const double* width, int ncoord,
              int npoints) {
  static const char* const kHeader[] = {"Bond", "Angle", "Torsion"};
  for (int kind = 1; kind <= 3; ++kind) {
    int jmin = -1, jmax = -1;
    double w = -1.0;
    bool mixed = false;
    for (int i = 0; i < ncoord; ++i) {
      if (list[kEntry * i] != kind) continue;
      if (w < 0.0) w = width[i];
      // One row label serves all columns of a kind, so their widths must be identical.
      if (width[i] != w || width[i] < 0.0) mixed = true;
      for (int b = 0; b < bins_of(offs, i); ++b) {
        if (counts[offs[i] + b] <= 0) continue;
        if (jmin < 0 || b < jmin) jmin = b;
        jmax = std::max(jmax, b);
      }
    }
    if (mixed) {
      std::printf("error!\n");
      continue;
    }
    if (jmin < 0) continue;
    std::printf("\nh%d># %s\n", kind, kHeader[kind - 1]);
    // A kind has kind + 1 atoms, one header line for each; the stored indices count from 0.
    for (int p = 1; p <= kind + 1; ++p) {
      std::printf("h%d>#%9s", kind, "");
      for (int i = 0; i < ncoord; ++i)
        if (list[kEntry * i] == kind) std::printf(" %8d", list[kEntry * i + p] + 1);
      std::printf("\n");
    }
    for (int j = jmin; j <= jmax; ++j) {
      if (kind == 1)
        std::printf("h%d>%10.6lf", kind, (j + 0.5) * w * kBohrAngstrom);
      else
        std::printf("h%d>%10.4lf", kind, (j + 0.5) * w * kDegreesPerRadian);
      for (int i = 0; i < ncoord; ++i) {
        if (list[kEntry * i] != kind) continue;
        // Bonds can differ in bin count through vmax; a shorter column is filled with zeros.
        const int n = j < bins_of(offs, i) ? counts[offs[i] + j] : 0;
        std::printf(" %8.6lf", static_cast<double>(n) / npoints);
      }
      std::printf("\n");
    }
  }
}

void rohist(int32_t* counts, const double* x, const double* centre, int nbins, int natoms, double dr) {
  for (int a = 0; a < natoms; ++a) {
    const double dx = x[3 * a] - centre[0], dy = x[3 * a + 1] - centre[1], dz = x[3 * a + 2] - centre[2];
    const double bin = std::floor(std::sqrt(dx * dx + dy * dy + dz * dz) / dr);
    // Atoms beyond the outermost shell are counted in it.
    ++counts[bin > nbins - 1 ? nbins - 1 : static_cast<int>(bin)];
  }
}

void rohist_print(const int32_t* counts, int nbins, int npoints, double dr) {
  // Empty outer shells are dropped, but the first shell stays.
  int last = nbins - 1;
  while (last > 0 && counts[last] <= 0) --last;
  std::printf("\n    r              n\n");
  const double shell = 4.0 * kPi / 3.0;
  int64_t running = 0;
  for (int i = 0; i <= last && nbins > 0; ++i) {
    const double rin = i * dr, rout = (i + 1) * dr;
    running += counts[i];
    // Number density per structure, in the shell and then in the whole sphere out to rout: for dr
    // = 1, shell 1 has volume 7 * 4.18879 = 29.32.
    std::printf(" %10.6lf %8d %11.8lf %11.8lf\n", 0.5 * (rin + rout), counts[i],
                counts[i] / ((rout * rout * rout - rin * rin * rin) * shell * npoints),
                running / (shell * rout * rout * rout * npoints));
  }
}

}  // namespace qv
