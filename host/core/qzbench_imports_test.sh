#!/usr/bin/env bash
# qzbench_imports_test.sh OBJDUMP EXE: the program's import table names only
# DLLs that Windows itself ships: the C and C++ runtimes, the thread library
# and the sound libraries (PortAudio, libsoxr, FFTW) are linked in.
set -euo pipefail
objdump=$1
exe=$2
imports=$("$objdump" -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
if [ -z "$imports" ]; then
  echo "no import table found in $exe"
  exit 1
fi
# DLLs in the system directory of every supported Windows (8 and later).
system='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|COMDLG32|OLE32|OLEAUT32|UXTHEME|WINMM|msvcrt|api-ms-win-core-synch-l1-2-0)\.dll$'
failed=0
while read -r name; do
  if ! grep -Eiq "$system" <<<"$name"; then
    echo "imports a DLL that Windows does not ship: $name"
    failed=1
  fi
done <<<"$imports"
[ "$failed" = 0 ] && echo "imports: $(tr '\n' ' ' <<<"$imports")"
exit "$failed"
