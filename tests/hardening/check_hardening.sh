#!/usr/bin/env bash
# Checks a program's hardening with hardening-check (Debian devscripts): position-independent
# executable, stack protector, fortified functions, read-only relocations, immediate binding
# and control-flow protection must all pass.
#
#   check_hardening.sh [--probe PROBE] [--startup OBJECT] PROGRAM
#   check_hardening.sh [--probe PROBE] [--startup OBJECT] --installed BUILD_DIR PATH
#                         install BUILD_DIR into a temporary prefix and check PATH inside it
#   check_hardening.sh --objects ARCHIVE...
#                         every object in the static libraries is marked for control-flow
#                         protection (IBT and SHSTK, from -fcf-protection)
#
# The linker marks a program for control-flow protection only when every object in it is
# marked, the C library's startup code included. Where that code (OBJECT, given with
# --startup) is not marked, no program can be, and the program's own objects are checked
# with --objects instead.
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

if [[ "${1:-}" == "--objects" ]]; then
    shift
    [[ $# -ge 1 ]] || usage
    status=0
    for archive in "$@"; do
        [[ -f "$archive" ]] || { echo "FAIL: no library at $archive"; status=1; continue; }
        # One "File:" block per member, with its x86 feature property when it has one.
        unmarked="$(readelf -n -W "$archive" | awk '
            /^File: / { if (member != "" && !marked) print member; member = $2; marked = 0 }
            /x86 feature:.*IBT/ && /SHSTK/ { marked = 1 }
            END { if (member != "" && !marked) print member }')"
        members="$(readelf -n -W "$archive" | grep -c '^File: ' || true)"
        if ((members == 0)); then
            echo "FAIL: $archive holds no objects"
            status=1
        elif [[ -n "$unmarked" ]]; then
            echo "FAIL: objects without control-flow protection (IBT, SHSTK): $unmarked"
            status=1
        else
            echo "$archive: $members objects, all marked IBT and SHSTK"
        fi
    done
    exit $status
fi

probe=""
startup=""
while [[ "${1:-}" == "--probe" || "${1:-}" == "--startup" ]]; do
    [[ $# -ge 2 ]] || usage
    if [[ "$1" == "--probe" ]]; then
        probe="$2"
    else
        startup="$2"
    fi
    shift 2
done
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
                "Read-only relocations" "Immediate binding" "Control flow integrity"; do
        line="$(grep -F " $name:" <<<"$report" || true)"
        if [[ "$line" == *": yes"* ]]; then
            continue
        fi
        if [[ "$name" == "Control flow integrity" && -n "$startup" ]] &&
            ! readelf -n -W "$startup" | grep -q 'x86 feature:.*IBT.*SHSTK'; then
            echo "note: the C library's startup code $startup is not marked for control-flow" \
                "protection, so no program linked with it is; its own objects are checked apart"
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
