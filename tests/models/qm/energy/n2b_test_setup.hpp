// Shared set-up of the distributed QM driver tests: the qmc control record
// and the parameters of examples/qm_fixture.qm.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "models/qm/parameters/parameter_records.hpp"
#include "models/qm/parameters/parameter_text.hpp"

namespace qv::test {

inline std::vector<char> n2b_controls(double cut, double b0, int32_t nb, int32_t nmax, int32_t option, int32_t mc) {
  std::vector<char> ctrl(qmc::kBytes, 0);
  const double cuts[2] = {cut, 0.0}, bond[2] = {b0, 0.015625};
  std::memcpy(ctrl.data() + qmc::kCut, cuts, sizeof cuts);
  std::memcpy(ctrl.data() + qmc::kBond, bond, sizeof bond);
  std::memcpy(ctrl.data() + qmc::kNb, &nb, sizeof nb);
  std::memcpy(ctrl.data() + qmc::kNmax, &nmax, sizeof nmax);
  std::memcpy(ctrl.data() + qmc::kOption, &option, sizeof option);
  std::memcpy(ctrl.data() + qmc::kMc, &mc, sizeof mc);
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
