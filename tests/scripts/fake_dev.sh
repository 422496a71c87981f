#!/usr/bin/env bash
# Stands in for tools/dev in the test of .ci/run. Appends "COMMAND HOME" to $FAKE_DEV_LOG;
# writes a file into its home folder when FAKE_DEV_WRITES names the command (into its cache
# folder, or straight into the home when FAKE_DEV_WRITES_TOP=1), and into
# $FAKE_DEV_OUTSIDE (as another program of the user would) when that is set; fails when
# FAKE_DEV_FAILS names the command.
set -euo pipefail
command="$1"
echo "$command $HOME" >>"$FAKE_DEV_LOG"
if [[ " ${FAKE_DEV_WRITES:-} " == *" $command "* ]]; then
    folder="${XDG_CACHE_HOME:-$HOME/.cache}"
    [[ ${FAKE_DEV_WRITES_TOP:-0} != 1 ]] || folder="$HOME"
    mkdir -p "$folder"
    echo written >"$folder/written-by-$command"
fi
if [[ -n ${FAKE_DEV_OUTSIDE:-} ]]; then
    echo "$command" >>"$FAKE_DEV_OUTSIDE/written-by-another-program"
fi
if [[ " ${FAKE_DEV_FAILS:-} " == *" $command "* ]]; then
    echo "$command failed" >&2
    exit 1
fi
