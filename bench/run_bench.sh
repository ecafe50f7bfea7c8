#!/usr/bin/env bash
# Time twinsift-cli against jdupes (and rdfind, fdupes) case by case, and check in every case
# that twinsift-cli finds the same groups as jdupes -r.
# Usage: bench/run_bench.sh [--cli PATH] [--cases LIST] [--runs N] [--tree DIR]
#                           [--small DIR] [--small-files N] [--small-runs N] [--out DIR]
#        bench/run_bench.sh --memory [--cli PATH] [--small DIR] [--small-files N] [--out DIR]
# Cases (LIST is comma-separated, default warm,byte,cold,cache,small), each timed as medians
# of runs in turn, with ratios to jdupes -r of the same case:
#   warm   page cache warm, no byte comparison; jdupes -rQ, rdfind and fdupes beside
#   byte   page cache warm, twinsift-cli --byte-compare
#   cold   POSIX_FADV_DONTNEED on every file of the tree before each run of each tool
#   cache  a second run with the hash cache (twinsift-cli --cache); skipped without it
#   small  the small-files tree with cold metadata: sync; drop_caches before each run
#          (root only; otherwise only the files' pages are evicted, and the report says so)
# --runs N: runs per tool of warm, byte, cold and cache (default 5); --small-runs N: of
# small (default 3; each takes minutes). twinsift-cli gets --no-cache outside the cache case
# when its --help mentions it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
cli="${TWINSIFT_CLI:-$repo/build/cli/twinsift-cli}"
tree=/tmp/twinsift-bench/tree
small=/tmp/twinsift-bench/small
small_files=1000000
runs=5
small_runs=3
cases=warm,byte,cold,cache,small
memory=0
out="$here/out"

usage() {
  sed -n '2,/^set -/p' "$0" | sed '$d' | sed 's/^# \{0,1\}//'
  echo "Env: TWINSIFT_CLI (default build/cli/twinsift-cli under the repo root)"
}

while [[ $# -gt 0 ]]; do
  case "$1" in
    --cli) cli="$2"; shift 2 ;;
    --tree) tree="$2"; shift 2 ;;
    --runs) runs="$2"; shift 2 ;;
    --cases) cases="$2"; shift 2 ;;
    --memory) memory=1; shift ;;
    --small) small="$2"; shift 2 ;;
    --small-files) small_files="$2"; shift 2 ;;
    --small-runs) small_runs="$2"; shift 2 ;;
    --out) out="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

for c in ${cases//,/ }; do
  case "$c" in
    warm|byte|cold|cache|small) ;;
    *) echo "unknown case: $c (warm, byte, cold, cache, small)" >&2; exit 2 ;;
  esac
done
want() { [[ ",$cases," == *",$1,"* ]]; }

need() { command -v "$1" >/dev/null || { echo "missing: $1 ($2)" >&2; exit 2; }; }
need python3 "apt-get install -y python3"
need jdupes "apt-get install -y jdupes"
[[ -x "$cli" ]] || { echo "twinsift-cli not found at $cli (build it or pass --cli / TWINSIFT_CLI)" >&2; exit 2; }
cli="$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")"
helper=(python3 "$here/bench_helper.py")
mkdir -p "$out"
work="$(mktemp -d /tmp/twinsift-bench-run.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# The persistent hash cache, when this twinsift-cli has one, is kept out of every case but
# the one that measures it.
has_cache=0
nocache=()
# Not "| grep -q": grep leaves at the first match, and with pipefail the help's SIGPIPE
# would count as a failure.
cli_help="$("$cli" --help 2>/dev/null || true)"
if [[ $cli_help == *--no-cache* ]]; then
  has_cache=1
  nocache=(--no-cache)
fi

q() { printf '%q' "$1"; }
qa() { local s="" a; for a in "$@"; do s+="$(q "$a") "; done; echo "${s% }"; }

header() {  # $1 = title, $2 = markdown file, $3... = trees; starts a fresh file
  local md="$2" t
  {
    echo "# $1"
    echo
    echo "- date: $(date -u '+%Y-%m-%d %H:%M UTC')"
    echo "- machine: $(nproc) cores, $(awk '/MemTotal/ {printf "%.0f GiB", $2/1048576}' /proc/meminfo), $(uname -sr)"
    for t in "${@:3}"; do
      echo "- tree: $t ($(find "$t" -type f | wc -l) files, $(du -sb "$t" | awk '{printf "%.2f GB", $1/1e9}'))"
    done
    echo "- twinsift-cli: $cli ($("$cli" --version 2>&1 | head -1 || true))"
    for t in jdupes rdfind fdupes; do
      command -v "$t" >/dev/null && echo "- $t: $("$t" --version 2>&1 | head -1 || true)"
    done
    echo
  } >"$md"
}

# ---------------------------------------------------------------------------
if [[ $memory == 1 ]]; then
  [[ -x /usr/bin/time ]] || { echo "missing: /usr/bin/time (apt-get install -y time)" >&2; exit 2; }
  small="$(realpath -m "$small")"
  python3 "$here/make_tree.py" --small-files "$small_files" "$small"
  md="$out/memory.md"
  header "Peak memory, $small_files small files" "$md" "$small"
  declare -A cmd=(
    [twinsift-cli]="$(qa "$cli" "${nocache[@]}" --hidden --format json "$small")"
    [jdupes]="$(qa jdupes -r -q "$small")"
  )
  for name in twinsift-cli jdupes; do
    echo "warming: $name" >&2
    eval "${cmd[$name]}" >/dev/null 2>&1 || true
    echo "measuring: $name" >&2
    eval "/usr/bin/time -v -o $(q "$work/$name.time") ${cmd[$name]}" >/dev/null 2>"$work/$name.err" || true
    echo "- \`${cmd[$name]} > /dev/null\`" >>"$md"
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
trees=()
if want warm || want byte || want cold || want cache; then
  tree="$(realpath -m "$tree")"
  python3 "$here/make_tree.py" "$tree"
  trees+=("$tree")
fi
if want warm; then
  need rdfind "apt-get install -y rdfind"
  need fdupes "apt-get install -y fdupes"
fi
if want small; then
  small="$(realpath -m "$small")"
  python3 "$here/make_tree.py" --small-files "$small_files" "$small"
  trees+=("$small")
fi

md="$out/results.md"
header "Duplicate search: twinsift-cli against jdupes -r" "$md" "${trees[@]}"
check_rc=0

# One case: the commands in c_names / c_cmds (shell-quoted) / c_outs (file names for stdout;
# the last run's output of each is kept for the group check), timed in turn.
# run_case ID TITLE NOTE PREPARE RUNS WARMUP_ROUNDS
run_case() {
  local id="$1" title="$2" note="$3" prepare="$4" n="$5" warmup="$6"
  local spec="$work/$id.spec" json="$out/$id.json" i
  : >"$spec"
  for i in "${!c_names[@]}"; do
    printf '%s\t%s\t%s\n' "${c_names[$i]}" "$work/$id.${c_outs[$i]}" "${c_cmds[$i]}" >>"$spec"
  done
  echo >&2
  echo "== $title" >&2
  "${helper[@]}" timeit --spec "$spec" --runs "$n" --warmup "$warmup" --prepare "$prepare" \
    --export-json "$json"
  {
    echo "## $title"
    echo
    echo "$note"
    echo
    for i in "${!c_names[@]}"; do echo "- ${c_names[$i]}: \`${c_cmds[$i]}\`"; done
    echo
  } >>"$md"
  echo
  echo "## $title"
  "${helper[@]}" table --json "$json" --baseline "jdupes -r" --md "$md"

  # The group check: every twinsift-cli run against jdupes -r (strict), the others reported.
  local args=() ref="" rc=0
  for i in "${!c_names[@]}"; do
    [[ "${c_names[$i]}" == "jdupes -r" ]] && ref="$work/$id.${c_outs[$i]}"
  done
  args+=(--ref "jdupes=$ref" --name "$ref=jdupes -r")
  for i in "${!c_names[@]}"; do
    local f="$work/$id.${c_outs[$i]}"
    case "${c_names[$i]}" in
      "jdupes -r") ;;
      twinsift-cli*) args+=(--test "twinsift=$f" --name "$f=${c_names[$i]}") ;;
      jdupes*|fdupes*) args+=(--ref "jdupes=$f" --name "$f=${c_names[$i]}") ;;
      rdfind*) args+=(--ref "rdfind=$work/$id.rdfind.txt" --name "$work/$id.rdfind.txt=rdfind") ;;
    esac
  done
  echo
  "${helper[@]}" compare "${args[@]}" >"$work/$id.check" || rc=$?
  cat "$work/$id.check"
  { echo; echo '```'; cat "$work/$id.check"; echo '```'; echo; } >>"$md"
  if [[ $rc != 0 ]]; then
    check_rc=1
    echo "FAILED ($id): twinsift-cli's groups differ from jdupes -r's" >&2
  fi
}

tw() { qa "$cli" "$@"; }
jd() { qa jdupes "$@"; }

if want warm; then
  c_names=(twinsift-cli "jdupes -r" "jdupes -rQ" rdfind fdupes)
  c_cmds=(
    "$(tw "${nocache[@]}" --hidden --format json "$tree")"
    "$(jd -r -q "$tree")"
    "$(jd -rQ -q "$tree")"
    "$(qa rdfind -dryrun true -outputname "$work/warm.rdfind.txt" "$tree")"
    "$(qa fdupes -r -n -q "$tree")"
  )
  c_outs=(twinsift.json jdupes.txt jdupes-Q.txt rdfind.log fdupes.txt)
  run_case warm "Warm, no byte comparison" \
    "Page cache warm: before each run of each tool every file of the tree is read (\`bench_helper.py\` prepare \`warm:DIR\`). jdupes -rQ skips jdupes's byte check; rdfind and jdupes leave empty files out." \
    "warm:$tree" "$runs" 1
fi

if want byte; then
  c_names=("twinsift-cli --byte-compare" "jdupes -r")
  c_cmds=("$(tw "${nocache[@]}" --hidden --byte-compare --format json "$tree")" "$(jd -r -q "$tree")")
  c_outs=(twinsift-byte.json jdupes.txt)
  run_case byte "Warm, byte comparison" \
    "Page cache warm (every file read before each run); both tools confirm every match byte by byte." \
    "warm:$tree" "$runs" 1
fi

if want cold; then
  c_names=(twinsift-cli "twinsift-cli --byte-compare" "jdupes -r" "jdupes -rQ")
  c_cmds=(
    "$(tw "${nocache[@]}" --hidden --format json "$tree")"
    "$(tw "${nocache[@]}" --hidden --byte-compare --format json "$tree")"
    "$(jd -r -q "$tree")"
    "$(jd -rQ -q "$tree")"
  )
  c_outs=(twinsift.json twinsift-byte.json jdupes.txt jdupes-Q.txt)
  run_case cold "Page cache evicted" \
    "Before each run of each tool: POSIX_FADV_DONTNEED on every file of the tree (\`bench_helper.py evict $(q "$tree")\`); folder and inode metadata stay cached." \
    "evict:$tree" "$runs" 0
fi

if want cache; then
  if [[ $has_cache == 1 ]]; then
    db="$work/cache.db"
    c_names=("twinsift-cli --cache" "twinsift-cli --no-cache" "jdupes -r")
    c_cmds=(
      "$(tw --cache "$db" --hidden --format json "$tree")"
      "$(tw --no-cache --hidden --format json "$tree")"
      "$(jd -r -q "$tree")"
    )
    c_outs=(twinsift-cache.json twinsift.json jdupes.txt)
    run_case cache "Second run with the hash cache" \
      "Page cache warm (every file read before each run). The untimed first round fills the cache file $(q "$db"); the timed runs use the same file." \
      "warm:$tree" "$runs" 1
  else
    reason="skipped: $cli --help does not mention --no-cache (no hash cache in this build)"
    echo >&2
    echo "== cache: $reason" >&2
    { echo "## Second run with the hash cache"; echo; echo "$reason"; echo; } >>"$md"
  fi
fi

if want small; then
  if python3 "$here/bench_helper.py" drop-caches 2>/dev/null; then
    prepare=drop
    note="Before each run of each tool: \`sync; echo 3 > /proc/sys/vm/drop_caches\` (page cache, dentries and inodes dropped)."
  else
    prepare="evict:$small"
    note="NOT cold metadata: /proc/sys/vm/drop_caches is not writable here (needs root), so before each run only the files' pages are evicted (POSIX_FADV_DONTNEED); folders and inodes stay cached."
    echo "small: cannot drop caches (not root?): evicting file pages only" >&2
  fi
  c_names=(twinsift-cli "jdupes -r")
  c_cmds=("$(tw "${nocache[@]}" --hidden --format json "$small")" "$(jd -r -q "$small")")
  c_outs=(twinsift.json jdupes.txt)
  run_case small "$small_files small files, cold metadata" "$note" "$prepare" "$small_runs" 0
fi

echo
echo "written: $md"
[[ $check_rc == 0 ]] || echo "FAILED: in some case twinsift-cli's groups differ from jdupes -r's" >&2
exit "$check_rc"
