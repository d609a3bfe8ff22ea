#!/bin/sh
# corvanta-tool formula: the compiled example, the run's table and outputs,
# failures, and a raw-data file dump.
set -eu
tool="$1"
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

out="$("$tool" formula compile --text 'UPPER:BOLL+2*STD(CLOSE,N);')"
[ "$out" = "$(printf '@_0_0:=STD(CLOSE,N)\n@_0_1:=2*@_0_0\nUPPER:BOLL+@_0_1')" ] || fail "compile: $out"

printf 'date,time,open,high,low,close\n' > "$dir/bars.csv"
for i in 1 2 3 4 5 6; do printf '20120101,93%s,%s,%s,%s,%s\n' "$i" "$i" "$i" "$i" "$i" >> "$dir/bars.csv"; done
out="$("$tool" formula run --text 'A:MA(C,5);E:=EMA(C,3);S:=SMA(C,3,1);R:=REF(C,2);H:=HHV(C,2);F:=FILTER(C,2);B:=BACKSET(C=3,2);Z:=1/0;X:=0.5&1;Y:=2|1;80;' \
  --bars "$dir/bars.csv" --series a,e,s,r,h,f,b,z,x,y --outputs)"
expected='syline=a::colorwhite,
syline=80::coloryellow,
bar,a,e,s,r,h,f,b,z,x,y
0,1.000000,1.000000,0.333333,1.000000,1.000000,1.000000,1.000000,0.000000,0.000000,3.000000
1,1.500000,2.000000,0.888889,1.000000,2.000000,0.000000,1.000000,0.000000,0.000000,3.000000
2,2.000000,2.666667,1.592593,1.000000,3.000000,0.000000,1.000000,0.000000,0.000000,3.000000
3,2.500000,3.333333,2.395062,2.000000,4.000000,1.000000,0.000000,0.000000,0.000000,3.000000
4,3.000000,4.166667,3.263374,3.000000,5.000000,0.000000,0.000000,0.000000,0.000000,3.000000
5,4.000000,5.083333,4.175583,4.000000,6.000000,0.000000,0.000000,0.000000,0.000000,3.000000'
[ "$out" = "$expected" ] || fail "run: $out"

# Ticks: history bars, then last-bar changes (=) and new bars (+); each
# tick prints the table again, the same whether updated or run in full.
cp "$dir/bars.csv" "$dir/ticks.csv"
printf '=20120101,936,6,9,6,9\n+20120101,937,7,7,7,7\n=20120101,937,7,8,5,5\n' >> "$dir/ticks.csv"
prog='A:MA(C,3);E:=EMA(C,3);K:=SMA(C,3,1);Y:=HHV(H,2);B:=BARSLAST(C>4);'
out="$("$tool" formula run --text "$prog" --ticks "$dir/ticks.csv" --series a,e,k,y,b)"
full="$("$tool" formula run --text "$prog" --ticks "$dir/ticks.csv" --series a,e,k,y,b --full)"
[ "$out" = "$full" ] || fail "ticks: incremental and full differ: $out"
[ "$(printf '%s\n' "$out" | grep -c '^tick ')" = 3 ] || fail "ticks: $out"
last="$(printf '%s\n' "$out" | tail -1)"
[ "$last" = "6,6.333333,5.791667,5.117055,9.000000,1.000000" ] || fail "ticks: last row $last"
printf '=1,2,3,4,5,6\n20120101,938,1,1,1,1\n' >> "$dir/ticks.csv"
if "$tool" formula run --text "$prog" --ticks "$dir/ticks.csv" > /dev/null 2>&1; then
  fail "a history bar after a tick"
fi

if err="$("$tool" formula compile --text 'X:=FOO(C);' 2>&1)"; then fail "unknown function compiled"; fi
case "$err" in *"函数:FOO 尚不支持!"*) ;; *) fail "compile error: $err" ;; esac
if "$tool" formula run --text 'X:=NOSUCH+1;' --bars "$dir/bars.csv" > /dev/null 2>&1; then
  fail "a stopped run succeeded"
fi
printf 'date,close\n1,2\n' > "$dir/bad.csv"
if "$tool" formula run --text 'X:C;' --bars "$dir/bad.csv" > /dev/null 2>&1; then fail "bad header"; fi

# A raw-data file: magic, text, one series of two values, previous close.
printf 'MORVALINE\004\000\000\000X:C;\001\000\000\000\005\000\000\000close\002\000\000\000\000\000\000\000\000\000\360\077\000\000\000\000\000\000\000\100\000\000\000\000\000\000\370\077' > "$dir/a.bin"
out="$("$tool" formula bin dump "$dir/a.bin")"
expected='formula:
X:C;
previous close: 1.500000
bar,close
0,1.000000
1,2.000000'
[ "$out" = "$expected" ] || fail "bin dump: $out"
echo ok
