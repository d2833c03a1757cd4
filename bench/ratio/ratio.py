"""Ours beside the peer, interleaved, and the ratio table.

  python3 bench/ratio/ratio.py [--jobs JOB ...] [--np N] [--pairs P] [--cores LIST]

Each job runs ours, peer, ours, peer, ... (P pairs) on the same cores, so that both
programs see the same machine; before any time is compared the energies must agree
within the job's tolerance. Per run it records the wall time, the CPU time (user +
system of the process and everything it waited for, from os.wait4), the peak resident
memory of the largest process (ru_maxrss) and the one-minute load average before and
after (os.getloadavg). The table gives each figure as the range over the pairs and the
ratios ours / peer of the pairs.

Ours is build/quorvel (or $QV_BIN), with mpiexec.mpich for N > 1; the peer is Debian's
psi4 (with libopenblas0-pthread) on N threads. Work folders and outputs stay in --work
(default /tmp/quorvel-ratio). A job's "setup" deck (the orbitals a CASCI starts from)
runs once before its pairs and is not timed.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import time

TOP = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BENCH = os.path.join(TOP, "bench")

# name: ours deck, peer deck (under bench/), setup deck or None, energy tolerance (Eh), what it is.
JOBS = {
    "ccsd_t_benzene": ("benzene_ccsd_t.in", "peers/psi4_ccsd_t_benzene_fnocc.in", None, 1e-7,
                       "benzene cc-pVDZ CCSD(T) frozen core, psi4 fnocc"),
    "ccsd_t_water": ("ratio/water_ccsd_t.in", "ratio/psi4_water_ccsd_t.in", None, 1e-7,
                     "water cc-pVTZ CCSD(T) frozen core (benzene's stand-in), psi4 fnocc"),
    "ccsd_t_ethene": ("ratio/ethene_ccsd_t.in", "ratio/psi4_ethene_ccsd_t.in", None, 1e-7,
                      "ethene cc-pVDZ CCSD(T) frozen core (benzene's mid-size stand-in), psi4 fnocc"),
    "casci88": ("fci/casci88.in", "fci/psi4_casci88.in", "fci/rhf_ccpvdz.in", 1e-7,
                "water cc-pVDZ CASCI(8,8), 4,900 determinants, psi4 detci"),
    "casci814": ("ratio/casci814.in", "ratio/psi4_casci814.in", "fci/rhf_ccpvdz.in", 1e-7,
                 "water cc-pVDZ CASCI(8,14), 1.0 M determinants, psi4 detci"),
    "casscf108": ("ratio/casscf108.in", "ratio/psi4_casscf108.in", "ratio/rhf_n2.in", 1e-6,
                  "N2 cc-pVDZ CASSCF(10,8), psi4 detci"),
    "fci_631g": ("fci/fci_631g.in", "fci/psi4_fci_631g.in", "fci/rhf_631g.in", 1e-7,
                 "water 6-31G frozen-core full CI, psi4 detci"),
    "rhf_c4": ("ratio/c4_direct_rhf.in", "ratio/psi4_c4_direct_rhf.in", None, 1e-6, "C4H10 direct RHF"),
    "rhf_c6": ("ratio/c6_direct_rhf.in", "ratio/psi4_c6_direct_rhf.in", None, 1e-6, "C6H14 direct RHF"),
    "rhf_c8": ("ratio/c8_direct_rhf.in", "ratio/psi4_c8_direct_rhf.in", None, 1e-6, "C8H18 direct RHF"),
    "rhf_c10": ("ratio/c10_direct_rhf.in", "ratio/psi4_c10_direct_rhf.in", None, 1e-6, "C10H22 direct RHF"),
    "rhf_c12": ("ratio/c12_direct_rhf.in", "ratio/psi4_c12_direct_rhf.in", None, 1e-6, "C12H26 direct RHF"),
    "rhf_c16": ("ratio/c16_direct_rhf.in", "ratio/psi4_c16_direct_rhf.in", None, 1e-6, "C16H34 direct RHF"),
    "rhf_c4_full": ("ratio/c4_direct_rhf.in", "ratio/psi4_c4_direct_rhf_full.in", None, 1e-6,
                    "C4H10 direct RHF, psi4 without its fitted start"),
    "rhf_c8_full": ("ratio/c8_direct_rhf.in", "ratio/psi4_c8_direct_rhf_full.in", None, 1e-6,
                    "C8H18 direct RHF, psi4 without its fitted start"),
    # The two programs' grids and VWN forms differ: agreement to 1e-4 Eh.
    "b3lyp_c4": ("ratio/c4_direct_b3lyp.in", "ratio/psi4_c4_direct_b3lyp.in", None, 1e-4, "C4H10 B3LYP"),
    "b3lyp_c6": ("ratio/c6_direct_b3lyp.in", "ratio/psi4_c6_direct_b3lyp.in", None, 1e-4, "C6H14 B3LYP"),
    "b3lyp_c8": ("ratio/c8_direct_b3lyp.in", "ratio/psi4_c8_direct_b3lyp.in", None, 1e-4, "C8H18 B3LYP"),
    "b3lyp_c12": ("ratio/c12_direct_b3lyp.in", "ratio/psi4_c12_direct_b3lyp.in", None, 1e-4, "C12H26 B3LYP"),
    "b3lyp_c16": ("ratio/c16_direct_b3lyp.in", "ratio/psi4_c16_direct_b3lyp.in", None, 1e-4, "C16H34 B3LYP"),
    "b3lyp_c4_full": ("ratio/c4_direct_b3lyp.in", "ratio/psi4_c4_direct_b3lyp_full.in", None, 1e-4,
                      "C4H10 B3LYP, psi4 without its fitted start"),
    "b3lyp_c8_full": ("ratio/c8_direct_b3lyp.in", "ratio/psi4_c8_direct_b3lyp_full.in", None, 1e-4,
                      "C8H18 B3LYP, psi4 without its fitted start"),
    # The grids and VWN forms differ, as for the alkanes: 1e-4 Eh. psi4's pk gradient is its
    # fastest here (direct took twice as long, 2026-12-30).
    "b3lyp_gradient_benzene": ("ratio/benzene_b3lyp_gradient.in", "ratio/psi4_benzene_b3lyp_gradient.in", None, 1e-4,
                               "benzene cc-pVDZ B3LYP gradient (DFT_N4), psi4 pk"),
    "mp2_benzene": ("benzene_mp2.in", "peers/psi4_mp2_conv_benzene.in", None, 1e-7,
                    "benzene cc-pVDZ MP2 on stored integrals, frozen core, psi4 conventional"),
    # The deck's default inverse of the fit metric drops its smallest eigenvalues (the SCF
    # energy moves by 2.5e-5 Eh on caffeine); psi4 inverts the whole metric, as ours does with
    # "invert=0". Then the MP2 correlation energies agree to 1e-8 and the fitted SCF energies
    # to 1.7e-6 Eh (2026-12-29): 5e-6.
    "rimp2_caffeine": ("caffeine_rimp2.in", "peers/psi4_rimp2.in", None, 5e-6,
                       "caffeine cc-pVDZ DF-MP2 frozen core (invert=0), psi4 energy only"),
    "rimp2_caffeine_relaxed": ("caffeine_rimp2.in", "peers/psi4_rimp2_relaxed.in", None, 5e-6,
                               "the same, psi4 with the relaxed density"),
}
# Groups added to our deck of a job.
EXTRA = {"rimp2_caffeine": "$integral invert=0 $end\n", "rimp2_caffeine_relaxed": "$integral invert=0 $end\n"}
DEFAULT = ["ccsd_t_water", "casci88", "casci814", "casscf108", "fci_631g", "rhf_c4", "rhf_c8", "b3lyp_c4",
           "b3lyp_c8", "rimp2_caffeine"]

OURS_ENERGY = re.compile(r"^ *eng> E=(\S+)", re.M)
PEER_ENERGY = re.compile(r"^RATIO-ENERGY (\S+)", re.M)
BASIS = re.compile(r"basis=\S*basis\.lib")


def deck(src, dst, basis, extra=""):
    """Copy a deck of ours with its basis library at an absolute path and the extra groups."""
    with open(os.path.join(BENCH, src)) as f:
        text = f.read() + extra
    with open(dst, "w") as f:
        f.write(BASIS.sub("basis=" + basis, text))


def peer_deck(src, dst, threads):
    with open(os.path.join(BENCH, src)) as f:
        text = f.read()
    text = re.sub(r"set_num_threads\(\d+\)", "set_num_threads(%d)" % threads, text)
    text += '\nprint_out("\\nRATIO-ENERGY %.12f\\n" % variable("CURRENT ENERGY"))\n'
    with open(dst, "w") as f:
        f.write(text)


def timed(argv, out, cwd, env):
    """Run argv with its output in out; wall, CPU, peak MB, loads before and after, status."""
    load0 = os.getloadavg()[0]
    t0 = time.monotonic()
    with open(out, "w") as f:
        p = subprocess.Popen(argv, stdout=f, stderr=subprocess.STDOUT, cwd=cwd, env=env)
        _, status, ru = os.wait4(p.pid, 0)
    p.returncode = os.waitstatus_to_exitcode(status)
    wall = time.monotonic() - t0
    return {"wall": wall, "cpu": ru.ru_utime + ru.ru_stime, "peak": ru.ru_maxrss / 1024.0, "load": (load0, os.getloadavg()[0]),
            "status": p.returncode}


def energy(pattern, path):
    with open(path, errors="replace") as f:
        found = pattern.findall(f.read())
    return float(found[-1]) if found else None


def span(values, fmt):
    lo, hi = min(values), max(values)
    return fmt % lo if fmt % lo == fmt % hi else (fmt + "-" + fmt) % (lo, hi)


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--jobs", nargs="+", default=DEFAULT, choices=sorted(JOBS))
    ap.add_argument("--np", type=int, default=1, help="processes of ours, threads of the peer")
    ap.add_argument("--pairs", type=int, default=2)
    ap.add_argument("--cores", default=None, help="taskset list (default 0-(np-1))")
    ap.add_argument("--work", default="/tmp/quorvel-ratio")
    ap.add_argument("--timers", action="store_true", help="print the timer lines of our last run of each job")
    args = ap.parse_args()
    cores = args.cores or "0-%d" % (args.np - 1)
    binary = os.environ.get("QV_BIN", os.path.join(TOP, "build", "quorvel"))
    data = os.path.join(TOP, "data")
    env = dict(os.environ, OMP_NUM_THREADS=str(args.np), OPENBLAS_NUM_THREADS=str(args.np),
               MKL_NUM_THREADS=str(args.np))
    ours_cmd = ["taskset", "-c", cores, binary, "deck.in"]
    if args.np > 1:
        ours_cmd = ["mpiexec.mpich", "-n", str(args.np)] + ours_cmd
    rows, failed = [], []
    for name in args.jobs:
        ours_src, peer_src, setup, tol, what = JOBS[name]
        work = os.path.join(args.work, "%s-%d" % (name, args.np))
        shutil.rmtree(work, ignore_errors=True)
        os.makedirs(work)
        deck(ours_src, os.path.join(work, "deck.in"), os.path.join(data, "basis.lib"), EXTRA.get(name, ""))
        peer_deck(peer_src, os.path.join(work, "peer.in"), args.np)
        if setup:
            deck(setup, os.path.join(work, "setup.in"), os.path.join(data, "basis.lib"))
            s = timed(["taskset", "-c", cores, binary, "setup.in"], os.path.join(work, "setup.out"), work, env)
            if s["status"] != 0:
                print("%s: the setup deck failed, see %s/setup.out" % (name, work), flush=True)
                failed.append(name)
                continue
        # What the setup left (the orbitals a deck reads and saves again) comes back before each
        # run of ours, so that every run starts from the same orbitals.
        kept = {}
        for f in os.listdir(work):
            if setup and not f.endswith((".in", ".out")):
                with open(os.path.join(work, f), "rb") as g:
                    kept[f] = g.read()
        runs = {"ours": [], "peer": []}
        broken = False
        for k in range(args.pairs):
            if broken:
                break
            for who in ("ours", "peer"):
                out = os.path.join(work, "%s%d.out" % (who, k))
                for f, saved in kept.items():
                    with open(os.path.join(work, f), "wb") as g:
                        g.write(saved)
                argv = ours_cmd if who == "ours" else ["taskset", "-c", cores, "psi4", "-n", str(args.np), "peer.in",
                                                       out + ".psi"]
                r = timed(argv, out, work, env)
                r["energy"] = energy(OURS_ENERGY if who == "ours" else PEER_ENERGY, out if who == "ours" else out + ".psi")
                if r["status"] != 0 or r["energy"] is None:
                    print("%s: %s run %d failed (status %d), see %s" % (name, who, k, r["status"], out), flush=True)
                    broken = True
                    break
                runs[who].append(r)
                print("%-22s %-4s %d  wall %8.2f s  cpu %8.2f s  peak %7.1f MB  load %5.1f -> %5.1f  E %.10f"
                      % (name, who, k, r["wall"], r["cpu"], r["peak"], r["load"][0], r["load"][1], r["energy"]),
                      flush=True)
        if len(runs["ours"]) < args.pairs or len(runs["peer"]) < args.pairs:
            failed.append(name)
            continue
        diff = max(abs(o["energy"] - p["energy"]) for o in runs["ours"] for p in runs["peer"])
        rows.append((name, what, runs, diff, tol))
        if args.timers:
            with open(os.path.join(work, "ours%d.out" % (args.pairs - 1)), errors="replace") as f:
                for line in f:
                    if "time:" in line:
                        print("    " + line.rstrip())
    print("\nnp %d, cores %s, %d pairs each (ours, peer, ours, peer); ratios ours / peer of each pair"
          % (args.np, cores, args.pairs))
    print("| job | ours wall s | peer wall s | wall ratio | CPU ratio | peak MB ours / peer | load | |dE| Eh |")
    print("|---|---|---|---|---|---|---|---|")
    bad = 0
    for name, what, runs, diff, tol in rows:
        o, p = runs["ours"], runs["peer"]
        ratio = lambda key: [a[key] / b[key] for a, b in zip(o, p)]
        loads = [x for r in o + p for x in r["load"]]
        agree = diff <= tol
        bad += not agree
        print("| %s | %s | %s | %s | %s | %s / %s | %s | %.1e%s |"
              % (name, span([r["wall"] for r in o], "%.1f"), span([r["wall"] for r in p], "%.1f"),
                 span(ratio("wall"), "%.2f") if agree else "-", span(ratio("cpu"), "%.2f") if agree else "-",
                 span([r["peak"] for r in o], "%.0f"), span([r["peak"] for r in p], "%.0f"), span(loads, "%.0f"),
                 diff, "" if agree else " DIFFER (tolerance %.0e)" % tol))
    for name, what, *_ in rows:
        print("  %s: %s" % (name, what))
    if failed:
        print("failed: " + " ".join(failed))
    return 1 if bad or failed else 0


if __name__ == "__main__":
    sys.exit(main())
