# SPDX-License-Identifier: MIT
# Sourced by tools/windows/windows-deps.sh and tools/web/web-deps.sh:
# Debian source packages fetched through apt, from the deb-src twins of the
# machine's own apt sources, kept in a private apt state under $DEPS/apt so
# that the machine's apt is not touched (windows-deps.sh says what is
# checked). The caller defines DEPS, say and unreachable.

APT=()
apt_ready=false

# The deb-src twins of the distribution's own entries: those of the
# machine's release (its codename starts the suite), enabled, type changed.
derive_sources() {
    local codename
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
    [ -n "$codename" ] || { say "no VERSION_CODENAME in /etc/os-release"; exit 1; }
    local dir=$DEPS/apt
    rm -rf "$dir/sources.list.d" && mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
    : >"$dir/sources.list"
    local f
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$f" ] || continue
        awk -v cn="$codename" '
            /^[ \t]*deb[ \t]/ {
                n = split($0, w, /[ \t]+/); i = 2
                if (w[i] ~ /^\[/) { while (i <= n && w[i] !~ /\]$/) i++; i++ }
                suite = w[i + 1]
                if (index(suite, cn) == 1) { sub(/deb/, "deb-src"); print }
            }' "$f" >>"$dir/sources.list"
    done
    for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        awk -v cn="$codename" '
            function flush() {
                if (stanza != "" && hasdeb && oursuite && enabled) print stanza "\n"
                stanza = ""; hasdeb = 0; oursuite = 0; enabled = 1
            }
            BEGIN { enabled = 1 }
            /^[ \t]*$/ { flush(); next }
            /^#/ { next }
            /^Types:/ { if ($0 ~ /[ \t]deb([ \t]|$)/) hasdeb = 1; $0 = "Types: deb-src" }
            /^Suites:/ { for (k = 2; k <= NF; k++) if (index($k, cn) == 1) oursuite = 1 }
            /^Enabled:[ \t]*[Nn]o/ { enabled = 0 }
            { stanza = stanza (stanza == "" ? "" : "\n") $0 }
            END { flush() }' "$f" >"$dir/sources.list.d/$(basename "$f")"
    done
    if ! grep -qs . "$dir/sources.list" "$dir"/sources.list.d/*.sources; then
        say "the machine's apt sources name no entry of $codename to take sources from"
        exit 1
    fi
    APT=(-o Dir::Etc::SourceList="$dir/sources.list" -o Dir::Etc::SourceParts="$dir/sources.list.d"
         -o Dir::State::Lists="$dir/lists" -o Dir::Cache="$dir/cache" -o APT::Sandbox::User=root)
}

apt_prepare() {
    $apt_ready && return 0
    derive_sources
    say "reading the source indexes (apt-get update, private state in $DEPS/apt)"
    apt-get "${APT[@]}" -qq update || unreachable "the source indexes could not be read"
    apt_ready=true
}

# Fetches and unpacks source package $1 into $DEPS/src/$1; SRC names it. The newest version the archive serves is taken; when its files
# cannot be fetched (a mirror without that pool), the next one is tried.
fetch_source() {
    local pkg=$1 dest=$DEPS/src/$1
    SRC=$dest
    [ -f "$dest/.version" ] && return 0
    apt_prepare
    local versions v
    versions=$(apt-cache "${APT[@]}" showsrc --only-source "$pkg" | awk '/^Version:/ {print $2}' | sort -Vru)
    [ -n "$versions" ] || unreachable "no source package $pkg in the apt sources"
    mkdir -p "$DEPS/download/$pkg"
    for v in $versions; do
        say "fetching $pkg $v"
        rm -rf "$DEPS/download/$pkg/unpacked"
        if (cd "$DEPS/download/$pkg" && apt-get "${APT[@]}" -qq --download-only source "$pkg=$v"); then
            dpkg-source -q --no-copy -x "$DEPS/download/$pkg/${pkg}_${v#*:}.dsc" "$DEPS/download/$pkg/unpacked"
            rm -rf "$dest" && mkdir -p "$DEPS/src" && mv "$DEPS/download/$pkg/unpacked" "$dest"
            echo "$pkg $v" >"$dest/.version"
            return 0
        fi
        say "$pkg $v could not be fetched; trying an older version"
    done
    unreachable "no version of $pkg could be fetched"
}

