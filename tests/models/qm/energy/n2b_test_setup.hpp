// Shared set-up of the distributed QM driver tests: the "qmctrl" record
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

inline std::vector<char> n2b_controls(double cut, double b0, int32_t nb, int32_t nmax, int32_t option, int32_t mc) {
  qm_rec::QmControl q{};
  q.cut[0] = cut, q.cut[1] = 0.0;
  q.bond[0] = b0, q.bond[1] = 0.015625;
  q.nb = nb, q.nmax = nmax, q.option[0] = option, q.mc = mc;
  std::vector<char> ctrl(sizeof q);
  qm_rec::put_qm_control(ctrl.data(), q);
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
