#!/usr/bin/env python3
"""How soon txt2dbf-cli ends after Ctrl-C (SIGINT), sent DELAY seconds into a
conversion of FILE: RUNS runs, then the median, least and greatest time from
the signal to the end. The outputs go to a scratch folder, removed after.

    bench/interrupt_latency.py CLI FILE [--delay 0.1 0.4] [--runs 5] [-- OPTION...]
"""
import argparse
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def latencies(cli, path, delay, runs, options):
    found = []
    for _ in range(runs):
        out = tempfile.mkdtemp(prefix='txt2dbf-latency-')
        try:
            run = subprocess.Popen([cli, '-q', '-o', out, *options, path],
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            time.sleep(delay)
            if run.poll() is not None:
                print(f'  ended by itself before {delay} s (exit {run.returncode})')
                continue
            sent = time.monotonic()
            run.send_signal(signal.SIGINT)
            run.wait()
            found.append(time.monotonic() - sent)
        finally:
            shutil.rmtree(out, ignore_errors=True)
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument('cli')
    parser.add_argument('file')
    parser.add_argument('--delay', type=float, nargs='+', default=[0.1, 0.4])
    parser.add_argument('--runs', type=int, default=5)
    argv = sys.argv[1:]
    options = argv[argv.index('--') + 1:] if '--' in argv else []  # passed to the converter
    args = parser.parse_args(argv[:argv.index('--')] if '--' in argv else argv)
    for delay in args.delay:
        found = latencies(args.cli, os.path.abspath(args.file), delay, args.runs, options)
        if found:
            print(f'SIGINT at {delay} s: ended {statistics.median(found) * 1000:.0f} ms later '
                  f'(min {min(found) * 1000:.0f}, max {max(found) * 1000:.0f}, {len(found)} runs)')
    return 0


if __name__ == '__main__':
    sys.exit(main())
