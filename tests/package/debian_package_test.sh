#!/usr/bin/env bash
# The Debian package as a sysop gets it, built from this (already built) tree: its
# contents and dependencies, lintian's verdict, and the unpacked tree at work: every
# program answers --version, every manual page formats without a warning, and
# mx-utils lays out a wall from the package's own share directory.
source "$(dirname "$0")/lib.sh"
for tool in dpkg-deb dpkg-shlibdeps lintian; do
    command -v "$tool" >/dev/null || skip "$tool is missing (make deps installs it)"
done
command -v man >/dev/null || command -v groff >/dev/null || skip "neither man nor groff is installed"

# A staging directory of its own, so a make deb at the same time does not collide.
if ! (cd "$build" && "${CPACK:-cpack}" -G DEB -B "$work/cpack") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAILED: cpack"
    exit 1
fi
deb=$(echo "$work"/cpack/*.deb)
[ -f "$deb" ] || { echo "FAILED: no package in $work/cpack"; exit 1; }

dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
expected=(
    /usr/bin/muralix /usr/bin/mx-utils /usr/bin/mxl-ibbs /usr/bin/mx-maint /usr/bin/mx-web
    /usr/share/man/man1/muralix.1.gz /usr/share/man/man1/mx-web.1.gz
    /usr/share/man/man8/mx-utils.8.gz /usr/share/man/man8/mxl-ibbs.8.gz
    /usr/share/man/man8/mx-maint.8.gz
    /usr/share/doc/muralix/README.md /usr/share/doc/muralix/copyright
    /usr/share/doc/muralix/changelog.gz
    /usr/lib/systemd/system/muralix-maint@.service /usr/lib/systemd/system/muralix-maint@.timer
    /usr/lib/systemd/system/muralix-board-exchange@.service
    /usr/lib/systemd/system/muralix-board-exchange@.timer
    /usr/lib/systemd/system/muralix-hub-exchange@.service
    /usr/lib/systemd/system/muralix-hub-exchange@.timer
    /usr/lib/systemd/system/muralix-hub-lists@.service
    /usr/lib/systemd/system/muralix-hub-lists@.timer
)
for n in 0 1 2 3 4 5; do expected+=("/usr/share/muralix/screens/$n.SCN"); done
# Everything the source keeps under share/ goes into the share directory (what lies
# under share/muralix/ at its top).
while IFS= read -r file; do
    expected+=("/usr/share/muralix/${file#muralix/}")
done < <(cd "$source/share" && find . -type f | sed 's|^\./||')
for path in "${expected[@]}"; do
    grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done

depends=$(dpkg-deb -f "$deb" Depends)
for library in libtelnet2 libc6; do
    [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done

lintian --no-tag-display-limit "$deb" >"$work/lintian" 2>&1
if grep -E '^(E|W): ' "$work/lintian"; then fail "lintian reports errors or warnings"; fi

root="$work/root"
dpkg-deb -x "$deb" "$root"
# The package needs libstdc++6 exactly when a program links it shared (they carry the
# runtime unless configured with MURALIX_STATIC_CXX_RUNTIME=OFF).
shared_runtime=no
for program in muralix mx-utils mxl-ibbs mx-maint mx-web; do
    if readelf -d "$root/usr/bin/$program" | grep -q 'NEEDED.*libstdc++'; then shared_runtime=yes; fi
done
if [ "$shared_runtime" = yes ]; then
    [[ "$depends" == *"libstdc++6"* ]] || fail "Depends lacks libstdc++6: $depends"
else
    [[ "$depends" != *"libstdc++"* ]] || fail "Depends names libstdc++ the programs do not load: $depends"
fi
for program in muralix mx-utils mxl-ibbs mx-maint mx-web; do
    version=$("$root/usr/bin/$program" --version </dev/null 2>&1)
    status=$?
    [ $status -eq 0 ] || fail "$program --version exits $status"
    # The door calls itself by its upper-case name, as on its screens.
    [[ "${version,,}" == "$program "* ]] || fail "$program --version says \"$version\""
done

for page in "$root"/usr/share/man/man[18]/*.gz; do
    if command -v man >/dev/null; then
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
    else
        warnings=$(gzip -dc "$page" | groff -ww -man -z -Tutf8 2>&1)
    fi
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
done

# A page lists the exit statuses its program's --help lists, no more and no fewer.
for program in muralix mx-utils mxl-ibbs mx-maint mx-web; do
    page=$(echo "$root"/usr/share/man/man[18]/"$program".[18].gz)
    from_help=$("$root/usr/bin/$program" --help </dev/null 2>&1 | sed -n '/^Exit status:/,$p' |
        grep -oE '(^|[ ,(])[0-9]([ ,]|$)' | tr -dc '0-9\n' | sort -u | tr '\n' ' ')
    from_page=$(gzip -dc "$page" | sed -n '/^\.SH EXIT STATUS/,/^\.SH [^E]/p' |
        sed -n 's/^\.B \([0-9]\)$/\1/p' | sort -u | tr '\n' ' ')
    [ -n "$from_help" ] && [ "$from_help" = "$from_page" ] ||
        fail "$program: --help gives exit statuses ${from_help:-none}, its page ${from_page:-none}"
done

# A page names every option its program's --help names.
for program in muralix mx-utils mxl-ibbs mx-maint mx-web; do
    page=$(gzip -dc "$root"/usr/share/man/man[18]/"$program".[18].gz | sed 's/\\-/-/g')
    for option in $("$root/usr/bin/$program" --help </dev/null 2>&1 |
        grep -oE -- '(^|[ [|])(--[a-z-]+|-[A-Z]{4,}|/[A-Z]{4,})' | tr -d ' [|' | sort -u); do
        grep -qF -- "$option" <<<"$page" || fail "the page of $program lacks $option"
    done
done

# Each unit names what the package really holds, executable.
for unit in "$root"/usr/lib/systemd/system/*.service; do
    while read -r command; do
        [ -x "$root$command" ] || fail "$(basename "$unit") starts $command, not an executable of the package"
    done < <(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$unit")
done

# The installed mx-utils finds the installed share directory by itself.
unset MURALIX_SHARE_DIR
(cd "$work" && printf 'Q' | "$root/usr/bin/mx-utils" --new-wall wall >/dev/null 2>"$work/new-wall.err") ||
    fail "the packaged mx-utils --new-wall: $(cat "$work/new-wall.err")"
cmp -s "$work/wall/3.SCN" "$root/usr/share/muralix/screens/3.SCN" ||
    fail "the packaged mx-utils --new-wall did not copy the packaged 3.SCN"

[ $failures -eq 0 ] || exit 1
echo "$(basename "$deb"): $(wc -l <"$work/contents") entries, lintian clean, every program and page checked"
