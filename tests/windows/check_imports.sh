#!/usr/bin/env bash
# Checks that a Windows executable imports only DLLs that every Windows has:
# KERNEL32.dll, msvcrt.dll and the Universal C Runtime's api-ms-win-crt-*
# sets.  Anything else (libstdc++-6.dll, libgcc_s_seh-1.dll,
# libwinpthread-1.dll, ...) would have to be shipped beside the program,
# so it would not start on a machine with nothing installed.
#
#   check_imports.sh EXE [OBJDUMP]     (OBJDUMP: x86_64-w64-mingw32-objdump)
set -euo pipefail
exe=$1
objdump=${2:-x86_64-w64-mingw32-objdump}

headers=$("$objdump" -p "$exe")
mapfile -t dlls < <(sed -n 's/^[[:space:]]*DLL Name:[[:space:]]*//p' <<<"$headers")
# A format objdump does not list imports for would otherwise pass unseen.
if [ ${#dlls[@]} -eq 0 ]; then
  echo "$exe: objdump lists no imported DLL at all; is it a Windows executable?"
  exit 1
fi

bad=()
for dll in "${dlls[@]}"; do
  case "${dll,,}" in
    kernel32.dll | msvcrt.dll | api-ms-win-crt-*.dll) ;;
    *) bad+=("$dll") ;;
  esac
done
if [ ${#bad[@]} -gt 0 ]; then
  echo "$exe imports DLLs that a bare Windows lacks: ${bad[*]}"
  echo "all imports: ${dlls[*]}"
  exit 1
fi
echo "$(basename "$exe") imports only: ${dlls[*]}"
