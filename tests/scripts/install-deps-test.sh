#!/usr/bin/env bash
# The package installer as a new user meets it: as root, as a user with sudo,
# and as a user without sudo, who must be told plainly what to run. Runs the
# real script against stand-ins for dpkg-query, id, sudo and apt-get that
# report every package missing and record what they were asked to do.
#
# The stand-ins live in a temporary folder and change nothing outside it: the
# real tools they link to keep their mode and content. Run as root (as CI
# does), the three cases also run as `nobody`, where a stand-in that tries to
# change a system file fails instead of quietly succeeding.
#
# Usage: install-deps-test.sh [installer]   (default: this checkout's scripts/install-deps.sh)
set -euo pipefail

self=$(readlink -f "${BASH_SOURCE[0]}")
installer=$(readlink -f "${1:-$(dirname "$self")/../../scripts/install-deps.sh}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() { echo "install-deps test ($1): $2" >&2; failures=$((failures + 1)); }

linked_tools=(bash grep basename cat env)

# Mode, owner, size, times (the change time moves with any chmod, even one
# that leaves the mode as it was) and a checksum of each linked tool.
linked_tools_state() {
  local tool path
  for tool in "${linked_tools[@]}"; do
    path=$(readlink -f "$(command -v "$tool")")
    echo "$(stat -c '%n %a %u:%g %s %Y %Z' "$path") $(sha256sum < "$path")"
  done
}

# Case name, uid, whether sudo exists.
run_case() {
  local name=$1 uid=$2 sudo=$3
  local bin="$work/$name/bin" log="$work/$name/log"
  mkdir -p "$bin"
  : > "$log"

  # Writes one stand-in from the text on stdin; only files written here are
  # made executable, never the links to the real tools.
  stand_in() { cat > "$bin/$1"; chmod +x "$bin/$1"; }

  for tool in bash grep basename cat; do ln -s "$(command -v "$tool")" "$bin/$tool"; done
  printf '#!/bin/bash\necho "deinstall ok config-files"\n' | stand_in dpkg-query
  printf '#!/bin/bash\n[ "$1" = "-u" ] && echo %s\n' "$uid" | stand_in id
  printf '#!/bin/bash\necho "apt-get $*" >> %q\n' "$log" | stand_in apt-get
  if [ "$sudo" = yes ]; then
    # sudo runs its command, VAR=value prefixes included, through env.
    printf '#!/bin/bash\necho "sudo $*" >> %q\nexec env "$@"\n' "$log" | stand_in sudo
    ln -s "$(command -v env)" "$bin/env"
  fi

  local status=0
  PATH="$bin" bash "$installer" > "$work/$name/out" 2> "$work/$name/err" || status=$?
  echo "$status" > "$work/$name/status"
}

before=$(linked_tools_state)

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

also=""
if [ "$(id -u)" -eq 0 ]; then
  # nobody may not be able to enter the checkout (under /root, say): it gets
  # copies of this test and the installer in a folder of its own.
  shared="$work/unprivileged"
  mkdir -p "$shared/tmp"
  cp "$self" "$shared/install-deps-test.sh"
  cp "$installer" "$shared/install-deps.sh"
  chmod 755 "$work" "$shared"
  chmod 644 "$shared/install-deps-test.sh" "$shared/install-deps.sh"
  chown nobody:nogroup "$shared/tmp"
  status=0
  setpriv --reuid=nobody --regid=nogroup --clear-groups \
    env HOME="$shared/tmp" TMPDIR="$shared/tmp" \
    bash "$shared/install-deps-test.sh" "$shared/install-deps.sh" > "$shared/out" 2> "$shared/err" || status=$?
  [ "$status" = 0 ] || fail nobody "exit status $status: $(cat "$shared/out" "$shared/err")"
  also=", also as nobody"
fi

after=$(linked_tools_state)
[ "$before" = "$after" ] || fail "system files" "a linked tool changed:
before:
$before
after:
$after"

if [ "$failures" -gt 0 ]; then exit 1; fi
echo "install-deps: root, sudo and no-sudo set-ups behave$also"
