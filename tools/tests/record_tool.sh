#!/usr/bin/env bash
# corvanta-tool record: the bill query of the worked example, byte for byte,
# both ways; wire order; a malformed record refused with the reader's error.
#   record_tool.sh <corvanta-tool>
set -uo pipefail
tool="$1"
failures=0

expect() {  # expect <what> <wanted> <got>
  if [ "$2" != "$3" ]; then
    echo "FAIL $1"; echo "  want: $2"; echo "  got:  $3"; failures=$((failures + 1))
  fi
}

hex=010000000200000030310400000038303031000000000000000090a9e34000000000c0a5e3400000000000000000
expect "encode" "$hex" "$("$tool" record encode TCustBill_Query \
  '{"BillState":1,"CompId":"01","CustId":"8001","dtEnd":"2010-03-31 12:00:00","dtStart":40238}')"
expect "decode" \
  '{"BillState":1,"CompId":"01","CustId":"8001","CustiType":0,"dtEnd":40268.5,"dtStart":40238,"subCust":0,"Symbol":""}' \
  "$("$tool" record decode TCustBill_Query "$hex")"
expect "fields" "BillState int32,CompId string,CustId string,CustiType int32,dtEnd datetime,dtStart datetime,subCust int32,Symbol string" \
  "$("$tool" record fields TCustBill_Query | paste -sd,)"
"$tool" record classes | grep -qx TCustBill_Query || { echo "FAIL classes"; failures=$((failures + 1)); }

# A string count past the end, a truncated record, trailing bytes, bad input.
for bad in "0100000009000000" "01000000020000003031" "${hex}00" "zz"; do
  if err="$("$tool" record decode TCustBill_Query "$bad" 2>&1)"; then
    echo "FAIL decode accepted $bad"; failures=$((failures + 1))
  elif [ -z "$err" ]; then
    echo "FAIL decode of $bad gave no reason"; failures=$((failures + 1))
  fi
done
err="$("$tool" record decode TCustBill_Query 01000000ff000000 2>&1)"
expect "reader's error" 'corvanta-tool record: Stream read error: Invalid string length "255"' "$err"
if "$tool" record encode TCustBill_Query '{"NoSuchField":1}' 2>/dev/null; then
  echo "FAIL encode accepted an unknown property"; failures=$((failures + 1))
fi
if "$tool" record fields TNoSuchClass 2>/dev/null; then
  echo "FAIL fields accepted an unknown class"; failures=$((failures + 1))
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
