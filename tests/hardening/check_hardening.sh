#!/usr/bin/env bash
# Checks a program's hardening with hardening-check (Debian devscripts): position-independent
# executable, stack protector, fortified functions, read-only relocations and immediate binding
# must all pass.
#
#   check_hardening.sh [--probe PROBE] PROGRAM
#   check_hardening.sh [--probe PROBE] --installed BUILD_DIR PATH
#                         install BUILD_DIR into a temporary prefix and check PATH inside it
#
# A C++ program may have no libc call that fortification can check: its copies go through
# the standard library's inline code with sizes unknown at compile time, and hardening-check
# then reports "only unprotected functions found". That is accepted only with --probe: PROBE,
# built with the same flags, must pass every check, fortification included, and every
# unprotected function of PROGRAM must be one of those that the standard library calls so.
set -euo pipefail

library_calls=" memcpy memmove memset vsnprintf wmemcpy wmemmove wmemset "

usage() {
    echo "usage: $0 [--probe PROBE] PROGRAM | [--probe PROBE] --installed BUILD_DIR PATH" >&2
    exit 64
}

if ! command -v hardening-check >/dev/null; then
    echo "FAIL: hardening-check not found (Debian package devscripts)" >&2
    exit 1
fi

probe=""
if [[ "${1:-}" == "--probe" ]]; then
    [[ $# -ge 2 ]] || usage
    probe="$2"
    shift 2
fi
if [[ "${1:-}" == "--installed" ]]; then
    [[ $# -eq 3 ]] || usage
    prefix="$(mktemp -d)"
    trap 'rm -rf "$prefix"' EXIT
    cmake --install "$2" --prefix "$prefix" >/dev/null
    program="$prefix/$3"
elif [[ $# -eq 1 ]]; then
    program="$1"
else
    usage
fi

# check FILE ACCEPT_UNPROTECTED: prints the report, fails unless every check passes.
check() {
    local file="$1" accept_unprotected="$2" report line status=0 name
    [[ -f "$file" ]] || { echo "FAIL: no program at $file"; return 1; }
    report="$(hardening-check --verbose "$file" || true)"
    echo "$report"
    for name in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
                "Read-only relocations" "Immediate binding"; do
        line="$(grep -F " $name:" <<<"$report" || true)"
        if [[ "$line" == *": yes"* ]]; then
            continue
        fi
        if [[ "$name" == "Fortify Source functions" && "$accept_unprotected" == yes &&
              "$line" == *"only unprotected functions found"* ]]; then
            local function others=""
            for function in $(sed -n 's/^\tunprotected: //p' <<<"$report"); do
                [[ "$library_calls" == *" $function "* ]] || others+=" $function"
            done
            if [[ -z "$others" ]]; then
                echo "note: no fortifiable call of its own; the probe shows the flags in force"
                continue
            fi
            echo "FAIL: unprotected calls that the standard library does not explain:$others"
            status=1
            continue
        fi
        echo "FAIL: $name: ${line#*: }"
        status=1
    done
    return $status
}

status=0
if [[ -n "$probe" ]]; then
    check "$probe" no || status=1
    check "$program" yes || status=1
else
    check "$program" no || status=1
fi
exit $status
