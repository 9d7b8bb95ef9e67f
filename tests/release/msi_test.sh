#!/usr/bin/env bash
# The Windows installer as a user meets it, under Wine in a fresh 32-bit and a
# fresh 64-bit Windows: installed without questions, charset is on the PATH
# of a new cmd and writes the exact page; a program deleted leaves its
# component broken, as Windows Installer itself says, and a repair brings it
# back; the next version installs over it with one PATH entry and one
# registration, and this one is then refused; removed, it leaves no file,
# folder, uninstall entry or PATH entry. Every Wine call has a time limit.
#   bash tests/release/msi_test.sh      (after scripts/package.sh)
set -uo pipefail
cd "$(dirname "$0")/../.."
source tests/release/common.bash
trap 'for p in "$work"/prefix-*; do wine_forget "$p"; done; rm -rf "$work"' EXIT
msi=$PWD/dist/$(artifact msi win32)
# Windows Installer's own word on a component, from a program of ours.
i686-w64-mingw32-g++-posix -O2 -static tests/win32/component_state.cpp -lmsi -o "$work/component_state.exe"
product=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F'\t' '$1 == "ProductCode" {print $2}')
windowed=$(awk '$1 == "Windowed" {print $2}' <<<"$msi_components")

# The next version: the same files under a version one patch higher.
IFS=. read -r major minor patch <<<"$version"
next=$major.$minor.$((patch + 1))
mkdir "$work/stage"
(cd "$work/stage" && unzip -q -j "$OLDPWD/dist/$(artifact zip win32)")
/usr/bin/python3 scripts/release/msi/build.py "$next" "$work/stage" "$work/next.msi" >/dev/null ||
  { fail "building the $next installer"; exit 1; }

environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
uninstall='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
w() { timeout 120 wine "$@"; }
# The system PATH, as a new process gets it.
system_path() { w reg query "$environment" /v PATH 2>/dev/null | sed -n 's/.*REG_EXPAND_SZ *//p; s/.*REG_SZ *//p' | tr -d '\r'; }
# How many products called charset are registered for removal; in a 64-bit
# Windows in both views of the registry (a 32-bit package registers in the
# 32-bit one).
registrations() {
  for view in "${views[@]}"; do w reg query "$uninstall" /s $view 2>/dev/null; done |
    tr -d '\r' | grep -c 'DisplayName *REG_SZ *charset$' || true
}
# How many entries of PATH name the folder.
entries() { tr ';' '\n' <<<"$1" | grep -c -x -F "$windows_folder\\" || true; }
# A new cmd finds charset on the PATH, and charset 04 prints nothing and
# writes the exact page.
# After an upgrade Wine has left empty entries in PATH (see below), and
# Wine's cmd finds nothing past three empty entries in a row, which Windows
# passes over; the cmd is given the same PATH without them.
runs_from_a_new_cmd() {
  local page=$work/$arch-page-$1 path
  mkdir "$page"
  path=$(w cmd /c 'echo %PATH%' | tr -d '\r' | tr -s ';')
  out=$(cd "$page" && w cmd /c "set PATH=$path& charset 04")
  same "$arch: $1: a new cmd finds charset, which prints nothing" "0 " "$? $out"
  if cmp -s "$page/SET0400-04FF.htm" "$golden"; then
    ok "$arch: $1: and writes the exact page"
  else
    fail "$arch: $1: the page written by the installed charset"
  fi
}

for arch in win32 win64; do
  echo "-- $arch"
  export WINEPREFIX=$work/prefix-$arch WINEARCH=$arch
  timeout 300 wineboot -i >/dev/null 2>&1 || fail "$arch: a new prefix"
  folder=$WINEPREFIX/drive_c/Program\ Files/charset
  windows_folder='C:\Program Files\charset'
  views=("")
  if [[ $arch == win64 ]]; then
    folder=$WINEPREFIX/drive_c/Program\ Files\ \(x86\)/charset
    windows_folder='C:\Program Files (x86)\charset'
    views=(/reg:32 /reg:64)
  fi
  before=$(system_path)

  w msiexec /i "$msi" /qn
  same "$arch: msiexec /i installs it" 0 $?
  same "$arch: the programs, README, licence and notices are in $windows_folder" \
    "LICENSE.txt README.txt THIRD-PARTY-NOTICES.txt charset.exe charsetw.exe" "$(cd "$folder" && echo *)"
  same "$arch: the folder is added to the end of the system PATH" "$before;$windows_folder\\" "$(system_path)"
  runs_from_a_new_cmd "installed"
  same "$arch: one registration" 1 "$(registrations)"
  same "$arch: Windows Installer finds charsetw.exe installed" "3 $windows_folder\\charsetw.exe" \
    "$(w "$work/component_state.exe" "$product" "$windowed" | tr -d '\r')"
  rm "$folder/charsetw.exe"
  same "$arch: with charsetw.exe deleted, its component is broken" 2 \
    "$(w "$work/component_state.exe" "$product" "$windowed" | tr -d '\r' | cut -d' ' -f1)"
  # The repair Windows offers (msiexec /f, whose default mode is pecms);
  # Wine's msiexec /f finds no product, so the same through its properties.
  w msiexec /i "$msi" REINSTALL=ALL REINSTALLMODE=pecms /qn
  same "$arch: a repair brings it back, the very file" "" "$(cmp "$folder/charsetw.exe" "$work/stage/charsetw.exe" 2>&1)"
  same "$arch: and its component is whole again" 3 \
    "$(w "$work/component_state.exe" "$product" "$windowed" | tr -d '\r' | cut -d' ' -f1)"

  w msiexec /i "$work/next.msi" /qn
  same "$arch: version $next installs over it" 0 $?
  same "$arch: one PATH entry after the upgrade" 1 "$(entries "$(system_path)")"
  same "$arch: one registration after the upgrade" 1 "$(registrations)"
  runs_from_a_new_cmd "upgraded"
  # Refused by the installer itself: ERROR_INSTALL_FAILURE, 1603, which
  # reaches Linux as 1603 mod 256 = 67, with the newer product found as a
  # downgrade in its log (Wine's log does not quote the launch condition's
  # message; the package holds it). Any other failure (a missing file, a
  # broken package) is not that.
  w msiexec /i "$msi" /qn /l*v "$work/downgrade-$arch.log"
  same "$arch: $version is refused over $next by the installer (1603)" 67 $?
  same "$arch: the log finds the newer version as a downgrade" 1 \
    "$(tr -d '\r' <"$work/downgrade-$arch.log" | grep -c -m1 '^Property(S): WIX_DOWNGRADE_DETECTED = {' || true)"
  same "$arch: whose launch condition says why" 1 \
    "$(msiinfo export "$msi" LaunchCondition | grep -c 'A newer version of charset is already installed.' || true)"
  same "$arch: still one registration" 1 "$(registrations)"

  w msiexec /x "$work/next.msi" /qn
  same "$arch: msiexec /x removes it" 0 $?
  [[ -e $folder ]] && fail "$arch: $windows_folder is left behind" || ok "$arch: no file or folder is left"
  same "$arch: no registration is left" 0 "$(registrations)"
  # Wine 8 leaves the separator it added, once per removal (the upgrade
  # removed the older version); nothing more may be left.
  same "$arch: PATH is as it was" "$before" "$(system_path | sed 's/;*$//')"
  wineserver -k 2>/dev/null
done

finish
