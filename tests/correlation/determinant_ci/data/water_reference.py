# Peer reference data of the determinant CI tests: runs Psi4 (Debian package)
# on water at geometry A in bohr, RHF in C1 with spherical functions, and
# writes the MO integrals of all orbitals as FCIDUMP files, and prints the CI
# energies the tests expect (with freeze_core the O 1s is frozen; the tests
# fold it into h themselves: the FCIDUMP Psi4 writes with freeze_core is not
# consistent with its own orbitals, its CIS lies below the SCF energy).
#   python3 water_reference.py sto-3g scf all   -> fcidump_sto-3g_all (renamed water_sto-3g.fcidump)
#   python3 water_reference.py sto-3g fci all   -> E = -75.012980198443
#   python3 water_reference.py 6-31g scf all    -> fcidump_6-31g_all (renamed water_6-31g.fcidump)
#   python3 water_reference.py 6-31g cisd fc    -> E = -76.094178721796
#   python3 water_reference.py 6-31g fci fc     -> E = -76.103350368823 (245,025 determinants; 45 s, 1 thread)
#   python3 water_reference.py 6-31g fci fc 3   -> E = -76.035379651500 (the three highest virtuals deleted,
#                                                  15,876 determinants)
# A fourth argument deletes that many of the highest virtuals (frozen_uocc).
import psi4, sys
basis = sys.argv[1]; method = sys.argv[2]; fc = sys.argv[3] == 'fc'
deleted = int(sys.argv[4]) if len(sys.argv) > 4 else 0
psi4.set_memory('2 GB')
psi4.set_num_threads(1)
psi4.core.set_output_file(f'out_{basis}_{method}.dat', False)
mol = psi4.geometry("""
units bohr
symmetry c1
O 0 -0.143225816552 0
H  1.638036840407 1.136548822547 0
H -1.638036840407 1.136548822547 0
""")
psi4.set_options({'basis': basis, 'scf_type': 'pk', 'puream': True, 'e_convergence': 1e-11, 'd_convergence': 1e-10,
                  'freeze_core': fc, 'r_convergence': 1e-9, 'ci_maxiter': 60, 'frozen_uocc': [deleted]})
e, wfn = psi4.energy(method, return_wfn=True)
print(f"{basis} {method} {fc} {deleted} E = {e:.12f}  SCF = {psi4.variable('SCF TOTAL ENERGY'):.12f}")
if method == 'scf':
    psi4.fcidump(wfn, f'fcidump_{basis}_{"fc" if fc else "all"}')
