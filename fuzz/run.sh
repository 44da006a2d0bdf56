#!/usr/bin/env bash
# Runs each fuzz target for a while on its corpus. Usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH]
# New inputs go to BUILD_DIR/corpus/<target>; crashers to BUILD_DIR/artifacts/<target>/.
# Extra libFuzzer flags may come in FUZZ_FLAGS (e.g. FUZZ_FLAGS=-jobs=4).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:?usage: fuzz/run.sh BUILD_DIR [SECONDS_EACH]}
seconds=${2:-60}
bash "$here/seed.sh" "$build/corpus"
status=0
for target in data_loader scenario; do
  corpus=$build/corpus/${target%_loader}
  artifacts=$build/artifacts/$target/
  mkdir -p "$artifacts"
  echo "fuzz: $target for ${seconds}s"
  if ! "$build/tb_fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -dict="$here/$target.dict" -print_final_stats=1 -artifact_prefix="$artifacts" ${FUZZ_FLAGS:-} "$corpus"; then
    echo "fuzz: $target found a crash; see $artifacts" >&2
    status=1
  fi
done
exit $status
