// Developer's check of the spin-dependent four-component gradients (task
// TEST_V44BBA): the nuclear attraction (V44bbqxDNN) and the fitted Coulomb
// term (V44abbxDDNN) against central differences (h = 1e-4 bohr) of Re tr(P
// V44bbqNN) and Re tr(P V44bbaNN(c)) over the records "Molecule", "Basis"
// and "Basis2", for a fixed complex packed P (slot k: cos k + i sin k) and
// c_a = 1 + sin(a)/2. The master prints 3 atoms lines per term, the
// attraction first: " g(q)= analytic (analytic - difference)". Collective.
#pragma once

namespace qv {

void test_V44bba();

}  // namespace qv
