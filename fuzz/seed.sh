#!/usr/bin/env bash
# Fills the fuzzers' working corpora with seeds: the game's data files and the tests' data and
# scenarios, plus the checked-in corpus of inputs that once crashed. Usage: fuzz/seed.sh OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
out=${1:?usage: fuzz/seed.sh OUT_DIR}
mkdir -p "$out/data" "$out/scenario" "$out/save"

n=0
# Data loader: each data file as the scene part (templates, records and graphs are valid JSON
# the mutator can reshape into scenes), and each as the part it really is, after a scene that
# uses it.
while IFS= read -r -d '' f; do
  rel=${f#"$src/"}
  key=$(echo "$rel" | tr '/' '_')
  cp "$f" "$out/data/seed-$key"
  case "$rel" in
    data/templates/*)
      { printf '{"objects": [{"template": "fuzz/t1.json"}]}\0'; cat "$f"; } >"$out/data/seed-as-template-$key" ;;
    data/records/*)
      { printf '{"objects": []}\0\0\0'; cat "$f"; } >"$out/data/seed-as-record-$key" ;;
    data/animators/*|tests/anim/*)
      { printf '{"objects": []}\0\0\0\0'; cat "$f"; } >"$out/data/seed-as-animator-$key" ;;
  esac
  n=$((n + 1))
done < <(find "$src/data" "$src/tests" -name '*.json' ! -name '*.scenario.json' -print0)

# Scenario runner: every scenario file of the tests.
m=0
while IFS= read -r -d '' f; do
  cp "$f" "$out/scenario/seed-$(basename "$f")"
  m=$((m + 1))
done < <(find "$src/tests" -name '*.scenario.json' -print0)

cp "$here"/corpus/data/* "$out/data/"
cp "$here"/corpus/scenario/* "$out/scenario/"
# Save file readers: the checked-in save files, good and damaged.
cp "$src"/tests/progress/save_corpus/* "$out/save/"
echo "fuzz: seeded $out with $n data files, $m scenarios and the checked-in corpus"
