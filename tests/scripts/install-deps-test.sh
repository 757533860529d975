#!/usr/bin/env bash
# The package installer as a new user meets it: as root, as a user with sudo,
# and as a user without sudo, who must be told plainly what to run. Runs the
# real script against stand-ins for dpkg-query, id, sudo and apt-get that
# report every package missing and record what they were asked to do.
set -euo pipefail
cd "$(dirname "$0")/../.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "install-deps test ($1): $2" >&2; failures=$((failures + 1)); }

# Case name, uid, whether sudo exists.
run_case() {
  local name=$1 uid=$2 sudo=$3
  local bin="$work/$name/bin" log="$work/$name/log"
  mkdir -p "$bin"
  : > "$log"
  for tool in bash grep basename cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done

  printf '#!/bin/bash\necho "deinstall ok config-files"\n' > "$bin/dpkg-query"
  printf '#!/bin/bash\n[ "$1" = "-u" ] && echo %s\n' "$uid" > "$bin/id"
  printf '#!/bin/bash\necho "apt-get $*" >> %q\n' "$log" > "$bin/apt-get"
  if [ "$sudo" = yes ]; then
    # sudo runs its command, VAR=value prefixes included, through env.
    printf '#!/bin/bash\necho "sudo $*" >> %q\nexec env "$@"\n' "$log" > "$bin/sudo"
    ln -s "$(command -v env)" "$bin/env"
  fi
  chmod +x "$bin"/*

  local status=0
  PATH="$bin" bash scripts/install-deps.sh > "$work/$name/out" 2> "$work/$name/err" || status=$?
  echo "$status" > "$work/$name/status"
}

run_case root 0 no
run_case sudo 1000 yes
run_case nosudo 1000 no

for name in root sudo; do
  [ "$(cat "$work/$name/status")" = 0 ] || fail "$name" "exit status $(cat "$work/$name/status"): $(cat "$work/$name/err")"
  grep -q "^apt-get update" "$work/$name/log" || fail "$name" "apt-get update was not run"
  grep -q "^apt-get install -y --no-install-recommends .*llvm-14" "$work/$name/log" \
    || fail "$name" "llvm-14 was not installed with the other packages"
done
grep -q "^sudo apt-get update" "$work/sudo/log" || fail sudo "apt-get did not run through sudo"
grep -q "^sudo" "$work/root/log" && fail root "sudo was used as root"

err="$work/nosudo/err"
[ "$(cat "$work/nosudo/status")" = 1 ] || fail nosudo "exit status $(cat "$work/nosudo/status")"
[ -s "$work/nosudo/log" ] && fail nosudo "apt-get ran without root: $(cat "$work/nosudo/log")"
grep -q "command not found" "$err" && fail nosudo "a missing command was run: $(cat "$err")"
grep -q "sudo is not available" "$err" || fail nosudo "no word that sudo is missing: $(cat "$err")"
grep -q "su -c 'apt-get update && apt-get install -y --no-install-recommends .*llvm-14.*'" "$err" \
  || fail nosudo "no command for root to run: $(cat "$err")"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "install-deps: root, sudo and no-sudo set-ups behave"
