// Readers of the groups "basis" and "ecp" of the AM data file.
//
// "basis", per element until "$end": Z lmax, then for l = 0 .. lmax:
// nprim ncont, ncont shell energies (core shells of l, then the o function
// when l <= L, then the v function when l <= Lv), and per primitive its
// exponent and ncont coefficients. A kept element's lmax must be
// max(L, Lv, lcore) and its ncont nc[l] + (l <= L) + (l <= Lv); coefficients
// are stored divided by sqrt(S1r(2l + 2, 2 alpha)), the norm of the
// primitive's radial part, so that a primitive enters with unit norm times
// its coefficient. Core energies must be negative: the reference integrals
// take the square root of minus the energy.
//
// "ecp", per element until "$end": Z, core electrons replaced (Z - ne_tot for
// a kept element), channels nch (at most 4); when nch >= 0 a zero count, then
// per channel a term count (at most 4) and the terms a n b of a r^n e^(-b r^2).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/am/am.hpp"
#include "models/am/integrals/am_data.hpp"
#include "molecule/molecule_basis/elements.hpp"
#include "molecule/molecule_basis/radial_integrals.hpp"
#include "runtime/process.hpp"

namespace qv {

namespace {

using namespace amd;

constexpr char kBasis[] = "basis";
constexpr char kEcpGroup[] = "ecp";

int slot_of(const unsigned char* b, int z) { return get_i(b, kSlot + 4 * z); }

// Reads the shells of one element into element block e (of b); false after
// the error line. kept: e is the element's own block, whose counts bind.
bool read_shells(const AmDataFile& file, unsigned char* b, int64_t e, int z, int lmax, bool kept) {
  FILE* f = file.f;
  const int lo = get_i(b, e + kL), lv = get_i(b, e + kLv);
  for (int l = 0; l <= lmax; ++l) {
    int nprim = 0, ncont = 0;
    if (std::fscanf(f, "%d%d", &nprim, &ncont) != 2) {
      am_report(file, kBasis, "atom %d, l = %d: primitive and contraction counts expected", z, l);
      return false;
    }
    const int nc = get_i(b, e + kNc + 4 * l);
    if (nprim < 0 || nprim > kMaxPrim || ncont < 0) {
      am_report(file, kBasis, "atom %d, l = %d: %d primitives, %d contractions (at most %d primitives)", z, l, nprim,
                ncont, kMaxPrim);
      return false;
    }
    const int want = nc + (l <= lo) + (l <= lv);
    if (kept && ncont != want) {
      am_report(file, kBasis, "atom %d, l = %d: %d contractions, the \"am\" entry gives %d", z, l, ncont, want);
      return false;
    }
    set_i(b, e + kNprim + 4 * l, nprim);
    // Where contracted function i of this l goes: core shell i, o, v, or
    // dropped (-1); energies, then the coefficient of primitive k.
    enum class Kind { core, o, v, none };
    auto kind = [&](int i) {
      if (i < nc) return Kind::core;
      if (i == nc && l <= lo) return Kind::o;
      if (l <= lv) return Kind::v;
      return Kind::none;
    };
    auto energy_at = [&](int i) -> int64_t {
      switch (kind(i)) {
        case Kind::core:
          return e + kEc + 8 * (kMaxCore * l + i);
        case Kind::o:
          return e + kEo + 8 * l;
        case Kind::v:
          return e + kEv + 8 * l;
        default:
          return -1;
      }
    };
    auto coefficient_at = [&](int i, int k) -> int64_t {
      switch (kind(i)) {
        case Kind::core:
          return e + kCc + 8 * ((kMaxCore * l + i) * kMaxPrim + k);
        case Kind::o:
          return e + kCo + 8 * (kMaxPrim * l + k);
        case Kind::v:
          return e + kCv + 8 * (kMaxPrim * l + k);
        default:
          return -1;
      }
    };
    for (int i = 0; i < ncont; ++i) {
      double energy = 0;
      if (std::fscanf(f, "%lf", &energy) != 1) {
        am_report(file, kBasis, "atom %d, l = %d: shell energy %d of %d missing", z, l, i + 1, ncont);
        return false;
      }
      if (!am_finite(file, kBasis, "shell energy", energy)) return false;
      if (kept && i < nc && !(energy < 0)) {
        am_report(file, kBasis, "atom %d, l = %d: core shell energy %g is not negative", z, l, energy);
        return false;
      }
      if (const int64_t at = energy_at(i); at >= 0) set_d(b, at, energy);
    }
    for (int k = 0; k < nprim; ++k) {
      double alpha = 0;
      if (std::fscanf(f, "%lf", &alpha) != 1) {
        am_report(file, kBasis, "atom %d, l = %d: exponent of primitive %d missing", z, l, k + 1);
        return false;
      }
      if (!am_finite(file, kBasis, "exponent", alpha)) return false;
      if (kept && !(alpha > 0)) {
        am_report(file, kBasis, "atom %d, l = %d: exponent %g is not positive", z, l, alpha);
        return false;
      }
      set_d(b, e + kAlpha + 8 * (kMaxPrim * l + k), alpha);
      const double scale = alpha > 0 ? 1.0 / std::sqrt(S1r(2 * l + 2, 2 * alpha)) : 0.0;
      for (int i = 0; i < ncont; ++i) {
        double c = 0;
        if (std::fscanf(f, "%lf", &c) != 1) {
          am_report(file, kBasis, "atom %d, l = %d: coefficient %d of primitive %d missing", z, l, i + 1, k + 1);
          return false;
        }
        if (!am_finite(file, kBasis, "coefficient", c)) return false;
        if (const int64_t at = coefficient_at(i, k); at >= 0) set_d(b, at, c * scale);
      }
    }
  }
  return true;
}

}  // namespace

int am_inpbas(const AmDataFile& file, unsigned char* b) {
  if (!am_find_group(file, kBasis)) {
    std::printf("\n AM data file '%s': no group $basis\n", file.path);
    return -1;
  }
  std::vector<unsigned char> scratch(kElementBytes, 0);
  const int nel = get_i(b, kNel);
  std::vector<char> seen(static_cast<size_t>(nel), 0);
  while (!am_at_end(file)) {
    int z = 0, lmax = 0;
    if (std::fscanf(file.f, "%d%d", &z, &lmax) != 2) {
      am_report(file, kBasis, "atomic number and lmax or \"$end\" expected");
      return 1;
    }
    if (z < 1 || z > kMaxZ) {
      am_report(file, kBasis, "atomic number %d outside 1 .. %d", z, kMaxZ);
      return 1;
    }
    if (lmax > kMaxL) {
      am_report(file, kBasis, "atom %d: lmax = %d above %d", z, lmax, kMaxL);
      return 1;
    }
    const int k = slot_of(b, z);
    if (k < 0) {
      if (lmax < 0) continue;
      // Read over an element nobody asked for: no counts bind it.
      std::memset(scratch.data(), 0, scratch.size());
      set_i(scratch.data(), kL, -1);
      set_i(scratch.data(), kLv, -1);
      if (!read_shells(file, scratch.data(), 0, z, lmax, false)) return 1;
    } else {
      const int64_t e = element(k);
      int want = get_i(b, e + kL);
      if (get_i(b, e + kLv) > want) want = get_i(b, e + kLv);
      if (get_i(b, e + kLcore) > want) want = get_i(b, e + kLcore);
      if (lmax != want) {
        am_report(file, kBasis, "atom %d: lmax = %d, the \"am\" entry needs %d", z, lmax, want);
        return 1;
      }
      if (seen[k]) {
        am_report(file, kBasis, "atom %d is given twice", z);
        return 1;
      }
      seen[k] = 1;
      if (lmax >= 0 && !read_shells(file, b, e, z, lmax, true)) return 1;
    }
    std::printf(" %s", atsymb(z));
  }
  std::printf("\n");
  for (int k = 0; k < nel; ++k) {
    const int64_t e = element(k);
    const int needs = get_i(b, e + kL) >= 0 || get_i(b, e + kLv) >= 0 || get_i(b, e + kLcore) >= 0;
    if (needs && !seen[k]) {
      am_report(file, kBasis, "atom %d has no basis entry", get_i(b, e + kZ));
      return 1;
    }
  }
  return 0;
}

int am_inpecp(const AmDataFile& file, unsigned char* b) {
  if (!am_find_group(file, kEcpGroup)) {
    std::printf("\n AM data file '%s': no group $ecp (the header gives ecp > 0)\n", file.path);
    stop();
  }
  std::vector<unsigned char> scratch(kElementBytes, 0);
  while (!am_at_end(file)) {
    int z = 0, core = 0, nch = 0;
    if (std::fscanf(file.f, "%d%d%d", &z, &core, &nch) != 3) {
      am_report(file, kEcpGroup, "atomic number, core electrons and channels or \"$end\" expected");
      stop();
    }
    if (z < 1 || z > kMaxZ) {
      am_report(file, kEcpGroup, "atomic number %d outside 1 .. %d", z, kMaxZ);
      stop();
    }
    if (nch > kMaxEcpChannels) {
      am_report(file, kEcpGroup, "atom %d: %d channels, at most %d", z, nch, kMaxEcpChannels);
      stop();
    }
    const int k = slot_of(b, z);
    unsigned char* block = k >= 0 ? b : scratch.data();
    const int64_t e = k >= 0 ? element(k) : 0;
    if (k >= 0) {
      const int valence = get_i(b, e + kNeTot);
      if (core != z - valence) {
        am_report(file, kEcpGroup, "atom %d: %d core electrons, the \"am\" entry gives %d", z, core, z - valence);
        stop();
      }
      set_i(b, e + kLcore, nch - 1);
    }
    if (nch >= 0) {
      int first = -1;
      if (std::fscanf(file.f, "%d", &first) != 1 || first != 0) {
        am_report(file, kEcpGroup, "atom %d: the first term count must be 0", z);
        stop();
      }
      for (int l = 0; l < nch; ++l) {
        int terms = 0;
        if (std::fscanf(file.f, "%d", &terms) != 1 || terms < 0 || terms > kMaxEcpTerms) {
          am_report(file, kEcpGroup, "atom %d, channel %d: term count missing or above %d", z, l, kMaxEcpTerms);
          stop();
        }
        set_i(block, e + kNecp + 4 * l, terms);
        for (int j = 0; j < terms; ++j) {
          double a = 0, bexp = 0;
          int n = 0;
          if (std::fscanf(file.f, "%lf%d%lf", &a, &n, &bexp) != 3) {
            am_report(file, kEcpGroup, "atom %d, channel %d: term %d of %d incomplete", z, l, j + 1, terms);
            stop();
          }
          if (!am_finite(file, kEcpGroup, "coefficient", a) || !am_finite(file, kEcpGroup, "exponent", bexp)) stop();
          set_d(block, e + kEcpA + 8 * (kMaxEcpTerms * l + j), a);
          set_i(block, e + kEcpN + 4 * (kMaxEcpTerms * l + j), n);
          set_d(block, e + kEcpB + 8 * (kMaxEcpTerms * l + j), bexp);
        }
      }
    }
    std::printf(" %s", atsymb(z));
  }
  std::printf("\n");
  return 0;
}

}  // namespace qv
