// The working block of the unrestricted doubles drivers (CID, CCD): the 17
// blocks of UciBlocks read whole, then T2aa, T2bb, T2ab and G2aa, G2bb,
// G2ab; each input array is reused as its density block afterwards. Also
// the sizes of the 27 blocks the other unrestricted drivers read.
#pragma once
#include <cstdint>
#include <functional>

#include "correlation/in_core/cid_drivers.hpp"
#include "numlib/numerics/vector.hpp"
#include "runtime/arena.hpp"
#include "runtime/record_store.hpp"

namespace qv {

// The unrestricted block sizes in the order of UciBlocks.
inline void uci_sizes(int64_t* s, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const int64_t list[17] = {oa * oa,           ob * ob,           va * va,           vb * vb,
                            oa * oa * oa * oa, ob * ob * ob * ob, oa * ob * oa * ob, va * va * oa * oa,
                            vb * vb * ob * ob, va * vb * oa * ob, va * oa * va * oa, vb * ob * vb * ob,
                            va * ob * va * ob, vb * oa * vb * oa, va * va * va * va, vb * vb * vb * vb,
                            va * vb * va * vb};
  for (int k = 0; k < 17; ++k) s[k] = list[k];
}

// The sizes of the 27 blocks the unrestricted CCSD, CISD and state drivers
// read, in their order: Fooa, Foob, Fvoa, Fvob, Fvva, Fvvb, Rooooaa,
// Roooobb, Rooooab, Rvoooaa, Rvooobb, Rvoooab, Rvoooba, Rvvooaa, Rvvoobb,
// Rvvooab, Rvovoaa, Rvovobb, Rvovoab, Rvovoba, Rvvvoaa, Rvvvobb, Rvvvoab,
// Rvvvoba, Rvvvvaa, Rvvvvbb, Rvvvvab.
inline void uci_in_sizes(int64_t* s, int Noa, int Nob, int Nva, int Nvb) {
  const int64_t oa = Noa, ob = Nob, va = Nva, vb = Nvb;
  const int64_t list[27] = {oa * oa,           ob * ob,           va * oa,           vb * ob,
                            va * va,           vb * vb,           oa * oa * oa * oa, ob * ob * ob * ob,
                            oa * ob * oa * ob, va * oa * oa * oa, vb * ob * ob * ob, va * ob * oa * ob,
                            vb * oa * ob * oa, va * va * oa * oa, vb * vb * ob * ob, va * vb * oa * ob,
                            va * oa * va * oa, vb * ob * vb * ob, va * ob * va * ob, vb * oa * vb * oa,
                            va * va * va * oa, vb * vb * vb * ob, va * vb * va * ob, vb * va * vb * oa,
                            va * va * va * va, vb * vb * vb * vb, va * vb * va * vb};
  for (int k = 0; k < 27; ++k) s[k] = list[k];
}

// The unrestricted working block: the 17 inputs (reused as their
// densities), T2aa, T2bb, T2ab, G2aa, G2bb, G2ab.
struct UciWork {
  int64_t size[23];
  double* p[23];
  double* w;
  UciWork(const UciBlocks& in, int Noa, int Nob, int Nva, int Nvb) {
    uci_sizes(size, Noa, Nob, Nva, Nvb);
    for (int k = 0; k < 3; ++k) size[17 + k] = size[20 + k] = size[7 + k];
    w = arena_carve(p, 23, [&](int k) { return size[k]; });
    for (int k = 0; k < 17; ++k) disk_read(in.name[k], 0, p[k], 8 * size[k]);
  }
  double* T(int s) const { return p[17 + s]; }
  double* G(int s) const { return p[20 + s]; }
  // 1/4 aa + 1/4 bb + ab.
  double dot3(double* const* x, double* const* y) const {
    return 0.25 * dot(x[0], y[0], size[7]) + 0.25 * dot(x[1], y[1], size[8]) + dot(x[2], y[2], size[9]);
  }
  // dot3 and G -= e T over the three blocks, as a spin case of DoublesPass.
  std::function<double(double* const*, double* const*)> dot3s() const {
    return [this](double* const* x, double* const* y) { return dot3(x, y); };
  }
  std::function<void(double* const*, double* const*, double)> shift3() const {
    return [this](double* const* G, double* const* T, double e) {
      for (int s = 0; s < 3; ++s) add(G[s], T[s], size[7 + s], -e);
    };
  }
  void write_all(const UciBlocks& out) const {
    for (int k = 0; k < 17; ++k) disk_write(out.name[k], 0, p[k], 8 * size[k]);
  }
};


}  // namespace qv
