#!/usr/bin/env python3
"""Runs every benchmark case alternating with its reference and prints one table.

Usage: run.py BUILD_DIR FIXTURE_DIR [--reps N] [--sizes 10k,100k,1m] [--markdown FILE]
              [--only run|backup|end-to-end]

--only run measures velurion-cli run against isql -i alone (no markdown file is written).
--only end-to-end runs the whole-process cases alone: every export format through velurion-cli against
the bare fetch as a process, the window's memory at 1 M and 4 M rows, the import into an empty and into
a 4 M-row table.
"""
import argparse
import datetime
import os
import platform
import shutil
import statistics
import subprocess
import sys
import time

SIZES = {"10k": 10_000, "100k": 100_000, "1m": 1_000_000}
SELECT = "SELECT * FROM BIG"
WARMUP = "SELECT COUNT(*) FROM BIG"
UPDATE = "UPDATE BIG SET HODNOTA = HODNOTA + 1"
MB = 1024 * 1024


def run_measured(cmd, stdout=None, env=None, stderr=None):
    """Runs a process; returns (wall seconds, its own peak RSS in bytes from wait4, stdout). stderr: a file
    for a process that writes much there (read after stdout, a pipe would fill and stop it)."""
    t0 = time.perf_counter()
    p = subprocess.Popen(cmd, stdout=stdout if stdout else subprocess.PIPE, stderr=stderr or subprocess.PIPE,
                         env=env)
    out = p.stdout.read() if p.stdout else b""
    err = p.stderr.read() if p.stderr else b""
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - t0
    p.returncode = os.waitstatus_to_exitcode(status)
    if p.returncode != 0:
        sys.exit(f"failed ({p.returncode}): {' '.join(cmd)}\n{err.decode(errors='replace')}")
    return wall, usage.ru_maxrss * 1024, out.decode(errors="replace")


def fields(text):
    line = [l for l in text.splitlines() if l.startswith("time=")][-1]
    return {k: float(v) for k, v in (kv.split("=") for kv in line.split())}


class LoopbackServer:
    """A Firebird server on 127.0.0.1 started by bench/ServerHelper.cpp as the tests start theirs, serving
    copies of the fixtures; its password stays in this process and the environment of velurion-cli."""

    def __init__(self, helper, files):
        self.process = subprocess.Popen([helper, *files], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        if not first:
            self.process.wait()
            sys.exit("the loopback server did not start")
        info = dict(kv.split("=", 1) for kv in first.split())
        self.user, self.password = info["user"], info["password"]
        self.databases = {}
        for f in files:
            self.databases[f] = self.process.stdout.readline().strip().split("=", 1)[1]

    def close(self):
        self.process.stdin.close()
        self.process.wait(timeout=120)


class Bench:
    def __init__(self, build, fixtures, reps):
        self.tool = os.path.join(build, "bench", "velurion_bench")
        gui = os.path.join(build, "bench", "velurion_bench_gui")
        self.gui = gui if os.path.exists(gui) else None
        self.bare = os.path.join(build, "bench", "velurion_bench_bare")
        cli = os.path.join(build, "src", "cli", "velurion-cli")
        self.cli = cli if os.path.exists(cli) else None
        helper = os.path.join(build, "bench", "velurion_bench_server")
        self.server_helper = helper if os.path.exists(helper) and self.cli else None
        self.server = None
        self.fx = fixtures
        self.reps = reps
        self.work = os.path.join(fixtures, "work")
        os.makedirs(self.work, exist_ok=True)
        self.samples = {}  # key -> list of seconds
        self.extra = {}  # key -> dict of the last run's fields
        self.peaks = {}
        self.firsts = {}  # key -> seconds to the first rows in the grid
        self.stalls = {}  # key -> longest stall of the event loop, seconds
        self.ratios = {}  # (key, ref) -> the case's time over its reference's, round by round
        self.window_memory = {}  # size -> the window's fields of each run

    def db(self, size):
        return os.path.join(self.fx, f"big{size}.fdb")

    def add(self, key, seconds, peak, extra=None):
        self.samples.setdefault(key, []).append(seconds)
        if extra and "first" in extra:
            self.firsts.setdefault(key, []).append(extra["first"])
            self.stalls.setdefault(key, []).append(extra["stall"])
        self.peaks[key] = max(self.peaks.get(key, 0), peak)
        if extra:
            self.extra[key] = extra

    # References
    def ref_bare(self, size):
        _, peak, out = run_measured([self.bare, self.db(size), SELECT, WARMUP])
        self.add(("bare", size), fields(out)["time"], peak)

    def ref_bare_process(self, size):
        # The same loop timed as a whole process, attach and cold page cache included, for the
        # cases that are processes themselves.
        wall, peak, _ = run_measured([self.bare, self.db(size), SELECT])
        self.add(("bare process", size), wall, peak)

    def case_window(self, size, db=None, sql=SELECT, warm=WARMUP):
        _, peak, out = run_measured([self.gui, "window", db or self.db(size), sql, warm])
        f = fields(out)
        self.add(("window", size), f["time"], peak, f)
        self.window_memory.setdefault(size, []).append(f)

    def case_stop(self, size, what, sql, after_ms):
        _, peak, out = run_measured([self.gui, "cancel", self.db(size), sql, str(after_ms)])
        f = fields(out)
        self.add((f"stop {what}", size), f["time"], peak)
        self.add((f"stop {what} heard", size), f["ack"], peak)

    def case_history(self, size):
        # The window with a statement history of 50 MB: the most a long-used file holds.
        _, peak, out = run_measured([self.gui, "history", self.db(size), "50"])
        f = fields(out)
        self.add(("history stall", size), f["time"], peak)
        self.add(("history handler", size), f["handler"], peak)
        self.add(("history handler cpu", size), f["handlercpu"], peak)

    def ref_isql_select(self, size):
        out = self.fresh_output("isql.txt")
        script = os.path.join(self.work, "isql-select.sql")
        with open(script, "w") as f:
            f.write(f"OUTPUT {out};\n{SELECT};\nOUTPUT;\n")
        wall, peak, _ = run_measured(["isql-fb", "-q", "-ch", "UTF8", "-i", script, self.db(size)])
        self.add(("isql-select", size), wall, peak)

    def fresh_import_target(self):
        target = os.path.join(self.work, "imp.fdb")
        shutil.copyfile(os.path.join(self.fx, "imp.fdb"), target)
        return target

    def ref_isql_insert(self):
        target = self.fresh_import_target()
        script = os.path.join(self.fx, "imp100k.sql")
        wall, peak, _ = run_measured(["isql-fb", "-q", "-ch", "UTF8", "-i", script, target])
        self.add(("isql-insert", "100k"), wall, peak)

    def ref_isql_x(self):
        with open(os.path.join(self.work, "wide.sql"), "wb") as f:
            wall, peak, _ = run_measured(["isql-fb", "-x", "-ch", "UTF8", os.path.join(self.fx, "wide.fdb")], stdout=f)
        self.add(("isql-x", "wide"), wall, peak)

    # Cases
    def case_open(self, size):
        _, peak, out = run_measured([self.tool, "open", self.db(size), SELECT, WARMUP])
        f = fields(out)
        self.add(("open", size), f["time"], peak, f)

    def fresh_output(self, name):
        # Each case writes a new file: replacing a large one left by another size would time freeing it.
        target = os.path.join(self.work, name)
        if os.path.exists(target):
            os.remove(target)
        return target

    def case_export(self, size, fmt):
        target = self.fresh_output(f"out.{fmt}")
        _, peak, out = run_measured([self.tool, "export", self.db(size), SELECT, fmt, target])
        self.add((f"export {fmt}", size), fields(out)["time"], peak)

    def case_cli_export(self, size, fmt="csv"):
        target = self.fresh_output(f"cli.{fmt}")
        wall, peak, _ = run_measured([self.cli, "export", self.db(size), SELECT, target, "--format", fmt])
        self.add((f"cli export {fmt}", size), wall, peak)

    def start_server(self, sizes):
        if self.server_helper:
            self.server = LoopbackServer(self.server_helper, [self.db(size) for size in sizes])

    def case_cli_export_server(self, size):
        target = self.fresh_output("cli-server.csv")
        env = dict(os.environ, ISC_PASSWORD=self.server.password)
        wall, peak, _ = run_measured([self.cli, "export", self.server.databases[self.db(size)], SELECT, target,
                                      "--format", "csv", "--user", self.server.user], env=env)
        self.add(("cli export csv (server)", size), wall, peak)

    def case_lib_import(self):
        target = self.fresh_import_target()
        _, peak, out = run_measured([self.tool, "import", target, "IMP", os.path.join(self.fx, "imp100k.xml")])
        f = fields(out)
        if int(f["rows"]) != 100_000:
            sys.exit(f"import stored {f['rows']} records")
        self.add(("import xml (library)", "100k"), f["time"], peak)

    def case_cli_import(self, into="100k"):
        """Imports the 100,000 records into IMP: empty ("100k") or holding 4 M records ("4m full")."""
        if into == "4m full":
            target = os.path.join(self.work, "impfull.fdb")
            shutil.copyfile(os.path.join(self.fx, "impfull.fdb"), target)
            before = 4_000_000
        else:
            target = self.fresh_import_target()
            before = 0
        wall, peak, _ = run_measured([self.cli, "import", target, "IMP", os.path.join(self.fx, "imp100k.xml"),
                                      "--format", "xml"])
        count = subprocess.run(["isql-fb", "-q", target], input="SELECT COUNT(*) FROM IMP;\n", check=True,
                               capture_output=True, text=True).stdout.split()[-1]
        if int(count) != before + 100_000:
            sys.exit(f"the import left {count} records in IMP")
        self.add(("cli import xml", into), wall, peak)

    def ratio_spread(self, key, ref):
        pairs = self.ratios.get((key, ref), [])
        return f"{min(pairs):.2f}–{max(pairs):.2f}" if pairs else "-"

    def run_script(self, statements):
        """The isql script of the import's records cut to its first statements, written once."""
        path = os.path.join(self.work, f"run{statements}.sql")
        if not os.path.exists(path):
            with open(os.path.join(self.fx, "imp100k.sql"), "rb") as src, open(path, "wb") as out:
                lines = src.read().split(b"\n")
                head = [l for l in lines if not l.startswith(b"INSERT")][:2]
                inserts = [l for l in lines if l.startswith(b"INSERT")][:statements]
                out.write(b"\n".join(head + inserts + [b"COMMIT;", b""]))
        return path

    def case_cli_run(self, statements):
        # The same script isql runs, into a fresh copy of its target; its lines go to a file, as in a job.
        target = self.fresh_import_target()
        script = os.path.join(self.fx, "imp100k.sql") if statements == 100_000 else self.run_script(statements)
        with open(os.path.join(self.work, "run.log"), "wb") as log:
            wall, peak, _ = run_measured([self.cli, "run", target, script], stderr=log)
        self.add(("cli run", f"{statements // 1000}k"), wall, peak)

    def spread(self, key):
        return f"{min(self.samples[key]):.3f}–{max(self.samples[key]):.3f}"

    def case_lib_structure(self):
        wall, peak, _ = run_measured([self.tool, "structure", os.path.join(self.fx, "wide.fdb")])
        self.add(("structure (library)", "wide"), wall, peak)

    def case_cli_structure(self):
        with open(os.path.join(self.work, "cli-structure.txt"), "wb") as f:
            wall, peak, _ = run_measured([self.cli, "structure", os.path.join(self.fx, "wide.fdb")], stdout=f)
        self.add(("cli structure", "wide"), wall, peak)

    def case_cli_backup(self, size):
        target = self.fresh_output("cli.fbk")
        wall, peak, _ = run_measured([self.cli, "backup", self.db(size), target])
        self.add(("cli backup", size), wall, peak)

    def ref_gbak_backup(self, size):
        target = self.fresh_output("gbak.fbk")
        wall, peak, _ = run_measured(["gbak", "-b", self.db(size), target])
        self.add(("gbak -b", size), wall, peak)

    def case_cli_restore(self, size):
        # Both restore the same backup, gbak's own, into a new file.
        target = self.fresh_output("cli-restored.fdb")
        wall, peak, _ = run_measured([self.cli, "restore", os.path.join(self.work, "gbak.fbk"), target])
        self.add(("cli restore", size), wall, peak)

    def ref_gbak_restore(self, size):
        target = self.fresh_output("gbak-restored.fdb")
        wall, peak, _ = run_measured(["gbak", "-c", os.path.join(self.work, "gbak.fbk"), target])
        self.add(("gbak -c", size), wall, peak)

    def median(self, key):
        return statistics.median(self.samples[key])

    def pair(self, key, ref):
        """Records the ratio of the case's last sample to the reference's last one, taken right after it:
        on a shared machine the two see the same load, which a ratio of medians over the run does not."""
        self.ratios.setdefault((key, ref), []).append(self.samples[key][-1] / self.samples[ref][-1])

    def ratio(self, key, ref):
        pairs = self.ratios.get((key, ref))
        return statistics.median(pairs) if pairs else self.median(key) / self.median(ref)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("fixtures")
    ap.add_argument("--reps", type=int, default=5)
    ap.add_argument("--sizes", default="10k,100k,1m")
    ap.add_argument("--markdown")
    ap.add_argument("--only", choices=["run", "backup", "end-to-end"], help="run only these cases and print their table")
    args = ap.parse_args()
    if args.only == "run":
        return only_run(args)
    sizes = args.sizes.split(",")
    b = Bench(args.build, args.fixtures, args.reps)
    # The export formats come from the program's own table, in its order.
    formats = subprocess.run([b.tool, "formats"], check=True, capture_output=True, text=True).stdout.split()
    if args.only == "end-to-end":
        return end_to_end(b, formats, args)

    if args.only != "backup":
        b.start_server(sizes)
    # Each case runs right before its reference, so drifts of a shared machine hit both alike.
    for rep in range(args.reps):
        if b.cli:
            for size in sizes:
                b.case_cli_backup(size)
                b.ref_gbak_backup(size)
                b.pair(("cli backup", size), ("gbak -b", size))
                b.case_cli_restore(size)
                b.ref_gbak_restore(size)
                b.pair(("cli restore", size), ("gbak -c", size))
        if args.only == "backup":
            print(f"round {rep + 1}/{args.reps} done", file=sys.stderr)
            continue
        for size in sizes:
            b.case_open(size)
            b.ref_bare(size)
            b.pair(("open", size), ("bare", size))
            for fmt in formats:
                b.case_export(size, fmt)
                b.ref_bare(size)
                b.pair((f"export {fmt}", size), ("bare", size))
            if b.cli:
                b.case_cli_export(size)
                # The same export from a server on the loopback, right after the embedded one.
                if b.server:
                    b.case_cli_export_server(size)
                    b.pair(("cli export csv (server)", size), ("cli export csv", size))
                b.ref_isql_select(size)
                b.pair(("cli export csv", size), ("isql-select", size))
                b.ref_bare(size)
                b.ref_bare_process(size)
                b.pair(("cli export csv", size), ("bare process", size))
            if b.gui and size == "1m":
                b.case_window(size)
                b.case_stop(size, "select", SELECT, 300)
                # Stopped two seconds in, the engine has changed a good part of the million rows
                # and must undo them.
                b.case_stop(size, "update", UPDATE, 2000)
                b.case_history(size)
        b.case_lib_import()
        b.ref_isql_insert()
        b.pair(("import xml (library)", "100k"), ("isql-insert", "100k"))
        if b.cli:
            b.case_cli_import()
            b.ref_isql_insert()
            b.pair(("cli import xml", "100k"), ("isql-insert", "100k"))
            # velurion-cli run against isql -i on the same 100,000 INSERTs; its memory against a
            # script of a tenth the size.
            b.case_cli_run(100_000)
            b.ref_isql_insert()
            b.pair(("cli run", "100k"), ("isql-insert", "100k"))
            b.case_cli_run(10_000)
        b.case_lib_structure()
        b.ref_isql_x()
        b.pair(("structure (library)", "wide"), ("isql-x", "wide"))
        if b.cli:
            b.case_cli_structure()
            b.ref_isql_x()
            b.pair(("cli structure", "wide"), ("isql-x", "wide"))
        print(f"round {rep + 1}/{args.reps} done", file=sys.stderr)
    if b.server:
        b.server.close()

    rows = []

    def row(case, size, key, ref, target, ok_ratio, growth_key=None, curve=False, info=False):
        t = b.median(key)
        r = b.median(ref)
        ratio = b.ratio(key, ref)
        growth = None
        if growth_key and size == "1m" and ("100k" in sizes):
            small = (growth_key[0], "100k")
            if small in b.samples:
                growth = t / b.median(small)
        ok = ratio <= ok_ratio and (growth is None or growth <= 11)
        # The ratio targets are set for BIG, the million-row table; the smaller tables are there for
        # the growth curve, so their ratios are shown but not judged.
        judged = (not curve or size == "1m") and not info
        result = ("PASS" if ok else "FAIL") if judged else "info"
        rows.append([case, SIZES.get(size, size) if size in SIZES else size, f"{t:.3f} s",
                     f"{r:.3f} s ({ref[0]})", f"{ratio:.2f}", f"{b.peaks[key] / MB:.0f} MB",
                     f"{target}" + ("" if growth is None else f"; growth {growth:.1f} ≤ 11"),
                     result])

    if b.cli:
        for size in sizes:
            row("velurion-cli backup (services)", size, ("cli backup", size), ("gbak -b", size), "≤ 1.10", 1.10,
                curve=True)
            row("velurion-cli restore (services)", size, ("cli restore", size), ("gbak -c", size), "≤ 1.10", 1.10,
                curve=True)
    for size in sizes if args.only != "backup" else []:
        row("open SELECT * (Query::open)", size, ("open", size), ("bare", size), "≤ 1.10", 1.10, ("open", size),
            True)
        e = b.extra[("open", size)]
        added, values = e["peakadded"], e["values"]
        limit = 1.3 * values + 16 * MB
        rows.append(["open: memory added", SIZES[size], f"{added / MB:.1f} MB", f"{values / MB:.1f} MB (values)",
                     f"{added / values:.2f}", f"{e['peak'] / MB:.0f} MB", "≤ 1.3 × values + 16 MB",
                     "PASS" if added <= limit else "FAIL"])
        if ("window", size) in b.samples:
            w = b.median(("window", size))
            first = statistics.median(b.firsts[("window", size)])
            stall = statistics.median(b.stalls[("window", size)])
            rows.append(["window F9: first rows in the grid", SIZES[size], f"{first:.3f} s",
                         f"{w:.3f} s (whole fetch)", f"{first / w:.3f}", f"{b.peaks[('window', size)] / MB:.0f} MB",
                         "≤ 0.05", "PASS" if first / w <= 0.05 else "FAIL"])
            rows.append(["window F9: longest stall of the event loop", SIZES[size], f"{stall * 1000:.1f} ms", "-", "-",
                         f"{b.peaks[('window', size)] / MB:.0f} MB", "≤ 50 ms",
                         "PASS" if stall <= 0.050 else "FAIL"])
            for what in ("select", "update"):
                key = (f"stop {what}", size)
                t = b.median(key)
                heard = b.median((f"stop {what} heard", size))
                rows.append([f"Zastavit: the stop shown, running {what.upper()}", SIZES[size],
                             f"{heard * 1000:.1f} ms", "-", "-", f"{b.peaks[key] / MB:.0f} MB", "≤ 50 ms",
                             "PASS" if heard <= 0.050 else "FAIL"])
                if what == "select":
                    rows.append(["Zastavit a running SELECT: stop to the log line", SIZES[size], f"{t:.3f} s", "-",
                                 "-", f"{b.peaks[key] / MB:.0f} MB", "≤ 0.5 s", "PASS" if t <= 0.5 else "FAIL"])
                else:
                    # Mostly the engine undoing what the statement changed; measured and shown.
                    rows.append(["Zastavit a running UPDATE after 2 s: stop and undo to the log line",
                                 SIZES[size], f"{t:.3f} s", "-", "-", f"{b.peaks[key] / MB:.0f} MB", "shown",
                                 "info"])
            stall = b.median(("history stall", size))
            handler = b.median(("history handler", size))
            rows.append(["F9 with a 50 MB statement history: longest stall", "-", f"{stall * 1000:.1f} ms", "-",
                         "-", f"{b.peaks[('history stall', size)] / MB:.0f} MB", "< 5 ms",
                         "PASS" if stall < 0.005 else "FAIL"])
            cpu = b.median(("history handler cpu", size))
            rows.append(["F9 with a 50 MB statement history: F9's own handler", "-", f"{handler * 1000:.2f} ms",
                         f"{cpu * 1000:.2f} ms (its processor time)", "-",
                         f"{b.peaks[('history handler', size)] / MB:.0f} MB", "< 5 ms",
                         "PASS" if handler < 0.005 else "FAIL"])
        for fmt in formats:
            lim = 2.0 if fmt == "dsz" else 1.0
            row(f"export {fmt} (writer)", size, (f"export {fmt}", size), ("bare", size), f"≤ {lim}", lim,
                (f"export {fmt}", size), True)
        if b.cli:
            row("velurion-cli export csv", size, ("cli export csv", size), ("bare process", size), "≤ 1.10", 1.10,
                ("cli export csv", size), True)
            row("velurion-cli export csv", size, ("cli export csv", size), ("bare", size), "shown for comparison", 99,
                ("cli export csv", size), True, info=True)
            row("velurion-cli export csv", size, ("cli export csv", size), ("isql-select", size), "≤ 0.3", 0.3,
                ("cli export csv", size), True)
            if b.server:
                ref = ("cli export csv", size)
                key = ("cli export csv (server)", size)
                # Against the embedded export: the cost of the wire on the loopback.
                t, r, q = b.median(key), b.median(ref), b.ratio(key, ref)
                rows.append(["velurion-cli export csv, server on loopback", SIZES[size], f"{t:.3f} s",
                             f"{r:.3f} s (cli export csv, embedded)", f"{q:.2f}", f"{b.peaks[key] / MB:.0f} MB",
                             "≤ 1.5", ("PASS" if q <= 1.5 else "FAIL") if size == "1m" else "info"])
    if args.only != "backup":
        row("import xml (ImportovatSoubor)", "100k", ("import xml (library)", "100k"), ("isql-insert", "100k"),
            "< 1.0", 0.999)
        if b.cli:
            row("velurion-cli import xml", "100k", ("cli import xml", "100k"), ("isql-insert", "100k"), "< 1.0",
                0.999)
        if b.cli:
            key, ref = ("cli run", "100k"), ("isql-insert", "100k")
            pairs = b.ratios[(key, ref)]
            q = b.ratio(key, ref)
            rows.append(["velurion-cli run (INSERTs, one transaction)", 100_000,
                         f"{b.median(key):.3f} s ({b.spread(key)})",
                         f"{b.median(ref):.3f} s ({b.spread(ref)}) (isql -i)",
                         f"{q:.2f} ({min(pairs):.2f}–{max(pairs):.2f})", f"{b.peaks[key] / MB:.0f} MB", "≤ 0.9",
                         "PASS" if q <= 0.9 else "FAIL"])
            small = ("cli run", "10k")
            grown = b.peaks[key] / b.peaks[small]
            rows.append(["velurion-cli run: peak memory, 100,000 against 10,000 statements", "100000 / 10000",
                         f"{b.peaks[key] / MB:.0f} MB", f"{b.peaks[small] / MB:.0f} MB (10,000 statements)",
                         f"{grown:.2f}", f"{b.peaks[key] / MB:.0f} MB", "≤ 1.10 (not growing with the script)",
                         "PASS" if grown <= 1.10 else "FAIL"])
        row("structure (library, process)", "500 tables", ("structure (library)", "wide"), ("isql-x", "wide"),
            "≤ 1.0", 1.0)
        if b.cli:
            row("velurion-cli structure", "500 tables", ("cli structure", "wide"), ("isql-x", "wide"), "≤ 1.0", 1.0)
    if not b.cli:
        rows.append(["velurion-cli (all cases)", "-", "-", "-", "-", "-", "not built", "SKIP"])

    head = ["case", "rows", "median", "reference median", "ratio", "peak memory", "target", "result"]
    widths = [max(len(str(r[i])) for r in rows + [head]) for i in range(len(head))]
    lines = [" | ".join(str(c).ljust(w) for c, w in zip(head, widths))]
    lines.append("-+-".join("-" * w for w in widths))
    for r in rows:
        lines.append(" | ".join(str(c).ljust(w) for c, w in zip(r, widths)))
    print("\n".join(lines))

    if args.markdown and args.only != "backup":
        cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
        mem = next((int(l.split()[1]) for l in open("/proc/meminfo") if l.startswith("MemTotal")), 0)
        # Sections written by hand after the table (profiles) stay.
        kept = ""
        if os.path.exists(args.markdown):
            text = open(args.markdown).read()
            at = text.find("\n## ")
            kept = text[at:] if at >= 0 else ""
        with open(args.markdown, "w") as f:
            f.write("# Benchmark results\n\n")
            f.write(f"Machine: {cpu}, {os.cpu_count()} cores, {mem / 1024 / 1024:.1f} GB memory, "
                    f"{platform.system()} {platform.release()}; {datetime.date.today().isoformat()}; "
                    f"{args.reps} runs per case, medians.\n\n")
            f.write("Made by `bench/run.sh`. The bare fetch loop prepares, opens a cursor and fetches every "
                    "record into one buffer through the client library, storing nothing: the floor for any "
                    "reader of the engine. In-process cases time the step itself; `velurion-cli` and `isql-fb` "
                    "are timed end to end as processes. Each case runs right before its reference, and the "
                    "ratio is the median over the rounds of the case's time over that reference's, so both "
                    "see the same load of the shared machine; the medians of the times are shown beside it. "
                    "Growth is the 1,000,000-row time over the 100,000-row time.\n\n")
            f.write("| " + " | ".join(head) + " |\n|" + "---|" * len(head) + "\n")
            for r in rows:
                f.write("| " + " | ".join(str(c) for c in r) + " |\n")
            f.write(kept)
    return 0 if all(r[-1] != "FAIL" for r in rows) else 1


def load():
    """The load average and the processes other than ours that used the CPU, for the report."""
    return open("/proc/loadavg").read().split()[:3]


def end_to_end(b, formats, args):
    if not b.cli or not b.gui:
        sys.exit("velurion-cli and velurion_bench_gui must be built for the end-to-end cases")
    loads = [load()]
    full = os.path.join(b.fx, "impfull.fdb")
    for rep in range(args.reps):
        for fmt in formats:
            # The case right before its reference, round by round.
            b.case_cli_export("1m", fmt)
            b.ref_bare_process("1m")
            b.pair((f"cli export {fmt}", "1m"), ("bare process", "1m"))
        b.case_window("1m")
        b.case_window("4m", full, "SELECT * FROM IMP", "SELECT COUNT(*) FROM IMP")
        b.case_cli_import("100k")
        b.case_cli_import("4m full")
        b.pair(("cli import xml", "4m full"), ("cli import xml", "100k"))
        loads.append(load())
        print(f"round {rep + 1}/{args.reps} done, load {' '.join(loads[-1])}", file=sys.stderr)

    rows = []
    for fmt in formats:
        key, ref = (f"cli export {fmt}", "1m"), ("bare process", "1m")
        lim = 1.10 if fmt == "csv" else 1.25
        q = b.ratio(key, ref)
        rows.append([f"velurion-cli export {fmt}", "1000000", f"{b.median(key):.3f} s",
                     f"{b.median(ref):.3f} s (bare process)", f"{q:.2f}", b.ratio_spread(key, ref),
                     f"{b.peaks[key] / MB:.0f} MB", f"≤ {lim:.2f}", "PASS" if q <= lim else "FAIL"])
    for size, rowcount in (("1m", "1000000"), ("4m", "4000000")):
        runs = b.window_memory[size]
        added = statistics.median(f["peakadded"] for f in runs)
        values = runs[-1]["values"]
        share = [f["peakadded"] / f["values"] for f in runs]
        limit = 1.3 * values + 16 * MB
        rows.append([f"window F9: memory added (peak)", rowcount, f"{added / MB:.0f} MB",
                     f"{values / MB:.0f} MB (values)", f"{added / values:.2f}", f"{min(share):.2f}–{max(share):.2f}",
                     f"{b.peaks[('window', size)] / MB:.0f} MB", "≤ 1.3 × values + 16 MB",
                     "PASS" if added <= limit else "FAIL"])
    key, ref = ("cli import xml", "4m full"), ("cli import xml", "100k")
    q = b.ratio(key, ref)
    rows.append(["velurion-cli import xml into 4 M rows", "100000", f"{b.median(key):.3f} s",
                 f"{b.median(ref):.3f} s (into an empty table)", f"{q:.2f}", b.ratio_spread(key, ref),
                 f"{b.peaks[key] / MB:.0f} MB (empty: {b.peaks[ref] / MB:.0f} MB)", "≤ 1.10",
                 "PASS" if q <= 1.10 else "FAIL"])

    head = ["case", "rows", "median", "reference median", "ratio", "spread", "peak memory", "target", "result"]
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(str(c) for c in r) + " |" for r in rows]
    print("\n".join(lines))
    print("load average (1, 5, 15 min) before and after each round: " + "; ".join(" ".join(l) for l in loads))
    return 0 if all(r[-1] != "FAIL" for r in rows) else 1


def only_run(args):
    b = Bench(args.build, args.fixtures, args.reps)
    if not b.cli:
        sys.exit("velurion-cli is not built")
    for rep in range(args.reps):
        b.case_cli_run(100_000)
        b.ref_isql_insert()
        b.pair(("cli run", "100k"), ("isql-insert", "100k"))
        b.case_cli_run(10_000)
        print(f"round {rep + 1}/{args.reps}: run {b.samples[('cli run', '100k')][-1]:.3f} s, "
              f"isql {b.samples[('isql-insert', '100k')][-1]:.3f} s", file=sys.stderr)
    key, ref, small = ("cli run", "100k"), ("isql-insert", "100k"), ("cli run", "10k")
    pairs = b.ratios[(key, ref)]
    print(f"velurion-cli run {b.median(key):.3f} s ({b.spread(key)}), isql -i {b.median(ref):.3f} s "
          f"({b.spread(ref)}), ratio {b.ratio(key, ref):.2f} ({min(pairs):.2f}–{max(pairs):.2f}), "
          f"peak {b.peaks[key] / MB:.0f} MB (10,000 statements: {b.peaks[small] / MB:.0f} MB, "
          f"isql {b.peaks[ref] / MB:.0f} MB)")
    return 0 if b.ratio(key, ref) <= 0.9 else 1


if __name__ == "__main__":
    sys.exit(main())
