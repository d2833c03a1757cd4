// Records of the QM parameter set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace qv::qm_rec {

// The parameter block: int32 n (the block's bytes), then the n bytes of the
// block (layout: parameter_block.hpp). Written by inpqm on the master, read
// by qm_pread on every process.
constexpr char kQmData[] = "qmdata";

// The "scf" group controls of the QM model, 184 bytes (layout QmControl).
// Written by inpqm; read on the master where a QM evaluation starts (the
// frame of the QM energy, DYNAMIC1P) and broadcast.
constexpr char kQmCtrl[] = "qmctrl";

// The layout of "qmctrl" (defaults and keys in qm_inc). The record is this struct's bytes,
// written, read and broadcast as they are: the static_asserts hold each member at its offset.
// The drivers take it as `const QmControl& ctrl`.
struct QmControl {
  double convergence[2];  // 0
  double cut[2];          // 16
  double distance[2];     // 32
  double penalty[5];      // 48
  double bond[2];         // 88
  double amix[2];         // 104
  int32_t option[2];      // 120
  int32_t iterations[2];  // 128
  int32_t nf;             // 136
  int32_t nb;             // 140
  int32_t nmax;           // 144
  int32_t ijmix[4];       // 148
  int32_t restricted;     // 164: the "restrict" key
  int32_t direct;         // 168
  int32_t mc;             // 172
  int32_t print;          // 176
  int32_t reserved;       // 180
};
static_assert(std::is_standard_layout_v<QmControl> && std::is_trivially_copyable_v<QmControl>);
static_assert(sizeof(QmControl) == 184);
static_assert(offsetof(QmControl, convergence) == 0 && offsetof(QmControl, cut) == 16 &&
              offsetof(QmControl, distance) == 32 && offsetof(QmControl, penalty) == 48 &&
              offsetof(QmControl, bond) == 88 && offsetof(QmControl, amix) == 104 &&
              offsetof(QmControl, option) == 120 && offsetof(QmControl, iterations) == 128 &&
              offsetof(QmControl, nf) == 136 && offsetof(QmControl, nb) == 140 && offsetof(QmControl, nmax) == 144 &&
              offsetof(QmControl, ijmix) == 148 && offsetof(QmControl, restricted) == 164 &&
              offsetof(QmControl, direct) == 168 && offsetof(QmControl, mc) == 172 &&
              offsetof(QmControl, print) == 176 && offsetof(QmControl, reserved) == 180);

// "qmctrl" of this process's record store (the master's, where the record lives).
QmControl read_qm_control();

}  // namespace qv::qm_rec
