# The figures of a soak's samples (soak.csv, read with -F,): peak memory of each run and its growth from
# one run to the next, and the CPU of the show thread in each part. Variables: growth_limit (KiB) and
# cpu_limit (% of one core). Exit status 1 when a check fails.
NR == 1 { next }
{
  program = $1; run = $2; part = $3
  key = program SUBSEP run
  if (!(key in seen_run)) { seen_run[key] = 1; runs[++run_count] = key }
  if ($6 > peak[key]) peak[key] = $6
  last_rss[key] = $5
  if ($5 > top_rss[key]) top_rss[key] = $5

  group = program SUBSEP run SUBSEP part
  if (!(group in samples)) groups[++group_count] = group
  samples[group]++
  show_sum[group] += $8
  process_sum[group] += $7
  if ($8 > show_max[group]) show_max[group] = $8
  if ($9 > busiest[group]) busiest[group] = $9
  if ($8 > worst_show) { worst_show = $8; worst_where = program " " run " " part }
}
function mib(kib) { return sprintf("%.1f MiB", kib / 1024) }
END {
  failed = 0
  print "Memory (RSS):"
  previous = ""
  for (i = 1; i <= run_count; i++) {
    split(runs[i], r, SUBSEP)
    line = sprintf("  %-8s %-6s peak %s, largest sample %s, last sample %s", r[1], r[2], mib(peak[runs[i]]),
                   mib(top_rss[runs[i]]), mib(last_rss[runs[i]]))
    print line
  }
  for (i = 2; i <= run_count; i++) {
    split(runs[i - 1], a, SUBSEP); split(runs[i], b, SUBSEP)
    if (a[1] != "dkestle" || b[1] != "dkestle") continue
    growth = peak[runs[i]] - peak[runs[i - 1]]
    verdict = growth <= growth_limit ? "PASS" : "FAIL"
    if (verdict == "FAIL") failed = 1
    printf "  growth of the peak from dkestle run %s to run %s: %+d KiB (limit %d KiB): %s\n", a[2], b[2], growth,
           growth_limit, verdict
  }
  print ""
  print "CPU of the show thread per part, in % of one core: mean and max of the 10 s samples, its busiest"
  print "second (loading a part's data or a wait that polls without a pause), and the process's mean:"
  for (i = 1; i <= group_count; i++) {
    split(groups[i], g, SUBSEP)
    printf "  %-8s %-6s %-11s %3d samples  show thread mean %5.1f  max %5.1f  busiest second %5.1f   process mean %5.1f\n",
           g[1], g[2], g[3], samples[groups[i]], show_sum[groups[i]] / samples[groups[i]], show_max[groups[i]],
           busiest[groups[i]], process_sum[groups[i]] / samples[groups[i]]
  }
  verdict = worst_show < cpu_limit ? "PASS" : "FAIL"
  if (verdict == "FAIL") failed = 1
  printf "  highest 10 s sample of the show thread %.1f %% (%s), limit %d %%: %s\n", worst_show, worst_where, cpu_limit,
         verdict
  exit failed
}
