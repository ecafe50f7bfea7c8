#!/usr/bin/env bash
# Times twinsift-dask with three workers on this machine against twinsift-cli over the same
# eight folders of the bench tree (page cache warm before every run), and checks that every
# command finds the same groups.
#   flock /tmp/twinsift-build.lock bench/dask_bench.sh [--runs N] [--tree DIR] [--build DIR]
# Needs the tree of make_tree.py and Debian's python3-distributed.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=5
tree=/tmp/twinsift-bench/tree
build=build
out=bench/out/dask
while [ $# -gt 0 ]; do
  case "$1" in
    --runs) runs=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    *) echo "unknown option: $1" >&2; exit 2 ;;
  esac
done
mkdir -p "$out"
out=$(realpath "$out")
tree=$(realpath "$tree")
cli=$(realpath "$build/cli/twinsift-cli")
dask=$(realpath "$build/distributed/twinsift-dask")
helper=(/usr/bin/python3 bench/bench_helper.py)
# Neither the user's key nor their remembered checksums.
XDG_CONFIG_HOME=$(mktemp -d)
XDG_CACHE_HOME=$(mktemp -d)
export XDG_CONFIG_HOME XDG_CACHE_HOME

# The tree's eight folders split in three parts of 1.2 to 1.4 GB; its top files stay out.
folders=()
jobs=()
for job in w1:downloads w2:documents w2:music w2:photos w3:shared w3:projects w3:archive \
  w3:backup; do
  folders+=("$tree/${job#*:}")
  jobs+=("${job%%:*}=$tree/${job#*:}")
done

# A cluster started as on real hosts, for the runs that leave out starting one.
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap cleanup EXIT
rm -f "$out/scheduler.json"
dask-scheduler --host 127.0.0.1 --port 0 --no-dashboard --scheduler-file "$out/scheduler.json" \
  >"$out/cluster.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$out/scheduler.json" ] && break; sleep 0.1; done
address=$(/usr/bin/python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["address"])' \
  "$out/scheduler.json")
for w in w1 w2 w3; do
  dask-worker "$address" --name "$w" --no-nanny --nthreads 1 --no-dashboard \
    --local-directory "$out/$w" >>"$out/cluster.log" 2>&1 &
  pids+=($!)
done
/usr/bin/python3 -c 'import sys; from distributed import Client
with Client(sys.argv[1]) as c: c.wait_for_workers(3, timeout=60)' "$address"

{
  printf 'twinsift-cli\t%s\t%s\n' "$out/local.json" \
    "$cli --hidden --no-cache --format json ${folders[*]}"
  printf 'twinsift-cli, cache\t%s\t%s\n' "$out/local-cache.json" \
    "$cli --hidden --cache $out/hashes.sqlite --format json ${folders[*]}"
  printf 'twinsift-dask --local 3\t%s\t%s\n' "$out/dask-local.json" \
    "$dask --local 3 --cli $cli --hidden -f json ${jobs[*]}"
  printf 'twinsift-dask --scheduler\t%s\t%s\n' "$out/dask-scheduler.json" \
    "$dask --scheduler $address --cli $cli --hidden -f json ${jobs[*]}"
} >"$out/spec.tsv"
"${helper[@]}" timeit --spec "$out/spec.tsv" --runs "$runs" --warmup 1 --prepare "warm:$tree" \
  --export-json "$out/times.json"
"${helper[@]}" table --json "$out/times.json" --baseline twinsift-cli
"${helper[@]}" compare --ref "twinsift=$out/local.json" --test "twinsift=$out/local-cache.json" \
  --test "twinsift=$out/dask-local.json" --test "twinsift=$out/dask-scheduler.json" \
  --name "$out/local-cache.json=twinsift-cli, cache" \
  --name "$out/dask-local.json=twinsift-dask --local 3" \
  --name "$out/dask-scheduler.json=twinsift-dask --scheduler"
