#!/usr/bin/env bash
# Checks the Windows resources and the icon files of Lumen Memory Game.
#
# Usage: check_resources.sh <project root | path/to/lumen-memory-game.rc> <scratch dir>
#
# The resource script is compiled with the real MinGW windres, the compiled
# .res is turned back into text, and the version information and icon
# resources found there are compared with what the program must ship. Then
# the .ico and the hicolor PNGs next to the resources are checked.
# Every mismatch is reported; the exit status is 1 if there was any.
set -uo pipefail

if [[ $# -ne 2 ]]; then
    echo "usage: $0 <project root | path/to/lumen-memory-game.rc> <scratch dir>" >&2
    exit 2
fi

if [[ -d $1 ]]; then
    rc_file="$1/window/resources/lumen-memory-game.rc"
else
    rc_file="$1"
fi
icons_dir="$(dirname "$rc_file")/../icons"
[[ -d $icons_dir ]] && icons_dir=$(cd "$icons_dir" && pwd)
ico_file="$icons_dir/lumen-memory-game.ico"
scratch="$2/resources-check"

# shellcheck source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

# --- Tools ------------------------------------------------------------------

windres=x86_64-w64-mingw32-windres
command -v "$windres" >/dev/null 2>&1 ||
    die "$windres not found; install the Debian package binutils-mingw-w64-x86-64"
command -v icotool >/dev/null 2>&1 ||
    die "icotool not found; install the Debian package icoutils"
command -v identify >/dev/null 2>&1 ||
    die "identify not found; install the Debian package imagemagick"

windres_flags=()
if ! command -v x86_64-w64-mingw32-gcc >/dev/null 2>&1; then
    # Without the MinGW compiler windres needs to be told to use the host cpp.
    command -v cpp >/dev/null 2>&1 ||
        die "neither x86_64-w64-mingw32-gcc nor cpp found; install the Debian package cpp"
    windres_flags=(--preprocessor=cpp --preprocessor-arg=-xc --preprocessor-arg=-E)
fi

[[ -f $rc_file ]] || die "resource script not found: $rc_file"
rm -rf "$scratch"
mkdir -p "$scratch" || die "cannot create scratch directory $scratch"

# --- Compile and decompile ----------------------------------------------------

res_file="$scratch/lumen-memory-game.res"
text_file="$scratch/lumen-memory-game.decompiled.rc"
"$windres" "${windres_flags[@]}" -i "$rc_file" -O res -o "$res_file" ||
    die "windres could not compile $rc_file"
"$windres" "${windres_flags[@]}" -i "$res_file" -J res -O rc -o "$text_file" ||
    die "windres could not turn $res_file back into text"

# Prints the lines of one resource, from its "<name> <type>" line to its END.
# $1 is an extended regular expression matching the first line.
resource_block() {
    awk -v start="$1" '
        !inside && $0 ~ start { inside = 1; found = 1 }
        inside { print }
        inside && /^END$/ { exit }
        END { exit found ? 0 : 1 }' "$text_file"
}

# --- Version information ------------------------------------------------------

version_count=$(grep -c ' VERSIONINFO$' "$text_file")
[[ $version_count -eq 1 ]] || fail "expected one VERSIONINFO resource, found $version_count"

if version=$(resource_block '^1 VERSIONINFO$'); then
    # windres leaves out fields that are zero, so a missing line means 0.
    version_field() {
        local value
        value=$(sed -n "s/^ *$1 //p" <<<"$version" | head -n 1)
        echo "${value:-0}"
    }
    check_field() {
        local name=$1 got
        got=$(version_field "$name")
        shift
        for want in "$@"; do
            [[ $got == "$want" ]] && return
        done
        fail "VERSIONINFO $name is '$got', expected '$1'"
    }
    check_field FILEVERSION "1, 0, 0, 0"
    check_field PRODUCTVERSION "1, 0, 0, 0"
    check_field FILEFLAGS 0 0x0
    check_field FILEOS 0x4
    check_field FILETYPE 0x1
    check_field FILESUBTYPE 0 0x0

    want_blocks=$'StringFileInfo\n040904B0\nVarFileInfo'
    got_blocks=$(sed -n 's/^ *BLOCK "\(.*\)"$/\1/p' <<<"$version")
    [[ $got_blocks == "$want_blocks" ]] ||
        fail "VERSIONINFO blocks are [${got_blocks//$'\n'/, }], expected [${want_blocks//$'\n'/, }]"

    # Every VALUE of the resource, in order: the six strings of block
    # 040904B0 and the translation. Compared whole, so a changed, missing,
    # extra or reordered value, or a lost trailing blank, is caught.
    want_values=(
        '"CompanyName", "www.lumengames.example.org"'
        '"ProductName", "Lumen Memory Game - Game created by www.LumenGames.example.org "'
        '"FileVersion", "1.00"'
        '"ProductVersion", "1.00"'
        '"InternalName", "Lumen Memory Game"'
        '"OriginalFilename", "Lumen Memory Game.exe"'
        '"Translation", 0x409, 1200'
    )
    mapfile -t got_values < <(sed -n 's/^ *VALUE //p' <<<"$version")
    count=${#want_values[@]}
    ((${#got_values[@]} > count)) && count=${#got_values[@]}
    for ((i = 0; i < count; i++)); do
        want=${want_values[i]-(nothing)}
        got=${got_values[i]-(nothing)}
        [[ $got == "$want" ]] || fail "VERSIONINFO value $((i + 1)) is [$got], expected [$want]"
    done
else
    fail "no VERSIONINFO resource with id 1"
fi

# --- Icon resources -------------------------------------------------------------

# Reads the data of one RT_ICON resource and checks its bitmap header:
# 40-byte BITMAPINFOHEADER, 48 wide, 96 high (colour rows plus mask rows),
# one plane, the given bit count; an all-zero AND mask; and, for 32 bits,
# alpha 255 in every pixel. Stores the data size in bytes in icon_size[id]
# and the data, one 32-bit word a line, in $scratch/rt_icon_<id>.words.
declare -A icon_size
check_icon_image() {
    local id=$1 bits=$2 block report line
    icon_size[$id]="(no RT_ICON $id)"
    if ! block=$(resource_block "^$id 3 "); then
        fail "no RT_ICON resource with id $id"
        return
    fi
    report=$(sed '1,/^BEGIN$/d; /^END$/d' <<<"$block" | tr ',' '\n' |
        awk -v bits="$bits" -v words_file="$scratch/rt_icon_$id.words" '
        function problem(text) { print "problem " text }
        { gsub(/[ \t]/, "") }
        $0 == "" { next }
        /^0x[0-9a-fA-F]+L$/ { words[n++] = tolower(substr($0, 3, length($0) - 3)); size += 4; next }
        /^0x[0-9a-fA-F]+$/ { size += 2; odd = 1; next }
        { odd = 1 }
        END {
            if (odd) problem("data is not a whole number of 32-bit words")
            if (words[0] != "28") problem("header size is 0x" words[0] ", expected 0x28")
            if (words[1] != "30") problem("width is 0x" words[1] ", expected 0x30 (48)")
            if (words[2] != "60") problem("height is 0x" words[2] ", expected 0x60 (2 x 48)")
            want = sprintf("%x0001", bits)
            if (words[3] != want) problem("planes/bit count word is 0x" words[3] ", expected 0x" want)
            pixels_at = 10 + (bits == 8 ? 256 : 0)
            mask_at = pixels_at + 48 * 48 * bits / 32
            if (n != mask_at + 2 * 48)
                problem("holds " n " 32-bit words, expected " mask_at + 2 * 48)
            for (i = mask_at; i < n; i++)
                if (words[i] != "0") { problem("AND mask is not empty (word " i " is 0x" words[i] ")"); break }
            if (bits == 32)
                for (i = pixels_at; i < mask_at && i < n; i++)
                    if (length(words[i]) != 8 || substr(words[i], 1, 2) != "ff") {
                        problem("pixel " i - pixels_at " is not opaque (0x" words[i] ")"); break
                    }
            for (i = 0; i < n; i++) print words[i] > words_file
            print "size " size
        }')
    while IFS= read -r line; do
        case $line in
            "problem "*) fail "RT_ICON $id: ${line#problem }" ;;
            "size "*) icon_size[$id]=${line#size } ;;
        esac
    done <<<"$report"
}

check_icon_image 30001 8
check_icon_image 30002 32

if group=$(resource_block '^1 14 '); then
    # Decodes the "width height colors pad" string windres writes for each
    # entry (octal escapes or plain characters) into four numbers.
    decode_bytes() {
        awk '{
            s = $0; out = ""
            while (length(s) > 0) {
                if (substr(s, 1, 1) == "\\" && substr(s, 2, 3) ~ /^[0-7][0-7][0-7]$/) {
                    v = 0
                    for (k = 2; k <= 4; k++) v = v * 8 + substr(s, k, 1)
                    s = substr(s, 5)
                } else {
                    v = index(" !\"#$%&'"'"'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", substr(s, 1, 1)) + 31
                    s = substr(s, 2)
                }
                out = out (out == "" ? "" : " ") v
            }
            print out
        }' <<<"$1"
    }
    header=$(sed -n '/^BEGIN$/{n;p;q}' <<<"$group" | sed 's/[ \t]*\/\*.*//; s/[ \t]//g')
    [[ $header == "0,1,2," ]] ||
        fail "RT_GROUP_ICON 1 header is '$header', expected '0,1,2,' (reserved 0, type icon, 2 images)"
    mapfile -t entries < <(grep '^ *"' <<<"$group" | sed 's/[ \t]*\/\*.*//; s/,$//')
    want_entries=("48 48 0 0|1|8|${icon_size[30001]}|30001" "48 48 0 0|1|32|${icon_size[30002]}|30002")
    count=${#want_entries[@]}
    ((${#entries[@]} > count)) && count=${#entries[@]}
    for ((i = 0; i < count; i++)); do
        entry=${entries[i]-}
        if [[ $entry =~ ^\ *\"([^\"]*)\",\ *([0-9]+),\ *([0-9]+),\ *(0x[0-9a-fA-F]+|[0-9]+)L?,\ *([0-9]+)$ ]]; then
            got="$(decode_bytes "${BASH_REMATCH[1]}")|${BASH_REMATCH[2]}|${BASH_REMATCH[3]}|$((BASH_REMATCH[4]))|${BASH_REMATCH[5]}"
        else
            got=${entry:-(nothing)}
        fi
        want=${want_entries[i]-(nothing)}
        [[ $got == "$want" ]] ||
            fail "RT_GROUP_ICON 1 entry $((i + 1)) is [$got], expected [$want] (width height colours reserved|planes|bits|bytes|id)"
    done
else
    fail "no RT_GROUP_ICON resource with id 1"
fi

# --- The .ico file --------------------------------------------------------------

if [[ -f $ico_file ]]; then
    want_list=$'--icon --index=1 --width=48 --height=48 --bit-depth=8 --palette-size=256\n--icon --index=2 --width=48 --height=48 --bit-depth=32 --palette-size=0'
    got_list=$(icotool -l "$ico_file" 2>&1)
    [[ $got_list == "$want_list" ]] ||
        fail "$ico_file images are:"$'\n'"$got_list"$'\n'"expected:"$'\n'"$want_list"
    # The images of the .ico must be the RT_ICON resources, byte for byte.
    ico_field() { # image number, byte offset in its directory entry
        od --endian=little -An -v -tu4 -j $((6 + 16 * ($1 - 1) + $2)) -N 4 "$ico_file" | tr -d ' '
    }
    for image in 1 2; do
        id=$((30000 + image))
        size=$(ico_field "$image" 8)
        offset=$(ico_field "$image" 12)
        [[ -n $size && -n $offset ]] || { fail "$ico_file has no image $image"; continue; }
        tail -c +$((offset + 1)) "$ico_file" | head -c "$size" |
            od --endian=little -An -v -tx4 | tr -s ' ' '\n' | sed '/^$/d; s/^0*\(.\)/\1/' \
            >"$scratch/ico_image_$image.words"
        cmp -s "$scratch/ico_image_$image.words" "$scratch/rt_icon_$id.words" ||
            fail "image $image of $ico_file differs from RT_ICON $id (run window/icons/make-icons.sh)"
    done
    mkdir -p "$scratch/ico"
    if icotool -x -o "$scratch/ico" "$ico_file"; then
        for image in "$scratch"/ico/*.png; do
            [[ -e $image ]] || { fail "icotool extracted no image from $ico_file"; break; }
            got=$(identify -format '%w %h %[opaque]' "$image" 2>&1)
            [[ ${got,,} == "48 48 true" ]] ||
                fail "$(basename "$image") from the .ico: '$got', expected '48 48 true' (opaque)"
        done
    else
        fail "icotool cannot read $ico_file"
    fi
else
    fail "icon not found: $ico_file"
fi

# --- Hicolor PNGs -----------------------------------------------------------------

for size in 16 22 24 32 48 64 128 256; do
    png="$icons_dir/hicolor/${size}x${size}/lumen-memory-game.png"
    if [[ ! -f $png ]]; then
        fail "missing $png"
        continue
    fi
    got=$(identify -format '%m %w %h %[opaque]' "$png" 2>&1)
    [[ ${got,,} == "png $size $size true" ]] ||
        fail "$png: '$got', expected 'PNG $size $size true' (opaque)"
done

if ((failures > 0)); then
    echo "resources: $failures check(s) failed" >&2
    exit 1
fi
echo "resources: all checks passed"
