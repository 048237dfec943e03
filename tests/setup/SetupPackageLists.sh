#!/usr/bin/env bash
# scripts/setup's two package lists against its table (scripts/packages.txt), and every program the tests,
# benchmarks and tools look for against them: `make test` must install it, `make run` must not.
# Needs the packages of both lists installed (make test installs them first). Usage: SetupPackageLists.sh SOURCE_DIR
set -uo pipefail
src=${1:?usage: SetupPackageLists.sh SOURCE_DIR}
setup=$src/scripts/setup
table=$src/scripts/packages.txt
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Programs looked for that no test package need bring, and why.
declare -A exempt=(
    [gdb]="optional: a failing census test prints the program's thread stacks with it when it is there"
    [dbus-run-session]="the program's own session bus (run: dbus)"
    [dbus-daemon]="the program's own session bus (run: dbus)"
    [dbus-send]="the program's own session bus (run: dbus)"
    [python3]="Qt's development packages bring it to make run as well (test: python3)"
    [convert]="only the fallback name: the colour test looks for imagemagick's convert-im6.q16 first"
    [photos]="not a program: the name of the view an end-to-end test starts the program on"
    [photo]="not a program: the name of the view an end-to-end test starts the program on"
)
# Files the test build looks for, besides programs: each must come with a test package.
test_files=(
    '*/cmake/GTest/GTestConfig.cmake'
    '*/cmake/benchmark/benchmarkConfig.cmake'
    '*/GNUstep/Foundation/Foundation.h'
    '*/cc1obj'
)

# 1. --list prints the table's packages of each kind, in order, and touches nothing: apt-get, sudo and dpkg
#    stand-ins on PATH note it when they are called.
stubs=$(mktemp -d)
trap 'rm -rf "$stubs"' EXIT
for tool in apt-get apt-cache sudo dpkg dpkg-query; do
    printf '#!/bin/sh\necho %s >>"%s/called"\nexit 1\n' "$tool" "$stubs" >"$stubs/$tool"
    chmod +x "$stubs/$tool"
done
declare -A listed=()
for kind in run test; do
    expected=$(awk -v k="$kind" '$1 == k { print $2 }' "$table")
    actual=$(PATH="$stubs:$PATH" "$setup" --list "$kind") || fail "setup --list $kind failed"
    [ "$actual" = "$expected" ] || fail "setup --list $kind differs from the table's $kind lines:
$(diff <(echo "$expected") <(echo "$actual"))"
    [ -n "$actual" ] || fail "setup --list $kind is empty"
    for p in $actual; do
        [ -z "${listed[$p]:-}" ] || fail "$p is in both lists"
        listed[$p]=$kind
    done
done
[ ! -e "$stubs/called" ] || fail "setup --list called $(sort -u "$stubs/called" | tr '\n' ' ')"
awk '!/^[[:space:]]*(#|$)/ && $1 != "run" && $1 != "test" { print FILENAME ":" NR ": kind " $1 }' "$table" |
    while read -r line; do echo "FAIL: $line is neither run nor test"; done | grep . && failures=$((failures + 1))
PATH="$stubs:$PATH" "$setup" --list other >/dev/null 2>&1 && fail "setup --list other was taken"

# 2. The installed packages that each list brings, with everything they depend on.
closure() {
    local -A in=()
    local todo=("$@") next p
    while [ "${#todo[@]}" -gt 0 ]; do
        next=()
        for p in "${todo[@]}"; do
            [ -n "${in[$p]:-}" ] || { in[$p]=1; next+=("$p"); }
        done
        [ "${#next[@]}" -gt 0 ] || break
        mapfile -t todo < <(dpkg-query -W -f='${Depends}, ${Pre-Depends}\n' "${next[@]}" 2>/dev/null |
            tr ',|' '\n' | sed -E 's/^ *//; s/[ (].*//; s/:any$//' | grep . | sort -u)
    done
    printf '%s\n' "${!in[@]}"
}
mapfile -t run_list < <("$setup" --list run)
mapfile -t test_list < <("$setup" --list test)
missing=$(comm -23 <(printf '%s\n' "${run_list[@]}" "${test_list[@]}" | sort -u) \
    <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort -u))
[ -z "$missing" ] || { echo "FAIL: not installed (run scripts/setup test): $missing"; exit 1; }
declare -A by_run=() by_test=()
while read -r p; do by_run[$p]=1; done < <(closure "${run_list[@]}")
while read -r p; do by_test[$p]=1; done < <(closure "${test_list[@]}")

# 3. Every program that the tests, benchmarks and tools look for or start, and the files the test build looks for:
#    the package that brings each, found in one dpkg query (on a merged /usr, dpkg knows /bin/x as such).
programs=$(cd "$src" && {
    grep -RhoE 'findExecutable\(QStringLiteral\("[^"]+"' tests bench tools
    grep -RhoE '(start|execute)\(QStringLiteral\("[^"]+"' tests bench tools
    grep -RhoE 'find_program\([A-Z_]+ [A-Za-z0-9_.+-]+' tests bench tools --include=CMakeLists.txt | sed 's/.* /"/'
    grep -hoE 'command -v [A-Za-z0-9_.+-]+' scripts/run-tests | sed 's/.* /"/'
} | sed -E 's/^[^"]*"//; s/"$//' | sort -u)
[ -n "$programs" ] || fail "found no program that the tests look for"
declare -A looked_for=()
for program in $programs; do
    [ -z "${exempt[$program]:-}" ] || continue
    path=$(PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin command -v "$program") ||
        { fail "$program is looked for by the tests but not installed: give its package a test line in scripts/packages.txt"; continue; }
    path=$(readlink -f "$path")
    looked_for[$path]="the program $program"
    looked_for[${path#/usr}]="the program $program"
done
for pattern in "${test_files[@]}"; do looked_for[$pattern]=$pattern; done
declare -A owner_of=()
while IFS= read -r line; do
    owner=${line%%: /*} path=/${line#*: /}
    owner=${owner%%,*}
    for key in "${!looked_for[@]}"; do
        # shellcheck disable=SC2053
        [[ $path == $key ]] && owner_of[${looked_for[$key]}]=${owner%%:*}
    done
done < <(dpkg-query -S "${!looked_for[@]}" 2>/dev/null)
declare -A base=()
while read -r p essential priority; do
    [ "$essential" = yes ] || [ "$priority" = required ] && base[$p]=1
done < <(dpkg-query -W -f='${Package} ${Essential} ${Priority}\n' "${owner_of[@]}" 2>/dev/null)
for what in $(printf '%s\n' "${looked_for[@]}" | sort -u | tr ' ' '\a'); do
    what=${what//$'\a'/ }
    owner=${owner_of[$what]:-}
    if [ -z "$owner" ]; then
        fail "$what belongs to no installed package"
    elif [ -z "${base[$owner]:-}" ]; then # the base system (coreutils, util-linux, ...) is everywhere
        [ -n "${by_test[$owner]:-}" ] || fail "$what comes with $owner, which no test package of scripts/packages.txt brings"
        [ -z "${by_run[$owner]:-}" ] || fail "$what comes with $owner, which make run installs (a run package brings it)"
    fi
done

[ "$failures" -eq 0 ] || exit 1
echo "the run and test lists match scripts/packages.txt; the ${#owner_of[@]} programs and files the tests look for come with test packages"
