#!/usr/bin/env bash
# Proves the Debian package on a machine that has nothing but Debian 12 and what
# the package asks for: builds the .deb, makes a clean minimal Debian 12 root with
# debootstrap, installs the package there with apt (without recommended packages),
# and starts Dayledger under the offscreen platform until its window has drawn a
# frame. Needs root and the Debian mirror; takes several minutes, so it is not part
# of the test command.
#   scripts/package-check.sh            build into build-package/ and check
#   KEEP_ROOT=1 scripts/package-check.sh   leave the root behind for a look
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${DAYLEDGER_PACKAGE_BUILD_DIR:-$here/build-package}
suite=bookworm

say() { printf 'package-check: %s\n' "$*"; }
die() { printf 'package-check: FAILED: %s\n' "$*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || die "needs root (debootstrap and chroot)"

# Tools of this script only; the build's own packages come from setup.sh.
"$here/scripts/setup.sh" --deps
tools=()
command -v debootstrap >/dev/null || tools+=(debootstrap)
command -v dpkg-shlibdeps >/dev/null || tools+=(dpkg-dev)
if ((${#tools[@]})); then
  say "installing ${tools[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${tools[@]}"
fi

# ---- the package -------------------------------------------------------------------
generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S "$here" -B "$build_dir" "${generator[@]}" -DCMAKE_BUILD_TYPE=Release \
  -DDAYLEDGER_BUILD_TESTS=OFF -DDAYLEDGER_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" --parallel "$(nproc)" >/dev/null
rm -f "$build_dir"/dayledger_*.deb
(cd "$build_dir" && cpack -G DEB) >"$build_dir/cpack.log" 2>&1 \
  || { tail -n 20 "$build_dir/cpack.log" >&2; die "cpack failed"; }
debs=("$build_dir"/dayledger_*.deb)
[ -f "${debs[0]}" ] || die "cpack made no package"
deb=${debs[0]}
say "package: $(basename "$deb"), $(stat -c %s "$deb") bytes," \
    "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
say "depends: $(dpkg-deb -f "$deb" Depends)"
[ -z "$(dpkg-deb -f "$deb" Recommends)" ] || say "recommends: $(dpkg-deb -f "$deb" Recommends)"

# ---- a clean Debian 12 root --------------------------------------------------------
# The mirror is the one apt on this machine already uses for the main suite; with
# none found, debootstrap picks its own default.
mirror=$(
  {
    # one-line format: deb [options] URI SUITE COMPONENTS...
    cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
      | sed 's/\[[^]]*\]//' \
      | awk -v s="$suite" '$1 == "deb" && $3 == s { print $2 }'
    # deb822 format: a stanza per blank-line-separated block
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk -v s="$suite" '
        function flush() { if (uris != "" && deb && has && on) print uris; uris = ""; deb = has = 0; on = 1 }
        BEGIN { on = 1 }
        /^[[:space:]]*$/ { flush(); next }
        /^[[:space:]]*#/ { next }
        tolower($1) == "types:"   { for (i = 2; i <= NF; i++) if ($i == "deb") deb = 1 }
        tolower($1) == "uris:"    { uris = $2 }
        tolower($1) == "suites:"  { for (i = 2; i <= NF; i++) if ($i == s) has = 1 }
        tolower($1) == "enabled:" { on = (tolower($2) != "no") }
        END { flush() }' "$f"
    done
  } | head -n 1
)

root=$(mktemp -d /var/tmp/dayledger-root.XXXXXX)
chmod 755 "$root"   # apt's download user must reach the root's lists
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  umount "$root/proc" 2>/dev/null || true
  umount "$root/dev" 2>/dev/null || true
  if [ "${KEEP_ROOT:-0}" = 1 ]; then say "root left at $root"; else rm -rf "$root"; fi
}
trap cleanup EXIT

say "debootstrap $suite (minbase) into $root${mirror:+ from the configured mirror}"
started=$SECONDS
debootstrap --variant=minbase "$suite" "$root" ${mirror:+"$mirror"} >"$root.log" 2>&1 \
  || { tail -n 20 "$root.log" >&2; die "debootstrap failed (log: $root.log)"; }
rm -f "$root.log"
say "root ready in $((SECONDS - started)) s: $(chroot "$root" dpkg-query -W | wc -l) packages"

mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true
cp "$deb" "$root/tmp/"

in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
              DEBIAN_FRONTEND=noninteractive "$@"; }
before=$(in_root dpkg-query -W | wc -l)
in_root apt-get update -q >/dev/null
in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$deb")" \
  >"$root/tmp/apt.log" 2>&1 || { tail -n 30 "$root/tmp/apt.log" >&2; die "apt-get install failed"; }
after=$(in_root dpkg-query -W | wc -l)
say "apt installed dayledger and $((after - before - 1)) packages it depends on"
in_root dpkg-query -W -f='${Status}\n' dayledger | grep -q 'install ok installed' \
  || die "dayledger is not installed in the root"

# The login page is all that a start shows; the home page's documents load only
# after sign-in. So look for every QML module they need, directly or through Qt's
# own documents, in the root as well.
cpack_var() { sed -n "s/^set($1 \"\\(.*\\)\")\$/\\1/p" "$build_dir/CPackConfig.cmake"; }
scanner=$(cpack_var CPACK_DAYLEDGER_QML_SCANNER)
qt_qml=$(cpack_var CPACK_DAYLEDGER_QT_QML_DIR)
modules=0
while read -r dir; do
  [ -f "$root$dir/qmldir" ] || die "the root lacks the QML module in $dir"
  modules=$((modules + 1))
done < <("$here/packaging/qml-deps.sh" --dirs "$scanner" "$qt_qml" "$here/qml")
((modules > 0)) || die "no QML modules found to look for"
say "all $modules QML modules the documents need are in the root"

# ---- start it ----------------------------------------------------------------------
# The software scene graph logs each frame it renders; the first one means the
# window exists and has been drawn. A fresh HOME shows the first start too: the
# database must appear in the default data directory.
mkdir -p "$root/tmp/home" "$root/tmp/run"
chmod 700 "$root/tmp/run"
log=$root/tmp/dayledger.log
chroot "$root" env -i PATH=/usr/bin:/bin LANG=C.UTF-8 HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/run \
  QT_QPA_PLATFORM=offscreen QT_LOGGING_RULES='qt.scenegraph.time.renderloop=true' \
  dayledger >"$log" 2>&1 &
app_pid=$!
shown=0
for _ in $(seq 1 120); do
  grep -q 'Frame rendered' "$log" && { shown=1; break; }
  kill -0 "$app_pid" 2>/dev/null || break
  sleep 0.5
done
say "the app said:"
grep -v 'Frame rendered' "$log" | sed 's/^/    /' | head -n 20
if [ "$shown" != 1 ]; then
  kill -0 "$app_pid" 2>/dev/null || { wait "$app_pid" || true; die "dayledger ended before its window was drawn"; }
  die "dayledger drew no window within 60 s"
fi
say "window drawn: $(grep -m1 'Frame rendered' "$log" | sed 's/.*: //')"
db=$root/tmp/home/.local/share/dayledger/dayledger2.db
[ -s "$db" ] || die "no database at ~/.local/share/dayledger/dayledger2.db"
say "database created: ~/.local/share/dayledger/dayledger2.db ($(stat -c %s "$db") bytes)"
kill "$app_pid"
wait "$app_pid" 2>/dev/null || true
app_pid=
say "OK: the package installs on a clean Debian 12 and the app starts"
