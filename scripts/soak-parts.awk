# The length of each part in a real-time dkestle run against the recorder's run under the virtual clock.
# Reads the recorder's parts.csv (part,start_ms; "end" last) and then the run's parts file (part,start_s,
# the show thread's name read once a second; its last name, "show-end", or the thread's end ("end")
# closes the road part).
# Variables: tolerance (per cent) and run (its number, for the report). Exit status 1 when a part that the
# recorder plays is missing from the run or lasts more than tolerance per cent (at least 2 s) longer or
# shorter.
FNR == 1 { file++; next }
file == 1 { rec_name[++rec_count] = $1; rec_start[rec_count] = $2 / 1000; next }
file == 2 { run_name[++run_count] = $1; run_start[run_count] = $2 + 0 }
END {
  failed = 0
  for (i = 1; i < run_count; i++) run_length[run_name[i]] = run_start[i + 1] - run_start[i]
  printf "\nLength of each part, dkestle run %s against the recorder (limit %d %%, at least 2 s):\n", run, tolerance
  for (i = 1; i < rec_count; i++) {
    part = rec_name[i]
    if (part == "show-end") continue
    expected = rec_start[i + 1] - rec_start[i]
    limit = expected * tolerance / 100
    if (limit < 2) limit = 2
    if (!(part in run_length)) {
      printf "  %-16s recorder %7.1f s  run    missing  FAIL\n", part, expected
      failed = 1
      continue
    }
    got = run_length[part]
    verdict = (got - expected <= limit && expected - got <= limit) ? "PASS" : "FAIL"
    if (verdict == "FAIL") failed = 1
    printf "  %-16s recorder %7.1f s  run %7.1f s  %+6.1f s  %s\n", part, expected, got, got - expected, verdict
  }
  exit failed
}
