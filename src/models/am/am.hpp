// AM model.
#pragma once

namespace qv {

void am_Integral();  // task AM_INTEGRAL
void am_energy(int variant);
void am_energy1(int level);
void am_input(const char* library, const char* record, const int* element_mask);
void inp_am1();

}  // namespace qv
