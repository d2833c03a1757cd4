// SCF analysis and density properties: the entry points of the folder.
#pragma once

#include "properties/analysis/grid_accuracy.hpp"  // test_ps: grid accuracy of the pseudo-spectral integrals (TEST_PS, TEST_PS1, TEST_PS2)

namespace qv {

void Dipole(int a, int b);  // tasks DIPOLE (1,1), DIPOLE1X (1,0), DIPOLE1 (0,0), DIPOLE2 (0,1)
void Dnn_compare(const char* molecule, const char* basis, const char* da0, const char* db0, const char* da1,
                 const char* db1, int flag);
void NSS_num();
void Potential();
void D1fit();
void DFunc();
void IsoGrid();
void Numeric();
// Post-SCF printing and analyses selected by the print keys.
void scfprint(const char* theory, const char* print_keys);
void test_v_lineq(const char* molecule, const char* fit_basis);
void test_Vinv(const char* molecule, const char* fit_basis, int n);
void vxc_param();  // does nothing

}  // namespace qv
