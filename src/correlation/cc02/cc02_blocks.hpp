// The argument groups of the spin-orbital and restricted CC02 kernels (sci_,
// rci_), and the views of the flat MO blocks every CC02 kernel reads and
// writes: first index fastest, offsets formed in 64 bits so that blocks of
// 2^31 elements and more (V_vvvv near 216 virtuals) address correctly; the
// limit is the memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace qv {

// Core, active occupied and virtual orbitals (spin orbitals in sci_, spatial
// orbitals of one spin in rci_).
struct Cc02Counts {
  int Nc, No, Nv;
};

// The rotation (or gradient, multiplier) blocks oc [i][m], vc [a][m], vo
// [a][i] and the doubles vvoo [a][b][i][j]. The forms without a core block
// leave oc and vc empty.
template <class T>
struct Cc02Vector {
  std::span<T> oc, vc, vo, vvoo;
};

// The Fock blocks [p][q] of the classes of the name.
template <class T>
struct Cc02Fock {
  std::span<T> cc, oo, vv, oc, vc, vo;
};

// The MO blocks by their classes, first index fastest: h_pq [p][q] and V_pqrs
// [p][q][r][s], <pq||rs> in the spin-orbital kernels, <pq|rs> = (pr|qs) in the
// restricted ones. The same layout carries the density blocks (the
// coefficient of each block in the energy). A kernel reads the blocks its
// header names; the others may stay empty.
template <class T>
struct Cc02MoBlocks {
  std::span<T> h_cc, h_oc, h_vc, h_oo, h_vo, h_vv, V_cccc, V_occc, V_vccc, V_ococ, V_oocc, V_vcoc, V_vocc, V_vcvc,
      V_vvcc, V_oooc, V_vooc, V_ovoc, V_oovc, V_vovc, V_vvoc, V_vvvc, V_oooo, V_vooo, V_vovo, V_vvoo, V_vvvo, V_vvvv;
};

// The member of a block by its classes ("vc" an h block, "vooo" a V block),
// nullptr for an unknown name.
template <class T>
std::span<T>* cc02_block(Cc02MoBlocks<T>& blocks, std::string_view classes) {
  using B = Cc02MoBlocks<T>;
  struct Row {
    std::string_view name;
    std::span<T> B::*member;
  };
  static constexpr Row kRows[] = {
      {"cc", &B::h_cc},     {"oc", &B::h_oc},     {"vc", &B::h_vc},     {"oo", &B::h_oo},     {"vo", &B::h_vo},
      {"vv", &B::h_vv},     {"cccc", &B::V_cccc}, {"occc", &B::V_occc}, {"vccc", &B::V_vccc}, {"ococ", &B::V_ococ},
      {"oocc", &B::V_oocc}, {"vcoc", &B::V_vcoc}, {"vocc", &B::V_vocc}, {"vcvc", &B::V_vcvc}, {"vvcc", &B::V_vvcc},
      {"oooc", &B::V_oooc}, {"vooc", &B::V_vooc}, {"ovoc", &B::V_ovoc}, {"oovc", &B::V_oovc}, {"vovc", &B::V_vovc},
      {"vvoc", &B::V_vvoc}, {"vvvc", &B::V_vvvc}, {"oooo", &B::V_oooo}, {"vooo", &B::V_vooo}, {"vovo", &B::V_vovo},
      {"vvoo", &B::V_vvoo}, {"vvvo", &B::V_vvvo}, {"vvvv", &B::V_vvvv},
  };
  for (const Row& r : kRows)
    if (r.name == classes) return &(blocks.*r.member);
  return nullptr;
}

// The elements of a block of the classes ("vc", "vooo").
inline std::size_t cc02_size(std::string_view classes, const Cc02Counts& count) {
  std::size_t n = 1;
  for (char k : classes) n *= static_cast<std::size_t>(k == 'c' ? count.Nc : k == 'o' ? count.No : count.Nv);
  return n;
}

// Sets the block of the classes to the flat array at p.
template <class T>
void cc02_set(Cc02MoBlocks<T>& blocks, std::string_view classes, T* p, const Cc02Counts& count) {
  *cc02_block(blocks, classes) = {p, cc02_size(classes, count)};
}

// The four blocks of a vector from their flat arrays (oc and vc may be null where Nc is 0).
template <class T>
Cc02Vector<T> cc02_vector(T* oc, T* vc, T* vo, T* vvoo, const Cc02Counts& count) {
  return {{oc, cc02_size("oc", count)},
          {vc, cc02_size("vc", count)},
          {vo, cc02_size("vo", count)},
          {vvoo, cc02_size("vvoo", count)}};
}

}  // namespace qv

namespace qv::cc02 {

using Index = int64_t;

inline Index at2(Index p, Index q, Index np) { return p + np * q; }
inline Index at4(Index p, Index q, Index r, Index s, Index np, Index nq, Index nr) {
  return p + np * (q + nq * (r + nr * s));
}

// Read-only view of a two-index block.
struct In2 {
  const double* a;
  Index n0;
  double operator()(Index p, Index q) const { return a[p + n0 * q]; }
};

// Read-only view of a four-index block.
struct In4 {
  const double* a;
  Index n0, n1, n2;
  double operator()(Index p, Index q, Index r, Index s) const { return a[p + n0 * (q + n1 * (r + n2 * s))]; }
};

// Writable views.
struct Out2 {
  double* a;
  Index n0;
  double& operator()(Index p, Index q) const { return a[p + n0 * q]; }
};

struct Out4 {
  double* a;
  Index n0, n1, n2;
  double& operator()(Index p, Index q, Index r, Index s) const { return a[p + n0 * (q + n1 * (r + n2 * s))]; }
};

}  // namespace qv::cc02
