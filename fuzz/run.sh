#!/usr/bin/env bash
# Runs each fuzz target for a while on its corpus. Usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH]
# New inputs go to BUILD_DIR/corpus/<corpus>; crashers to BUILD_DIR/artifacts/<target>/. A run
# goes on past a crash (in fork mode) so one known fault does not hide the next; the script
# fails when any target left a crasher. FUZZ_JOBS sets the parallel jobs per target (default 1),
# FUZZ_FLAGS adds libFuzzer flags.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH]}
seconds=${2:-60}
bash "$here/seed.sh" "$build/corpus"
status=0
for target in data_loader scenario save; do
  corpus=$build/corpus/${target%_loader}
  artifacts=$build/artifacts/$target
  rm -rf "$artifacts"
  mkdir -p "$artifacts"
  echo "fuzz: $target for ${seconds}s"
  "$build/tb_fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -dict="$here/$target.dict" -fork="${FUZZ_JOBS:-1}" -ignore_crashes=1 -ignore_ooms=1 -ignore_timeouts=1 \
    -artifact_prefix="$artifacts/" ${FUZZ_FLAGS:-} "$corpus" >"$build/$target.log" 2>&1 || true
  grep -E '^#[0-9]+.*time:' "$build/$target.log" | tail -n 1 || true
  found=$(find "$artifacts" -type f | wc -l)
  if ((found > 0)); then
    echo "fuzz: $target left $found crasher(s) in $artifacts (log: $build/$target.log); replay one with" \
      "$build/tb_fuzz_$target FILE" >&2
    status=1
  fi
done
exit $status
