#!/usr/bin/env bash
# Time twinsift-cli against jdupes, rdfind and fdupes on a generated tree,
# and check that twinsift-cli finds the same groups as jdupes.
# Usage: bench/run_bench.sh [--cli PATH] [--tree DIR] [--runs N]
#        bench/run_bench.sh --memory [--cli PATH] [--small DIR] [--small-files N]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
cli="${TWINSIFT_CLI:-$repo/build/cli/twinsift-cli}"
tree=/tmp/twinsift-bench/tree
small=/tmp/twinsift-bench/small
small_files=1000000
runs=5
memory=0
out="$here/out"

usage() {
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//'
  echo "Env: TWINSIFT_CLI (default build/cli/twinsift-cli under the repo root)"
}

while [[ $# -gt 0 ]]; do
  case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --tree) tree="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --memory) memory=1; shift ;;
    --small) small="$2"; shift 2 ;;
    --small-files) small_files="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

need() { command -v "$1" >/dev/null || { echo "missing: $1 ($2)" >&2; exit 2; }; }
need python3 "apt-get install -y python3"
[[ -x "$cli" ]] || { echo "twinsift-cli not found at $cli (build it or pass --cli / TWINSIFT_CLI)" >&2; exit 2; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
helper=(python3 "$here/bench_helper.py")
mkdir -p "$out"
work="$(mktemp -d /tmp/twinsift-bench-run.XXXXXX)"
trap 'rm -rf "$work"' EXIT

header() {  # $1 = title, $2 = tree; starts a fresh markdown file section
  {
    echo "# $1"
    echo
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(uname -sr)"
    echo "- tree: $2 ($(find "$2" -type f | wc -l) files, $(du -sb "$2" | awk '{printf "%.2f GB", $1/1e9}'))"
    echo "- twinsift-cli: $cli"
    for t in jdupes rdfind fdupes; do
      command -v "$t" >/dev/null && echo "- $t: $("$t" --version 2>&1 | head -1 || true)"
    done
    echo
  } >"$3"
}

# ---------------------------------------------------------------------------
if [[ $memory == 1 ]]; then
  need jdupes "apt-get install -y jdupes"
  [[ -x /usr/bin/time ]] || { echo "missing: /usr/bin/time (apt-get install -y time)" >&2; exit 2; }
  small="$(realpath -m "$small")"
  python3 "$here/make_tree.py" --small-files "$small_files" "$small"
  md="$out/memory.md"
  header "Peak memory, $small_files small files" "$small" "$md"
  declare -A cmd=(
    [twinsift-cli]="$(printf '%q ' "$cli" --hidden --format json "$small")"
    [jdupes]="$(printf '%q ' jdupes -r -q "$small")"
  )
  for name in twinsift-cli jdupes; do
    echo "warming: $name" >&2
    eval "${cmd[$name]}" >/dev/null 2>&1 || true
    echo "measuring: $name" >&2
    eval "/usr/bin/time -v -o $(printf '%q' "$work/$name.time") ${cmd[$name]}" >/dev/null 2>"$work/$name.err" || true
    echo "- \`${cmd[$name]}> /dev/null\`" >>"$md"
  done
  echo >>"$md"
  echo
  "${helper[@]}" memtable --md "$md" \
    --item "twinsift-cli=$work/twinsift-cli.time" --item "jdupes=$work/jdupes.time"
  echo
  echo "written: $md"
  exit 0
fi

# ---------------------------------------------------------------------------
need jdupes "apt-get install -y jdupes"
need rdfind "apt-get install -y rdfind"
need fdupes "apt-get install -y fdupes"
tree="$(realpath -m "$tree")"
python3 "$here/make_tree.py" "$tree"

q() { printf '%q' "$1"; }
names=(twinsift-cli "twinsift-cli --byte-compare" jdupes rdfind fdupes)
cmds=(
  "$(q "$cli") --hidden --format json $(q "$tree")"
  "$(q "$cli") --hidden --byte-compare --format json $(q "$tree")"
  "jdupes -r -q $(q "$tree")"
  "rdfind -dryrun true -outputname $(q "$work/rdfind.txt") $(q "$tree")"
  "fdupes -r -n -q $(q "$tree")"
)
outs=(twinsift.json twinsift-byte.json jdupes.txt rdfind.log fdupes.txt)

# Untimed runs: warm the page cache and keep the outputs for the group check.
for i in "${!names[@]}"; do
  echo "warming: ${names[$i]}" >&2
  rc=0
  eval "${cmds[$i]}" >"$work/${outs[$i]}" 2>"$work/${outs[$i]}.err" || rc=$?
  if [[ $rc != 0 ]]; then
    echo "${names[$i]} exited $rc:" >&2
    head -20 "$work/${outs[$i]}.err" >&2
    exit 1
  fi
done

echo
check_rc=0
"${helper[@]}" compare \
  --ref "jdupes=$work/jdupes.txt" --ref "fdupes=$work/fdupes.txt" --ref "rdfind=$work/rdfind.txt" \
  --test "twinsift=$work/twinsift.json" --test "twinsift=$work/twinsift-byte.json" \
  --name "$work/twinsift.json=twinsift-cli" \
  --name "$work/twinsift-byte.json=twinsift-cli --byte-compare" | tee "$work/check.txt" || check_rc=$?
cp "$work/twinsift.json" "$out/twinsift.json"
cp "$work/jdupes.txt" "$out/jdupes.txt"

echo
json="$out/hyperfine.json"
if command -v hyperfine >/dev/null; then
  args=()
  for i in "${!names[@]}"; do args+=(-n "${names[$i]}" "${cmds[$i]}"); done
  # -N: no shell in between, so sub-second runs are not skewed
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$json" "${args[@]}" >&2
else
  echo "hyperfine not found: timing with bench_helper.py" >&2
  python3 - "$work/cmds.json" "${names[@]}" -- "${cmds[@]}" <<'EOF'
import json, shlex, sys
a = sys.argv[2:]; k = a.index("--")
json.dump([[n, shlex.split(c)] for n, c in zip(a[:k], a[k + 1:])], open(sys.argv[1], "w"))
EOF
  "${helper[@]}" timeit --commands "$work/cmds.json" --runs "$runs" --warmup 1 --export-json "$json"
fi

md="$out/results.md"
header "Duplicate search, $runs timed runs each (warm cache)" "$tree" "$md"
for i in "${!names[@]}"; do echo "- ${names[$i]}: \`${cmds[$i]}\`" >>"$md"; done
echo >>"$md"
echo
"${helper[@]}" table --json "$json" --baseline twinsift-cli --md "$md"
{ echo; echo '```'; cat "$work/check.txt"; echo '```'; } >>"$md"
echo
echo "written: $md"
if [[ $check_rc != 0 ]]; then
  echo "FAILED: twinsift-cli's groups differ from jdupes's" >&2
fi
exit "$check_rc"
