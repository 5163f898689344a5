#!/usr/bin/env bash
# dll_tables_test.sh OBJDUMP DLL: the DLL's export table holds exactly the
# fifteen exports under their plain names (no leading underscore, no @N) and
# CReadConfig's members, and its import table names only DLLs that Windows
# itself ships (the C and C++ runtimes and the thread library are linked in).
set -euo pipefail
objdump=$1
dll=$2
tables=$("$objdump" -p "$dll")

exports=$(sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$tables" |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p')
plain=$(grep -v '^_Z' <<<"$exports" | sort)
members=$(grep '^_Z' <<<"$exports" | c++filt | sed 's/(.*//; s/\[abi:[a-z0-9]*\]//' | sort -u)

expected_plain=$(printf '%s\n' DecodeQZDataA DecodeQZDataW DoQZCommand EncodeQZDataA \
  EncodeQZDataW GetQZInternalFrequency GetQZSetup GetQZToolbar GetQZTwiddle HasQZData \
  InitQZMode InvokeQZFunc1 InvokeQZSetup LoadQZUserData SaveQZUserData | sort)
expected_members=$(printf 'CReadConfig::%s\n' CReadConfig '~CReadConfig' 'operator=' \
  SetCompany Create Valid Subset Flush GetProfileIntA WriteProfileInt GetProfileStringA \
  WriteProfileStringA GetProfileArray WriteProfileArray RegFree GetProfileStrings \
  WriteProfileStrings | sort)

failed=0
if [ "$plain" != "$expected_plain" ]; then
  echo "plain exports differ (expected, found):"
  diff <(echo "$expected_plain") <(echo "$plain") || true
  failed=1
fi
if [ "$members" != "$expected_members" ]; then
  echo "CReadConfig exports differ (expected, found):"
  diff <(echo "$expected_members") <(echo "$members") || true
  failed=1
fi

# DLLs every supported Windows has in its system directory.
system='^(KERNEL32|USER32|GDI32|ADVAPI32|SHELL32|COMCTL32|COMDLG32|OLE32|OLEAUT32|UXTHEME|msvcrt)\.dll$'
imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$tables")
if [ -z "$imports" ]; then
  echo "no import table found"
  failed=1
fi
while read -r name; do
  if ! grep -Eiq "$system" <<<"$name"; then
    echo "imports a DLL that Windows does not ship: $name"
    failed=1
  fi
done <<<"$imports"

[ "$failed" = 0 ] && echo "exports: $(wc -l <<<"$exports") names; imports: $(tr '\n' ' ' <<<"$imports")"
exit "$failed"
