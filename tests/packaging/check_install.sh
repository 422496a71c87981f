#!/usr/bin/env bash
# Checks an installation of Lumen Memory Game the way a Linux desktop sees it.
#
#   check_install.sh install  SOURCE_DIR STAGE BUILD_DIR [CONFIG]
#       installs the build with DESTDIR=STAGE and prefix /usr, then compares the files
#       and their permissions with installed-files.txt
#   check_install.sh desktop  SOURCE_DIR STAGE   the desktop entry
#   check_install.sh metainfo SOURCE_DIR STAGE   the AppStream metainfo
#   check_install.sh icons    SOURCE_DIR STAGE   the hicolor icons, by their real pixel size
#   check_install.sh start    SOURCE_DIR STAGE   the installed program on the offscreen platform
#   check_install.sh window   SOURCE_DIR STAGE   the installed program on a virtual X display:
#       its window is shown with exactly its title and the close box ends it with status 0
#
# Needs desktop-file-validate (desktop-file-utils), appstreamcli (appstream), python3,
# and for "window" xvfb-run (xvfb, xauth) and python3-xlib.
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# shellcheck source=../support/checks.sh
source "$here/../support/checks.sh"

finish() {
    if ((failures > 0)); then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
    exit 0
}

need() {
    command -v "$1" >/dev/null 2>&1 || die "$1 not found; install the Debian package $2"
}

# A string constant of window/design.h, which the installed files must agree with.
design_value() {
    python3 - "$source_dir/window/design.h" "$1" <<'EOF'
import re
import sys
text = open(sys.argv[1], encoding="utf-8").read()
match = re.search(r"\b" + sys.argv[2] + r'\s*=\s*((?:"[^"]*"\s*)+);', text)
if not match:
    sys.exit(f"{sys.argv[2]} not found in {sys.argv[1]}")
print("".join(re.findall(r'"([^"]*)"', match.group(1))))
EOF
}

# The value of KEY in the [Desktop Entry] group of a desktop file.
desktop_value() {
    awk -v key="$2" '
        /^\[/ { group = $0; next }
        group == "[Desktop Entry]" && index($0, key "=") == 1 {
            print substr($0, length(key) + 2); exit
        }' "$1"
}

# The text (or, with a third argument, that attribute) of every element matching PATH.
xml_values() {
    python3 - "$@" <<'EOF'
import sys
import xml.etree.ElementTree as ElementTree
root = ElementTree.parse(sys.argv[1]).getroot()
for element in root.findall(sys.argv[2]):
    value = element.get(sys.argv[3]) if len(sys.argv) > 3 else element.text
    print((value or "").strip())
EOF
}

[[ $# -ge 3 ]] || die "usage: check_install.sh CHECK SOURCE_DIR STAGE [BUILD_DIR [CONFIG]]"
check="$1"
source_dir="$2"
stage="$3"
usr="$stage/usr"
need python3 python3

app_id="$(design_value kApplicationId)" || die "cannot read the application id"
app_name="$(design_value kApplicationName)" || die "cannot read the application name"
version="$(design_value kVersion)" || die "cannot read the version"
desktop_file="$usr/share/applications/$app_id.desktop"
metainfo_file="$usr/share/metainfo/$app_id.metainfo.xml"
program="$usr/bin/lumen-memory-game"

check_install() {
    local build_dir="$1" config="${2:-}"
    local install_args=(--install "$build_dir" --prefix /usr)
    [[ -n $config ]] && install_args+=(--config "$config")
    rm -rf "$stage"
    mkdir -p "$stage"
    # A strict umask must not leave folders that others cannot enter.
    (umask 077 && DESTDIR="$stage" cmake "${install_args[@]}") ||
        die "cmake --install failed"

    local expected actual
    expected="$(grep -v '^#' "$here/installed-files.txt" | sed 's| | usr/|' | sort -k2)"
    actual="$(cd "$stage" && find . -type f -printf '%m %P\n' | sed 's/^\([0-7]\{3\}\) /0\1 /' | sort -k2)"
    if [[ "$actual" != "$expected" ]]; then
        fail "the installed files differ from installed-files.txt (< expected, > installed):"
        diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' >&2
    fi
    local odd
    odd="$(find "$stage" -mindepth 1 ! -type f ! -type d)"
    [[ -z $odd ]] || fail "not regular files or folders: $odd"
    odd="$(find "$usr" -type d ! -perm 0755)"
    [[ -z $odd ]] || fail "folders whose permissions are not 0755: $odd"
    [[ -x $program ]] || fail "the installed program is not executable"

    # Another prefix: the program still goes in bin/ below it (only the Debian package uses
    # games/).
    local other="$stage.other-prefix" prefix=/opt/lumen-memory-game
    rm -rf "$other"
    install_args=(--install "$build_dir" --prefix "$prefix")
    [[ -n $config ]] && install_args+=(--config "$config")
    DESTDIR="$other" cmake "${install_args[@]}" >/dev/null || fail "cmake --install --prefix $prefix failed"
    [[ -x $other$prefix/bin/lumen-memory-game ]] ||
        fail "an installation to $prefix has no program at $prefix/bin/lumen-memory-game"
    [[ ! -e $other$prefix/games ]] || fail "an installation to $prefix made a games folder"
    rm -rf "$other"
}

check_desktop() {
    need desktop-file-validate desktop-file-utils
    [[ -f $desktop_file ]] || die "no desktop entry at $desktop_file"
    local report
    report="$(desktop-file-validate "$desktop_file" 2>&1)"
    local status=$?
    if ((status != 0)) || [[ -n $report ]]; then
        fail "desktop-file-validate (status $status): $report"
    fi

    local key expected
    while IFS='|' read -r key expected; do
        expect_equal "desktop entry $key" "$(desktop_value "$desktop_file" "$key")" "$expected"
    done <<EOF
Type|Application
Name|$app_name
Exec|lumen-memory-game
Icon|$app_id
Terminal|false
Categories|Game;CardGame;
Keywords|memory;pairs;twins;cards;concentration;
StartupWMClass|lumen-memory-game
EOF
    [[ -n "$(desktop_value "$desktop_file" Comment)" ]] || fail "the desktop entry has no Comment"

    # What the entry names must be installed beside it.
    local exec icon
    exec="$(desktop_value "$desktop_file" Exec)"
    [[ -x "$usr/bin/${exec%% *}" ]] || fail "Exec=$exec is not an installed program"
    icon="$(desktop_value "$desktop_file" Icon)"
    compgen -G "$usr/share/icons/hicolor/*/apps/$icon.*" >/dev/null ||
        fail "Icon=$icon is not an installed hicolor icon"
}

check_metainfo() {
    need appstreamcli appstream
    [[ -f $metainfo_file ]] || die "no metainfo at $metainfo_file"
    local report status
    report="$(appstreamcli validate --no-net --pedantic --no-color "$metainfo_file" 2>&1)"
    status=$?
    echo "$report"
    if ((status != 0)) || grep -qE '^\s*[EW]: ' <<<"$report"; then
        fail "appstreamcli validate reports errors or warnings (status $status)"
    fi
    # Of the notes below warnings only these are expected: the id is the desktop file's
    # name, which has capitals; AppStream before 1.0 does not know <developer> yet.
    local level tag
    while read -r level tag; do
        case "$level $tag" in
        "P: cid-contains-uppercase-letter" | "I: unknown-tag") ;;
        *) fail "appstreamcli validate notes $level $tag" ;;
        esac
    done < <(sed -nE 's/^\s*([IP]:) [^ ]*:[^ ]*: ([a-z0-9-]+).*/\1 \2/p' <<<"$report")
    # The installed tree as a whole: the desktop entry the metainfo launches, and the icons.
    report="$(appstreamcli validate-tree --no-net --pedantic --no-color "$usr" 2>&1)"
    status=$?
    if ((status != 0)) || grep -qE '^\s*[EW]: ' <<<"$report"; then
        fail "appstreamcli validate-tree reports errors or warnings (status $status): $report"
    fi

    local path expected
    while IFS='|' read -r path expected; do
        expect_equal "metainfo $path" "$(xml_values "$metainfo_file" "$path" | paste -sd,)" "$expected"
    done <<EOF
./id|$app_id
./name|$app_name
./metadata_license|CC0-1.0
./project_license|MIT
./launchable[@type='desktop-id']|$app_id.desktop
./provides/binary|lumen-memory-game
./url[@type='homepage']|https://www.lumengames.example.org/
./developer/name|Lumen Games
EOF
    expect_equal "metainfo component type" "$(xml_values "$metainfo_file" . type)" desktop-application
    expect_equal "metainfo content rating" "$(xml_values "$metainfo_file" ./content_rating type)" oars-1.1
    expect_equal "metainfo newest release" \
        "$(xml_values "$metainfo_file" './releases/release[1]' version)" "$version"
    [[ "$(xml_values "$metainfo_file" './releases/release[1]' date)" =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] ||
        fail "the newest release has no fixed date"
    [[ -n "$(xml_values "$metainfo_file" ./developer id)" ]] || fail "the developer has no id"

    # The same program by the same name in the menu and in the software centre.
    expect_equal "desktop entry Name against metainfo name" \
        "$(desktop_value "$desktop_file" Name)" "$(xml_values "$metainfo_file" ./name)"

    # One default screenshot with a caption; every screenshot shows a committed image.
    expect_equal "default screenshots" \
        "$(xml_values "$metainfo_file" "./screenshots/screenshot[@type='default']" | wc -l)" 1
    # The size given for an image is the size of that image.
    local url width height count=0
    while read -r url width height; do
        count=$((count + 1))
        local shot="$source_dir/docs/screenshots/${url##*/}"
        if [[ ! -f $shot ]]; then
            fail "screenshot $url: docs/screenshots/${url##*/} is not in the source tree"
        elif [[ $width != - || $height != - ]]; then
            expect_equal "size of screenshot $url" "png $width $height" \
                "$(python3 "$here/image_info.py" "$shot")"
        fi
    done < <(paste -d' ' <(xml_values "$metainfo_file" ./screenshots/screenshot/image) \
        <(xml_values "$metainfo_file" ./screenshots/screenshot/image width | sed 's/^$/-/') \
        <(xml_values "$metainfo_file" ./screenshots/screenshot/image height | sed 's/^$/-/'))
    ((count > 0)) || fail "the metainfo has no screenshot image"
    local captions
    captions="$(xml_values "$metainfo_file" ./screenshots/screenshot/caption | grep -c .)"
    expect_equal "screenshots with a caption" "$captions" "$count"
}

check_icons() {
    local size description
    for size in 16 22 24 32 48 64 128 256; do
        local icon="$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
        if [[ ! -f $icon ]]; then
            fail "no icon at ${icon#"$stage"}"
            continue
        fi
        description="$(python3 "$here/image_info.py" "$icon")" || { fail "$icon is no image"; continue; }
        expect_equal "${icon#"$stage"}" "$description" "png $size $size"
    done
    local scalable="$usr/share/icons/hicolor/scalable/apps/$app_id.svg"
    if [[ -f $scalable ]]; then
        expect_equal "${scalable#"$stage"}" "$(python3 "$here/image_info.py" "$scalable")" svg
    else
        fail "no scalable icon at ${scalable#"$stage"}"
    fi
    # The installed icons are the ones the program shows as its window icon.
    for size in 16 256; do
        cmp -s "$usr/share/icons/hicolor/${size}x${size}/apps/$app_id.png" \
            "$source_dir/window/icons/hicolor/${size}x${size}/lumen-memory-game.png" ||
            fail "the ${size}x${size} icon is not window/icons/hicolor/${size}x${size}/lumen-memory-game.png"
    done
}

check_start() {
    [[ -x $program ]] || die "no installed program at $program"
    local log="$stage.start.log"
    QT_QPA_PLATFORM=offscreen "$program" >"$log" 2>&1 &
    local pid=$!
    sleep 1
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        fail "the program ended on its own with status $? before it was asked to: $(cat "$log")"
        return
    fi
    kill -TERM "$pid"
    wait_for_end "$pid" 30
    if [[ $end_status == running ]]; then
        kill -KILL "$pid"
        fail "the program did not end on SIGTERM"
    else
        # 128 + 15: ended by the signal, not by a fault of its own.
        expect_equal "exit status after SIGTERM" "$end_status" 143
    fi
}

check_window() {
    need xvfb-run xvfb
    local python
    for python in /usr/bin/python3 python3; do
        if command -v "$python" >/dev/null && "$python" -c 'import Xlib' 2>/dev/null; then
            break
        fi
        python=""
    done
    [[ -n $python ]] || die "python3 with Xlib not found; install the Debian package python3-xlib"
    [[ -x $program ]] || die "no installed program at $program"

    local title log="$stage.window.log"
    # The title as the user sees it, blank at the end included; not read from the sources, so
    # that a wrong title there shows here.
    title="Lumen Memory Game - Game created by www.LumenGames.example.org "
    # The program and the closer share one virtual display; its output says what happened.
    # They get a home folder of their own: a Qt program on X with no session bus starts one
    # (dbus-launch --autolaunch), which would note it in the user's ~/.dbus.
    local home
    home="$(mktemp -d "${TMPDIR:-/tmp}/lpw-XXXXXX")"
    env -u DBUS_SESSION_BUS_ADDRESS HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_CACHE_HOME="$home/.cache" XDG_DATA_HOME="$home/.local/share" \
        XDG_STATE_HOME="$home/.local/state" \
        xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
        program="$1" python="$2" closer="$3" title="$4"
        QT_QPA_PLATFORM=xcb "$program" &
        pid=$!
        if ! wm_class="$("$python" "$closer" "$title" 60)"; then
            kill -KILL "$pid" 2>/dev/null
            echo "window: none"
            exit 0
        fi
        echo "wm_class: $wm_class"
        for ((tick = 0; tick < 300; tick++)); do
            if ! kill -0 "$pid" 2>/dev/null; then
                wait "$pid"
                echo "status: $?"
                exit 0
            fi
            sleep 0.1
        done
        kill -KILL "$pid"
        echo "status: running"
    ' check-window "$program" "$python" "$here/x11_window.py" "$title" >"$log" 2>&1
    rm -rf "$home"
    local wm_class status
    wm_class="$(sed -n 's/^wm_class: //p' "$log")"
    status="$(sed -n 's/^status: //p' "$log")"
    if grep -q '^window: none' "$log"; then
        fail "the program showed no window titled exactly '$title': $(cat "$log")"
        return
    fi
    expect_equal "exit status after the close box" "$status" 0
    # The desktop matches the window to its entry by the instance part of WM_CLASS.
    expect_equal "WM_CLASS instance against StartupWMClass" "${wm_class%% *}" \
        "$(desktop_value "$desktop_file" StartupWMClass)"
}

case "$check" in
install) check_install "${4:?the build folder is missing}" "${5:-}" ;;
desktop) check_desktop ;;
metainfo) check_metainfo ;;
icons) check_icons ;;
start) check_start ;;
window) check_window ;;
*) die "unknown check: $check" ;;
esac
finish
