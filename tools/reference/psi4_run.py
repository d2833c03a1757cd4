"""What the psi4 reference scripts share: the molecules of the decks and one run of the installed psi4.

psi4 here is the Debian package (psi4 1.3.2), which reads the same Gaussian94 basis files that
data/basis.lib was converted from. Only its results are used; its inputs are written here.
"""

import os
import subprocess
import tempfile

# Geometry A of the Hartree-Fock decks, bohr.
WATER = """O  0.0 -0.143225816552 0.0
H  1.638036840407 1.136548822547 0.0
H -1.638036840407 1.136548822547 0.0"""

HYDROXYL = """O 0.0 0.0 0.0
H 0.0 0.0 1.8324"""


def workdir(path, prefix):
    """The folder given, or a new temporary one."""
    return path or tempfile.mkdtemp(prefix=prefix)


def run(work, name, text, quiet=False, threads=None):
    """Writes text to work/name.in, runs psi4 on it in work and returns the output file's text."""
    inp = os.path.join(work, name + ".in")
    out = os.path.join(work, name + ".out")
    with open(inp, "w") as f:
        f.write(text)
    command = ["psi4", inp, out] + (["-n", str(threads)] if threads else [])
    sink = subprocess.DEVNULL if quiet else None
    subprocess.run(command, check=True, cwd=work, stdout=sink, stderr=sink)
    with open(out) as f:
        return f.read()
