#!/usr/bin/env bash
# Benchmarks ostrel-xmlcheck against xmllint and Xerces-C on a generated corpus.
# Builds build/ (Release) unless --build-dir/OSTREL_BENCH_BUILD names another; see bench/bench.py --help.
set -euo pipefail
cd "$(dirname "$0")/.."
exec python3 bench/bench.py "$@"
