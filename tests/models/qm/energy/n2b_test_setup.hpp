// Shared set-up of the distributed QM driver tests: the "scf" controls
// and the parameters of examples/qm_fixture.qm.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/parameters/parameter_text.hpp"
#include "models/qm/parameters/records.hpp"

namespace qv::test {

inline qm_rec::QmControl n2b_controls(double cut, double b0, int32_t nb, int32_t nmax, int32_t option, int32_t mc) {
  qm_rec::QmControl ctrl{};
  ctrl.cut[0] = cut, ctrl.cut[1] = 0.0;
  ctrl.bond[0] = b0, ctrl.bond[1] = 0.015625;
  ctrl.nb = nb, ctrl.nmax = nmax, ctrl.option[0] = option, ctrl.mc = mc;
  return ctrl;
}

// The fixture's parameters, read quietly; null when the file is missing.
inline char* n2b_fixture() {
  FILE* f = std::fopen(QV_EXAMPLES_DIR "/qm_fixture.qm", "r");
  if (!f) return nullptr;
  char* qd = nullptr;
  testing::internal::CaptureStdout();
  qm_input(&qd, f, "qmdata", 0);
  testing::internal::GetCapturedStdout();
  std::fclose(f);
  return qd;
}

}  // namespace qv::test
