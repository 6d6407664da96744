#!/usr/bin/env bash
# Whole-process figures of the door, headless:
#  - start of the executable to the wall on the screen: a visit that ends
#    with Enter at once, so the time is start, wall shown, line stored, end
#    (an upper bound of start to wall);
#  - the peak memory (resident set) of one visit;
#  - the CPU the key wait takes while nobody types for 10 seconds.
# Usage: bench/wall_start.sh [path/to/glyphrack]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$(realpath "${1:-$root/build/wall/glyphrack}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

runs=20
start=$(date +%s%N)
for _ in $(seq "$runs"); do
  VPC_SCREEN="dump:$work/screen" VPC_KEYS='{Enter}' "$bin"
done
end=$(date +%s%N)
if ! grep -q "gLYPHrACK v1.o by tWIGmOTH" "$work/screen"; then
  echo "the wall was not on the screen" >&2
  exit 1
fi
echo "start to wall, one visit: $(( (end - start) / runs / 1000 )) us (mean of $runs)"

/usr/bin/time -f "%M" -o "$work/rss" env VPC_SCREEN="dump:$work/screen" VPC_KEYS='{Enter}' "$bin"
echo "peak memory of one visit: $(cat "$work/rss") KiB"

/usr/bin/time -f "%U %S %e" -o "$work/cpu" \
  env VPC_SCREEN="dump:$work/screen" VPC_KEYS='{Wait:10}{Enter}' "$bin"
read -r user sys elapsed < "$work/cpu"
awk -v u="$user" -v s="$sys" -v e="$elapsed" \
  'BEGIN { printf "key wait: %.2f%% of one core over %.1f s\n", 100 * (u + s) / e, e }'
