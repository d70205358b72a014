#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Times `quellix-rules check --run` on a generated inbox page of 20,000 messages against four
# generated rule lists of 10,000 entries each, and in the same run `grep -F -i` with all
# 40,000 entry texts as patterns over the same titles and senders (one per line): the cost of
# judging next to the cost of merely finding the entries in the texts. Half of the sender
# entries are address or domain rules; the same messages with their senders' addresses, as a
# mail account's check judges them, are timed too (bench/judge_lines.cpp), next to grep over
# their titles, names and addresses.
#
#   bench/rules_check_vs_grep.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR (default build) holds program/quellix-rules and bench/quellix_judge_lines; RUNS (default 7) runs of each are
# timed and their median wall-clock time printed. The data comes from a fixed seed, so every
# run and every machine measures the same bytes. QUELLIX_BENCH_KEEP=FOLDER writes the data
# there and keeps it (for profiling); QUELLIX_BENCH_MESSAGES and QUELLIX_BENCH_ENTRIES change
# the sizes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build}
runs=${2:-7}
tool=$build/program/quellix-rules
judge=$build/bench/quellix_judge_lines
messages=${QUELLIX_BENCH_MESSAGES:-20000}
entries=${QUELLIX_BENCH_ENTRIES:-10000}

for program in "$tool" "$judge"; do
  if [ ! -x "$program" ]; then
    echo "rules_check_vs_grep.sh: $program is missing; build the quellix-rules and quellix_judge_lines targets first" >&2
    exit 2
  fi
done

work=${QUELLIX_BENCH_KEEP:-$(mktemp -d)}
[ -n "${QUELLIX_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work/rules"

# One awk program writes the page and the four rule lists (as quellix-rules import reads
# them). Its own random numbers (Park-Miller, exact in awk's doubles) give the same data with
# any awk. Words are made of syllables; titles are 3 to 8 of them, senders a first and a last
# name with an address. Title contains-rules are two or three words (one now and then); sender
# contains-rules a first and last name or a mail host's domain ("@mail123.example", most of the
# hosts unused). Whole-text rules are whole titles, senders or addresses, a quarter of them
# copied from the page so that some match whole. Case is mixed on both sides. The messages
# also go to messages.tsv as title, name and address.
awk -v messages="$messages" -v entries="$entries" -v out="$work" '
function rnd(n) { seed = (seed * 16807) % 2147483647; return seed % n }
function word() { return vocab[rnd(vocabSize)] }
function mixCase(text,   i, c, r) {
  r = ""
  for (i = 1; i <= length(text); i++) {
    c = substr(text, i, 1)
    r = r (rnd(4) == 0 ? toupper(c) : c)
  }
  return r
}
function title(   n, t, i) {
  n = 3 + rnd(6); t = word()
  t = toupper(substr(t, 1, 1)) substr(t, 2)
  for (i = 1; i < n; i++) t = t " " word()
  return t
}
function person(   f, l) {
  f = first[rnd(nameCount)]; l = last[rnd(nameCount)]
  personName = f " " l
  personAddress = tolower(f) "." tolower(l) "@mail" rnd(5000) ".example"
}
function sender() { person(); return personName " (" personAddress ")" }
function address() { person(); return personAddress }
function phrase(   n, p, i) {
  n = rnd(200) == 0 ? 1 : 2 + rnd(2); p = word()
  for (i = 1; i < n; i++) p = p " " word()
  return p
}
BEGIN {
  seed = 20261216
  split("b c d f g h j k l m n p r s t v w z ch sh", cons, " ")
  split("a e i o u ai ea oo", vow, " ")
  vocabSize = 3000
  for (i = 0; i < vocabSize; i++) {
    n = 2 + rnd(2); w = ""
    for (j = 0; j < n; j++) w = w cons[1 + rnd(20)] vow[1 + rnd(8)]
    vocab[i] = w (rnd(3) == 0 ? cons[1 + rnd(20)] : "")
  }
  nameCount = 400
  for (i = 0; i < nameCount; i++) {
    first[i] = toupper(substr(vocab[i], 1, 1)) substr(vocab[i], 2)
    last[i] = toupper(substr(vocab[i + nameCount], 1, 1)) substr(vocab[i + nameCount], 2) "son"
  }

  page = out "/inbox.html"
  printf "<HEAD><TITLE>Inbox</TITLE></HEAD><BODY><TABLE><TBODY>\r\n" > page
  tsv = out "/messages.tsv"
  for (m = 0; m < messages; m++) {
    titles[m] = title(); senders[m] = sender()
    names[m] = personName; addresses[m] = personAddress
    printf "%s\t%s\t%s\n", titles[m], names[m], addresses[m] > tsv
    id = "folderviewmsg" m
    printf "<TR class=%s><TD class=c><INPUT id=%scheckbox type=checkbox></TD><TD>%s</TD>", \
      (m % 3 ? "msgold" : "msgnew"), id, senders[m] > page
    printf "<TD class=s><A id=%s href=\"/m%d\">%s </A></TD></TR>\r\n", id, m, titles[m] > page
  }
  printf "</TBODY></TABLE></BODY>\r\n" > page

  split("spam notspam friends notfriends", lists, " ")
  for (l = 1; l <= 4; l++) {
    file = out "/" lists[l] ".lines"
    onSender = l >= 3
    for (e = 0; e < entries; e++) {
      if (e % 2 == 0) {
        # A whole-text sender rule: a sender text (name and address) or, every other one, an
        # address alone.
        if (rnd(4) == 0) {
          n = rnd(messages)
          text = !onSender ? titles[n] : e % 4 == 0 ? senders[n] : addresses[n]
        } else {
          text = !onSender ? title() : e % 4 == 0 ? sender() : address()
        }
        printf "exact\t%s\n", mixCase(text) > file
      } else {
        if (onSender) text = e % 4 == 1 ? first[rnd(nameCount)] " " last[rnd(nameCount)] : "@mail" rnd(50000) ".example"
        else text = phrase()
        printf "contains\t%s\n", mixCase(text) > file
      }
    }
  }
}'

"$tool" import "$work/rules/spam_list.dat" < "$work/spam.lines"
"$tool" import "$work/rules/not_spam_list.dat" < "$work/notspam.lines"
"$tool" import "$work/rules/friends.dat" < "$work/friends.lines"
"$tool" import "$work/rules/not_friends.dat" < "$work/notfriends.lines"
cut -f2 "$work"/*.lines > "$work/patterns"
{ "$tool" scan titles "$work/inbox.html"; "$tool" scan senders "$work/inbox.html"; } > "$work/texts"
tr '\t' '\n' < "$work/messages.tsv" > "$work/fields"
judgeLines() { "$judge" "$work/spam.lines" "$work/notspam.lines" "$work/friends.lines" "$work/notfriends.lines" "$work/messages.tsv"; }

# Wall-clock seconds of one run of the command, its output written to a file: GNU grep stops
# at its first match when its output is /dev/null, so that would time it finding one line.
seconds() {
  local start end
  start=$(date +%s%N)
  "$@" > "$work/output"
  end=$(date +%s%N)
  echo "$(( (end - start) / 1000 ))" | awk '{ printf "%.4f\n", $1 / 1e6 }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

: > "$work/check.times"
: > "$work/grep.times"
: > "$work/judge.times"
: > "$work/grepFields.times"
for _ in $(seq "$runs"); do
  # Taken in turns, so that a busy moment of the machine falls on all.
  seconds "$tool" check --run "$work/rules" "$work/inbox.html" >> "$work/check.times"
  seconds env LC_ALL=C grep -F -i -f "$work/patterns" "$work/texts" >> "$work/grep.times"
  seconds judgeLines >> "$work/judge.times"
  seconds env LC_ALL=C grep -F -i -f "$work/patterns" "$work/fields" >> "$work/grepFields.times"
done

judged=$("$tool" check --run "$work/rules" "$work/inbox.html" | awk -F'\t' '{ n[$2]++ } END { printf "%d spam, %d not spam, %d unknown", n["spam"], n["not-spam"], n["unknown"] }')
matched=$(LC_ALL=C grep -c -F -i -f "$work/patterns" "$work/texts" || true)
check=$(median < "$work/check.times")
grep=$(median < "$work/grep.times")
echo "page: $(wc -c < "$work/inbox.html") bytes, $messages messages; rules: 4 x $entries entries"
echo "check --run: median ${check} s of $runs runs ($judged)"
echo "grep -F -i:  median ${grep} s of $runs runs ($matched of $(wc -l < "$work/texts") lines match)"
awk -v c="$check" -v g="$grep" 'BEGIN { printf "ratio: %.2f\n", c / g }'

tally='{ n[$1]++ } END { printf "%d spam, %d not spam, %d unknown", n["spam"], n["not-spam"], n["unknown"] }'
judgedWithAddress=$(judgeLines | awk -F'\t' "$tally")
byAddress=$(judgeLines | grep -c -E 'Friends?_list=[^ ]*@' || true)
matchedFields=$(LC_ALL=C grep -c -F -i -f "$work/patterns" "$work/fields" || true)
judgeTime=$(median < "$work/judge.times")
grepFields=$(median < "$work/grepFields.times")
echo "with addresses, judged:  median ${judgeTime} s of $runs runs ($judgedWithAddress; $byAddress by an address or domain rule)"
echo "grep -F -i over fields:  median ${grepFields} s of $runs runs ($matchedFields of $(wc -l < "$work/fields") lines match)"
awk -v c="$judgeTime" -v g="$grepFields" 'BEGIN { printf "ratio: %.2f\n", c / g }'
