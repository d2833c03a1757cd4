// The argument groups of the unrestricted CC02 kernels (uci_*_CC02_c): the
// orbital counts, the rotation and doubles blocks of both spins, the
// Fock-like blocks and the MO blocks of h and of the two-electron integrals,
// each block a span over its flat array, first index fastest.
#pragma once

#include <span>
#include <string_view>

namespace qv {

// Core orbitals (shared by both spins), active occupied and virtual of each spin.
struct UciCounts {
  int Nc, Noa, Nob, Nva, Nvb;
};

// The rotation (or gradient) blocks of each spin, co [i][m], cv [a][m] and
// ov [a][i], and the doubles aa, bb [a][b][i][j], ab [a][b][i][j] with a, i
// alpha and b, j beta.
template <class T>
struct UciVector {
  std::span<T> co_a, co_b, cv_a, cv_b, ov_a, ov_b, aa, bb, ab;
};

// The doubles of the three spin blocks, in the layout of UciVector.
template <class T>
struct UciDoubles {
  std::span<T> aa, bb, ab;
};

// The Fock-like blocks of each spin: [p][q] for the classes of the name.
template <class T>
struct UciFock {
  std::span<T> cc_a, cc_b, oo_a, oo_b, vv_a, vv_b, oc_a, oc_b, vc_a, vc_b, vo_a, vo_b;
};

// The MO blocks by name: hpq_s the one-electron block [p][q] of spin s;
// A_pqrs_s = <pq||rs> of one spin, [p][q][r][s]; I_pqrs_st = <pq|rs> with p
// and r of spin s, q and s of spin t, not antisymmetrised. The same layout
// carries the density blocks (the coefficient of each block in the energy).
// A kernel reads the blocks its header names; the others may stay empty.
template <class T>
struct UciMoBlocks {
  std::span<T> hcc_a, hcc_b, hoc_a, hoc_b, hvc_a, hvc_b, hoo_a, hoo_b, hvo_a, hvo_b, hvv_a, hvv_b, A_cccc_a, A_cccc_b,
      I_cccc_ab, A_occc_a, A_occc_b, I_occc_ab, I_occc_ba, A_vccc_a, A_vccc_b, I_vccc_ab, I_vccc_ba, A_ococ_a, A_ococ_b,
      I_ococ_ab, I_ococ_ba, A_oocc_a, A_oocc_b, I_oocc_ab, A_vcoc_a, A_vcoc_b, I_vcoc_ab, I_vcoc_ba, I_cvoc_ab,
      I_cvoc_ba, A_vocc_a, A_vocc_b, I_vocc_ab, I_vocc_ba, A_vcvc_a, A_vcvc_b, I_vcvc_ab, I_vcvc_ba, A_vvcc_a, A_vvcc_b,
      I_vvcc_ab, A_oooc_a, A_oooc_b, I_oooc_ab, I_oooc_ba, A_vooc_a, A_vooc_b, I_vooc_ab, I_vooc_ba, I_voco_ab,
      I_voco_ba, A_oovc_a, A_oovc_b, I_oovc_ab, I_oovc_ba, A_vovc_a, A_vovc_b, I_vovc_ab, I_vovc_ba, I_ovvc_ab,
      I_ovvc_ba, A_vvoc_a, A_vvoc_b, I_vvoc_ab, I_vvoc_ba, A_vvvc_a, A_vvvc_b, I_vvvc_ab, I_vvvc_ba, A_oooo_a, A_oooo_b,
      I_oooo_ab, A_vooo_a, A_vooo_b, I_vooo_ab, I_vooo_ba, A_vovo_a, A_vovo_b, I_vovo_ab, I_vovo_ba, A_vvoo_a, A_vvoo_b,
      I_vvoo_ab, A_vvvo_a, A_vvvo_b, I_vvvo_ab, I_vvvo_ba, A_vvvv_a, A_vvvv_b, I_vvvv_ab;
};

// The member of a block name ("A_vooo_a"), nullptr for an unknown name.
template <class T>
std::span<T>* uci_block(UciMoBlocks<T>& blocks, std::string_view name) {
  using B = UciMoBlocks<T>;
  struct Row {
    std::string_view name;
    std::span<T> B::*member;
  };
  static constexpr Row kRows[] = {
      {"hcc_a", &B::hcc_a},         {"hcc_b", &B::hcc_b},         {"hoc_a", &B::hoc_a},
      {"hoc_b", &B::hoc_b},         {"hvc_a", &B::hvc_a},         {"hvc_b", &B::hvc_b},
      {"hoo_a", &B::hoo_a},         {"hoo_b", &B::hoo_b},         {"hvo_a", &B::hvo_a},
      {"hvo_b", &B::hvo_b},         {"hvv_a", &B::hvv_a},         {"hvv_b", &B::hvv_b},
      {"A_cccc_a", &B::A_cccc_a},   {"A_cccc_b", &B::A_cccc_b},   {"I_cccc_ab", &B::I_cccc_ab},
      {"A_occc_a", &B::A_occc_a},   {"A_occc_b", &B::A_occc_b},   {"I_occc_ab", &B::I_occc_ab},
      {"I_occc_ba", &B::I_occc_ba}, {"A_vccc_a", &B::A_vccc_a},   {"A_vccc_b", &B::A_vccc_b},
      {"I_vccc_ab", &B::I_vccc_ab}, {"I_vccc_ba", &B::I_vccc_ba}, {"A_ococ_a", &B::A_ococ_a},
      {"A_ococ_b", &B::A_ococ_b},   {"I_ococ_ab", &B::I_ococ_ab}, {"I_ococ_ba", &B::I_ococ_ba},
      {"A_oocc_a", &B::A_oocc_a},   {"A_oocc_b", &B::A_oocc_b},   {"I_oocc_ab", &B::I_oocc_ab},
      {"A_vcoc_a", &B::A_vcoc_a},   {"A_vcoc_b", &B::A_vcoc_b},   {"I_vcoc_ab", &B::I_vcoc_ab},
      {"I_vcoc_ba", &B::I_vcoc_ba}, {"I_cvoc_ab", &B::I_cvoc_ab}, {"I_cvoc_ba", &B::I_cvoc_ba},
      {"A_vocc_a", &B::A_vocc_a},   {"A_vocc_b", &B::A_vocc_b},   {"I_vocc_ab", &B::I_vocc_ab},
      {"I_vocc_ba", &B::I_vocc_ba}, {"A_vcvc_a", &B::A_vcvc_a},   {"A_vcvc_b", &B::A_vcvc_b},
      {"I_vcvc_ab", &B::I_vcvc_ab}, {"I_vcvc_ba", &B::I_vcvc_ba}, {"A_vvcc_a", &B::A_vvcc_a},
      {"A_vvcc_b", &B::A_vvcc_b},   {"I_vvcc_ab", &B::I_vvcc_ab}, {"A_oooc_a", &B::A_oooc_a},
      {"A_oooc_b", &B::A_oooc_b},   {"I_oooc_ab", &B::I_oooc_ab}, {"I_oooc_ba", &B::I_oooc_ba},
      {"A_vooc_a", &B::A_vooc_a},   {"A_vooc_b", &B::A_vooc_b},   {"I_vooc_ab", &B::I_vooc_ab},
      {"I_vooc_ba", &B::I_vooc_ba}, {"I_voco_ab", &B::I_voco_ab}, {"I_voco_ba", &B::I_voco_ba},
      {"A_oovc_a", &B::A_oovc_a},   {"A_oovc_b", &B::A_oovc_b},   {"I_oovc_ab", &B::I_oovc_ab},
      {"I_oovc_ba", &B::I_oovc_ba}, {"A_vovc_a", &B::A_vovc_a},   {"A_vovc_b", &B::A_vovc_b},
      {"I_vovc_ab", &B::I_vovc_ab}, {"I_vovc_ba", &B::I_vovc_ba}, {"I_ovvc_ab", &B::I_ovvc_ab},
      {"I_ovvc_ba", &B::I_ovvc_ba}, {"A_vvoc_a", &B::A_vvoc_a},   {"A_vvoc_b", &B::A_vvoc_b},
      {"I_vvoc_ab", &B::I_vvoc_ab}, {"I_vvoc_ba", &B::I_vvoc_ba}, {"A_vvvc_a", &B::A_vvvc_a},
      {"A_vvvc_b", &B::A_vvvc_b},   {"I_vvvc_ab", &B::I_vvvc_ab}, {"I_vvvc_ba", &B::I_vvvc_ba},
      {"A_oooo_a", &B::A_oooo_a},   {"A_oooo_b", &B::A_oooo_b},   {"I_oooo_ab", &B::I_oooo_ab},
      {"A_vooo_a", &B::A_vooo_a},   {"A_vooo_b", &B::A_vooo_b},   {"I_vooo_ab", &B::I_vooo_ab},
      {"I_vooo_ba", &B::I_vooo_ba}, {"A_vovo_a", &B::A_vovo_a},   {"A_vovo_b", &B::A_vovo_b},
      {"I_vovo_ab", &B::I_vovo_ab}, {"I_vovo_ba", &B::I_vovo_ba}, {"A_vvoo_a", &B::A_vvoo_a},
      {"A_vvoo_b", &B::A_vvoo_b},   {"I_vvoo_ab", &B::I_vvoo_ab}, {"A_vvvo_a", &B::A_vvvo_a},
      {"A_vvvo_b", &B::A_vvvo_b},   {"I_vvvo_ab", &B::I_vvvo_ab}, {"I_vvvo_ba", &B::I_vvvo_ba},
      {"A_vvvv_a", &B::A_vvvv_a},   {"A_vvvv_b", &B::A_vvvv_b},   {"I_vvvv_ab", &B::I_vvvv_ab},
  };
  for (const Row& r : kRows)
    if (r.name == name) return &(blocks.*r.member);
  return nullptr;
}  // namespace qv

}  // namespace qv
