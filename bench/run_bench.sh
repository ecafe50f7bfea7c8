#!/usr/bin/env bash
# Time twinsift-cli against jdupes (and rdfind, fdupes) case by case, and check in every case
# that twinsift-cli finds the same groups as jdupes -r.
# Usage: bench/run_bench.sh [--cli PATH] [--cases LIST] [--runs N] [--tree DIR]
#                           [--small DIR] [--small-files N] [--small-runs N] [--out DIR]
#                           [--usr DIR] [--dups DIR] [--dup-groups N] [--memory-runs N]
#                           [--cold DIR] [--cold-files N] [--cold-pairs N] [--cold-cache]
#                           [--cold-lock FILE]
#                           [--sparse DIR] [--sparse-size BYTES] [--sparse-runs N]
#                           [--before DIR]
#        bench/run_bench.sh --memory [--cli PATH] [--small DIR] [--small-files N] [--out DIR]
# Cases (LIST is comma-separated, default all of them), each timed as medians of runs in
# turn, with ratios to jdupes -r of the same case:
#   warm   page cache warm, no byte comparison; jdupes -rQ, rdfind and fdupes beside
#   byte   page cache warm, twinsift-cli --byte-compare
#   cold   POSIX_FADV_DONTNEED on every file of the tree before each run of each tool
#   cache  a second run with the hash cache (twinsift-cli --cache); skipped without it
#   small  the small-files tree with cold metadata: sync; drop_caches before each run
#          (root only; otherwise only the files' pages are evicted, and the report says so)
#   usr    this machine's /usr (--usr DIR), page cache warm, wall and peak memory, with
#          --no-protect-system; jdupes -rQ beside; skipped where it has fewer than 50,000
#          files. A hard-linked file counts once (jdupes -r without -H lists one of its
#          names): groups that differ only in which name they give still match
#   dups   300,000 small files in 100,000 groups of three (--dup-groups), warm, wall and
#          peak memory; jdupes -rQ beside
#   memory the small-files tree (1,000,000 files), warm, peak memory and wall
#          (--memory-runs, default 3)
#   first-cache  the bench tree's first search with an empty cache file, made anew before
#          each run, against --no-cache, warm; skipped without a hash cache
#   cold-first   the first cold run of a freshly written small-files tree (--cold-files,
#          default 1,000,000): per pair, each tool in turn gets a tree written anew at the
#          same path with the same seed, then its first run and a later one, each after sync
#          and drop_caches (root only); the order alternates from pair to pair (--cold-pairs,
#          default 3). twinsift-cli runs with --no-cache, or with --cold-cache with a cache
#          file made empty with each tree. --cold-lock FILE: hold FILE's lock (flock) over
#          each tool's two runs only, for a run of this script not under that lock
#   sparse two pairs of sparse files (--sparse-size, default 8 GiB) with 64 MiB of data each,
#          one pair equal, one a byte apart; data cached, holes not; twinsift-cli with and
#          without --byte-compare (--sparse-runs, default 3); then one run under strace,
#          to count the bytes of holes read
# --runs N: runs per tool of warm, byte, cold, cache, usr, dups and first-cache (default 5);
# --small-runs N: of small (default 3; each takes minutes). twinsift-cli gets --no-cache
# outside the cache cases when its --help mentions it. results.md ends with a table of the
# targets, from this run's figures; --before DIR (an earlier --out) adds the ratios of the
# warm, byte, cold, cache and small cases to compare with.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/.." && pwd)"
cli="${TWINSIFT_CLI:-$repo/build/cli/twinsift-cli}"
tree=/tmp/twinsift-bench/tree
small=/tmp/twinsift-bench/small
small_files=1000000
runs=5
small_runs=3
all_cases=warm,byte,cold,cache,small,usr,dups,memory,first-cache,cold-first,sparse
cases=$all_cases
memory=0
out="$here/out"
usr=/usr
dups=/tmp/twinsift-bench/dups
dup_groups=100000
memory_runs=3
cold=/tmp/twinsift-bench/cold-first
cold_files=1000000
cold_pairs=3
cold_cache=0
cold_lock=""
sparse=/tmp/twinsift-bench/sparse
sparse_size=$((8 << 30))
sparse_runs=3
before=""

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
    --usr) usr="$2"; shift 2 ;;
    --dups) dups="$2"; shift 2 ;;
    --dup-groups) dup_groups="$2"; shift 2 ;;
    --memory-runs) memory_runs="$2"; shift 2 ;;
    --cold) cold="$2"; shift 2 ;;
    --cold-files) cold_files="$2"; shift 2 ;;
    --cold-pairs) cold_pairs="$2"; shift 2 ;;
    --cold-cache) cold_cache=1; shift ;;
    --cold-lock) cold_lock="$2"; shift 2 ;;
    --sparse) sparse="$2"; shift 2 ;;
    --sparse-size) sparse_size="$2"; shift 2 ;;
    --sparse-runs) sparse_runs="$2"; shift 2 ;;
    --before) before="$2"; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) echo "unknown argument: $1" >&2; usage >&2; exit 2 ;;
  esac
done

for c in ${cases//,/ }; do
  [[ ",$all_cases," == *",$c,"* ]] || { echo "unknown case: $c (${all_cases//,/, })" >&2; exit 2; }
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
  "${helper[@]}" memtable --md "$md" --target 0.5 \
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
if want small || want memory; then
  small="$(realpath -m "$small")"
  python3 "$here/make_tree.py" --small-files "$small_files" "$small"
  trees+=("$small")
fi
skipped=""
usr_note=""
if want usr; then
  usr="$(realpath -m "$usr")"
  usr_files=$(find "$usr" -type f 2>/dev/null | wc -l)
  if ((usr_files < 50000)); then
    usr_note="skipped: $usr has $usr_files files, fewer than 50,000"
    skipped+="usr,"
  else
    trees+=("$usr")
  fi
fi
if want dups; then
  dups="$(realpath -m "$dups")"
  python3 "$here/make_tree.py" --dup-groups "$dup_groups" "$dups"
  trees+=("$dups")
fi
cold_note=""
if want cold-first; then
  cold="$(realpath -m "$cold")"
  if [[ ! -w /proc/sys/vm/drop_caches ]]; then
    cold_note="skipped: /proc/sys/vm/drop_caches is not writable here (needs root)"
    skipped+="cold-first,"
  fi
fi
sparse_note=""
if want sparse; then
  need strace "apt-get install -y strace"
  sparse="$(realpath -m "$sparse")"
  python3 "$here/make_tree.py" --sparse "$sparse_size" "$sparse"
  sparse_files=("$sparse"/one/equal.img "$sparse"/two/equal.img "$sparse"/one/differ.img
    "$sparse"/two/differ.img)
  # Holes only count where the file system keeps them and tells where they are.
  if ! "${helper[@]}" holes --json "$work/sparse.map" "${sparse_files[@]}" >"$work/sparse.holes"; then
    sparse_note="skipped: the file system of $sparse keeps no holes or cannot tell where they are"
    skipped+="sparse,"
  fi
  trees+=("$sparse")
fi
for c in ${cases//,/ }; do rm -f "$out/$c.json"; done
rm -f "$out/sparse-reads.json"

md="$out/results.md"
header "Duplicate search: twinsift-cli against jdupes -r" "$md" "${trees[@]}"
check_rc=0

# One case: the commands in c_names / c_cmds (shell-quoted) / c_outs (file names for stdout;
# the last run's output of each is kept for the group check), timed in turn. With c_memory=1
# each run's peak memory is measured too; each file in c_fresh is made empty before each run
# of a command that names it; c_compare holds more options for the group check.
# run_case ID TITLE NOTE PREPARE RUNS WARMUP_ROUNDS [TIMED]
# TIMED=0: the timing is done already (into $out/ID.json); only the report and the check.
c_memory=0
c_fresh=()
c_compare=()
run_case() {
  local id="$1" title="$2" note="$3" prepare="$4" n="$5" warmup="$6" timed="${7:-1}"
  local spec="$work/$id.spec" json="$out/$id.json" i opts=() topts=()
  [[ $c_memory == 1 ]] && { opts+=(--memory); topts+=(--memory); }
  for i in "${c_fresh[@]}"; do opts+=(--fresh "$i"); done
  : >"$spec"
  for i in "${!c_names[@]}"; do
    printf '%s\t%s\t%s\n' "${c_names[$i]}" "$work/$id.${c_outs[$i]}" "${c_cmds[$i]}" >>"$spec"
  done
  if [[ $timed == 1 ]]; then
    echo >&2
    echo "== $title" >&2
    "${helper[@]}" timeit --spec "$spec" --runs "$n" --warmup "$warmup" --prepare "$prepare" \
      --export-json "$json" "${opts[@]}"
  fi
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
  "${helper[@]}" table --json "$json" --baseline "${c_baseline:-jdupes -r}" --md "$md" "${topts[@]}"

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
  "${helper[@]}" compare "${args[@]}" "${c_compare[@]}" >"$work/$id.check" || rc=$?
  cat "$work/$id.check"
  { echo; echo '```'; cat "$work/$id.check"; echo '```'; echo; } >>"$md"
  printf '%s\t%s\n' "$id" "$rc" >>"$work/checks.tsv"
  if [[ $rc != 0 ]]; then
    check_rc=1
    echo "FAILED ($id): twinsift-cli's groups differ from jdupes -r's" >&2
  fi
  c_memory=0 c_fresh=() c_compare=() c_baseline=""
}

skip_case() {  # TITLE REASON
  echo >&2
  echo "== $1: $2" >&2
  { echo "## $1"; echo; echo "$2"; echo; } >>"$md"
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

if want usr; then
  title="This machine's $usr, warm"
  if [[ -n $usr_note ]]; then
    skip_case "$title" "$usr_note"
  else
    # What each tool makes of links, on a fixture: a file with a hard link and a copy, a file
    # with a symbolic link and a copy, a linked folder. Both must list the same files.
    fx="$work/links"
    mkdir -p "$fx/a" "$fx/b"
    echo hello >"$fx/a/x"; ln "$fx/a/x" "$fx/b/x2"; echo hello >"$fx/b/y"
    echo world >"$fx/a/w"; ln -s ../a/w "$fx/b/wlink"; echo world >"$fx/b/w2"
    ln -s "$fx/a" "$fx/b/folder-link"
    printf '%s\n%s\n\n%s\n%s\n' "$fx/a/x" "$fx/b/y" "$fx/a/w" "$fx/b/w2" >"$work/links.expected"
    "$cli" "${nocache[@]}" --hidden --format json "$fx" >"$work/links.twinsift.json" 2>/dev/null || true
    jdupes -r -q "$fx" >"$work/links.jdupes.txt" 2>/dev/null || true
    links_rc=0
    "${helper[@]}" compare --inodes --ref "jdupes=$work/links.expected" \
      --name "$work/links.expected=expected" \
      --test "twinsift=$work/links.twinsift.json" --name "$work/links.twinsift.json=twinsift-cli" \
      --test "jdupes=$work/links.jdupes.txt" --name "$work/links.jdupes.txt=jdupes -r" \
      >"$work/links.check" || links_rc=$?
    if [[ $links_rc == 0 ]]; then
      links_found="on a fixture neither follows a symbolic link to a file or a folder, and each lists a hard-linked file once"
    else
      links_found="on a fixture the tools treat links DIFFERENTLY (see below), so the comparison is not fair"
    fi
    n_symlinks=$(find "$usr" -type l | wc -l)
    n_hard=$(find "$usr" -type f -links +1 | wc -l)
    n_special=$(find "$usr" \( -type p -o -type s -o -type b -o -type c \) | wc -l)
    c_names=(twinsift-cli "jdupes -r" "jdupes -rQ")
    c_cmds=(
      "$(tw --no-protect-system --hidden "${nocache[@]}" --format json "$usr")"
      "$(jd -r -q "$usr")"
      "$(jd -rQ -q "$usr")"
    )
    c_outs=(twinsift.json jdupes.txt jdupes-Q.txt)
    c_memory=1
    c_compare=(--inodes)
    run_case usr "$title" \
      "$usr: $usr_files regular files, $n_symlinks symbolic links, $n_hard files with more than one hard link, $n_special FIFOs, sockets or devices. Page cache warm: every regular file read before each run. Peak memory: the maximum resident set size (\`/usr/bin/time\`). Links: neither tool follows symbolic links by default (twinsift-cli skips them; jdupes follows linked folders only with -s), and a hard-linked file is one file to both (jdupes -r without -H never matches two names of one file); $links_found. Groups that name a hard-linked file by another of its names still match.

\`\`\`
$(cat "$work/links.check")
\`\`\`" \
      "warm:$usr" "$runs" 1
  fi
fi

if want dups; then
  c_names=(twinsift-cli "jdupes -r" "jdupes -rQ")
  c_cmds=(
    "$(tw "${nocache[@]}" --hidden --format json "$dups")"
    "$(jd -r -q "$dups")"
    "$(jd -rQ -q "$dups")"
  )
  c_outs=(twinsift.json jdupes.txt jdupes-Q.txt)
  c_memory=1
  run_case dups "Many duplicates: $((dup_groups * 3)) files in $dup_groups groups of three, warm" \
    "Every file is a copy: \`make_tree.py --dup-groups $dup_groups\` (1-4000 bytes and a 4-byte group number each, in 300 folders). Page cache warm: every file read before each run. Peak memory: the maximum resident set size (\`/usr/bin/time\`)." \
    "warm:$dups" "$runs" 1
fi

if want memory; then
  c_names=(twinsift-cli "jdupes -r")
  c_cmds=("$(tw "${nocache[@]}" --hidden --format json "$small")" "$(jd -r -q "$small")")
  c_outs=(twinsift.json jdupes.txt)
  c_memory=1
  run_case memory "Peak memory, $small_files small files" \
    "The small-files tree ($small_files files of 1-200 bytes in folders of 1000), after one untimed round; nothing else before each run, so the files stay cached. Peak memory: the maximum resident set size (\`/usr/bin/time\`)." \
    none "$memory_runs" 1
  "${helper[@]}" ratio --json "$out/memory.json" --a twinsift-cli --b "jdupes -r" --kind peak \
    --target 0.5 --md "$md"
fi

if want first-cache; then
  title="First search with an empty cache file"
  if [[ $has_cache == 1 ]]; then
    fdb="$work/first-cache.sqlite"
    c_names=("twinsift-cli first cache" "twinsift-cli --no-cache" "jdupes -r")
    c_cmds=(
      "$(tw --cache "$fdb" --hidden --format json "$tree")"
      "$(tw --no-cache --hidden --format json "$tree")"
      "$(jd -r -q "$tree")"
    )
    c_outs=(twinsift-cache.json twinsift.json jdupes.txt)
    c_fresh=("$fdb")
    run_case first-cache "$title" \
      "Page cache warm (every file read before each run). Before each run of the first command its cache file $(q "$fdb") is made anew, empty, so every run fills it from nothing." \
      "warm:$tree" "$runs" 1
    "${helper[@]}" ratio --json "$out/first-cache.json" --a "twinsift-cli first cache" \
      --b "twinsift-cli --no-cache" --target 1.1 --md "$md"
  else
    skip_case "$title" "skipped: $cli --help does not mention --no-cache (no hash cache in this build)"
  fi
fi

if want cold-first; then
  title="First cold run of a freshly written tree of $cold_files files"
  if [[ -n $cold_note ]]; then
    skip_case "$title" "$cold_note"
  else
    if [[ $cold_cache == 1 ]]; then
      cdb="$work/cold-first.sqlite"
      tw_cold=(--cache "$cdb")
      cold_what="with a cache file made empty with each tree ($(q "$cdb")), so the later run finds the checksums of the first"
    else
      tw_cold=("${nocache[@]}")
      cdb=""
      cold_what="with ${nocache[*]:-the default cache}"
    fi
    c_names=(twinsift-cli "jdupes -r")
    c_cmds=("$(tw "${tw_cold[@]}" --hidden --format json "$cold")" "$(jd -r -q "$cold")")
    c_outs=(twinsift.json jdupes.txt)
    echo >&2
    echo "== $title" >&2
    "${helper[@]}" coldfirst --tree "$cold" --pairs "$cold_pairs" \
      --make "$(qa python3 "$here/make_tree.py" --small-files "$cold_files" "$cold")" \
      --tool "$(printf '%s\t%s\t%s' "${c_names[0]}" "$work/cold-first.${c_outs[0]}" "${c_cmds[0]}")" \
      --tool "$(printf '%s\t%s\t%s' "${c_names[1]}" "$work/cold-first.${c_outs[1]}" "${c_cmds[1]}")" \
      ${cdb:+--fresh "$cdb"} ${cold_lock:+--lock "$cold_lock"} --export-json "$out/cold-first.json"
    c_baseline="jdupes -r first"
    c_memory=1
    run_case cold-first "$title" \
      "Pairs: $cold_pairs. In each pair each tool in turn (the order alternating from pair to pair) gets a tree written anew at $(q "$cold") by \`make_tree.py --small-files $cold_files\` (the same seed every time; the last tree removed first), then its first run and a later one on that tree, each after \`sync; echo 3 > /proc/sys/vm/drop_caches\`. twinsift-cli runs $cold_what. \"first\" and \"later\" are the medians of those runs; the group check takes the last outputs." \
      none 0 0 0
    "${helper[@]}" ratio --json "$out/cold-first.json" --a "twinsift-cli first" \
      --b "jdupes -r first" --target 0.5 --md "$md"
    "${helper[@]}" ratio --json "$out/cold-first.json" --a "twinsift-cli first" \
      --b "twinsift-cli later" --md "$md"
    "${helper[@]}" ratio --json "$out/cold-first.json" --a "jdupes -r first" \
      --b "jdupes -r later" --md "$md"
  fi
fi

if want sparse; then
  title="Sparse files: two pairs of $((sparse_size >> 20)) MiB with 64 MiB of data each"
  if [[ -n $sparse_note ]]; then
    skip_case "$title" "$sparse_note"$'\n\n```\n'"$(cat "$work/sparse.holes")"$'\n```'
  else
    c_names=(twinsift-cli "twinsift-cli --byte-compare" "jdupes -r")
    c_cmds=(
      "$(tw "${nocache[@]}" --hidden --format json "$sparse")"
      "$(tw "${nocache[@]}" --hidden --byte-compare --format json "$sparse")"
      "$(jd -r -q "$sparse")"
    )
    c_outs=(twinsift.json twinsift-byte.json jdupes.txt)
    run_case sparse "$title" \
      "\`make_tree.py --sparse $sparse_size\`: one/equal.img and two/equal.img hold the same data; one/differ.img and two/differ.img other data, one byte apart in the middle of the third extent. $(du -sh "$sparse" | cut -f1) on disk, $(du -sh --apparent-size "$sparse" | cut -f1) apparent. After one untimed round, before each run every page of the files is dropped and their data extents alone read (\`bench_helper.py\` prepare \`warm-data:DIR\`): the data is cached, the holes are not.

\`\`\`
$(cat "$work/sparse.holes")
\`\`\`" \
      "warm-data:$sparse" "$sparse_runs" 1
    # Right groups, whatever jdupes says: the equal pair and nothing else.
    printf '%s\n%s\n' "$sparse/one/equal.img" "$sparse/two/equal.img" >"$work/sparse.expected"
    exp_rc=0
    "${helper[@]}" compare --ref "jdupes=$work/sparse.expected" --name "$work/sparse.expected=expected" \
      --test "twinsift=$work/sparse.twinsift.json" --name "$work/sparse.twinsift.json=twinsift-cli" \
      --test "twinsift=$work/sparse.twinsift-byte.json" \
      --name "$work/sparse.twinsift-byte.json=twinsift-cli --byte-compare" \
      --test "jdupes=$work/sparse.jdupes.txt" --name "$work/sparse.jdupes.txt=jdupes -r" \
      >"$work/sparse.expected.check" || exp_rc=$?
    printf 'sparse-expected\t%s\n' "$exp_rc" >>"$work/checks.tsv"
    [[ $exp_rc == 0 ]] || { check_rc=1; echo "FAILED (sparse): wrong groups" >&2; }
    # What the reading costs: every read call of one run, split by offset into data and holes.
    "${helper[@]}" warm-data "$sparse"
    strace_cmd=(strace -f -y -s 0 -e trace=pread64,preadv2,read,readv -o "$work/sparse.strace"
      "$cli" "${nocache[@]}" --hidden --format json "$sparse")
    "${strace_cmd[@]}" >"$work/sparse.strace.json" 2>/dev/null || true
    "${helper[@]}" strace-reads --log "$work/sparse.strace" --map "$work/sparse.map" \
      --json "$out/sparse-reads.json" >"$work/sparse.reads"
    cat "$work/sparse.expected.check" "$work/sparse.reads"
    {
      echo '```'
      cat "$work/sparse.expected.check"
      echo '```'
      echo
      echo "One more run, traced (\`-y\` names each call's file): \`strace -f -y -s 0 -e trace=pread64,preadv2,read,readv -o $(q "$work/sparse.strace") $(tw "${nocache[@]}" --hidden --format json "$sparse") > /dev/null\`"
      echo
      echo '```'
      cat "$work/sparse.reads"
      echo '```'
      echo
    } >>"$md"
  fi
fi

echo
"${helper[@]}" summary --out "$out" --cases "$cases" --skipped "${skipped%,}" \
  --checks "$work/checks.tsv" --sparse-reads "$out/sparse-reads.json" \
  --name "usr=$usr${usr_files:+ ($usr_files files)}" \
  --name "dups=$((dup_groups * 3)) files in $dup_groups groups of three" \
  --name "memory=$small_files files of 1-200 bytes in folders of 1000" \
  --name "cold-first=a freshly written tree of $cold_files files" \
  --name "sparse=two pairs of sparse files of $((sparse_size >> 20)) MiB, 64 MiB of data each" \
  ${before:+--before "$before"} --md "$md"

echo
echo "written: $md"
[[ $check_rc == 0 ]] || echo "FAILED: in some case twinsift-cli's groups differ from jdupes -r's" >&2
exit "$check_rc"
