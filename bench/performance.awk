# bench/run's tables and notes, from the "FIGURE" lines of its runs, as the
# Markdown of docs/performance.md: a summary, every figure beside its peer,
# the start-up step by step, how to read the spreads, and what the figures
# say, with this run's own numbers. The run's facts come as -v variables:
# date, commit, cores, cpu, renderer, loadBefore, loadAfter, seconds.
# The rows of the summary at the top: each of the program's main costs
# against its peer.
BEGIN {
  split("expand|decode|frame|start|memory|time pngquant astronaut_fill", keys, "|")
  for (i in keys) HEADLINE[keys[i]] = 1
}
# "FIGURE run name value" from the runs; "FIGURE name value" from outside them.
$1 == "FIGURE" && NF == 4 { val[$2, $3] = $4; if ($2 + 0 > runCount) runCount = $2 + 0; names[$3] = 1 }
$1 == "FIGURE" && NF == 3 { val[1, $2] = $3; names[$2] = 1 }
# The palette expansion's path on the measuring CPU, from the decode bench.
$1 == "EXPANSION" { expansionPath = $2 }
# A figure of run k; one measured outside the runs stands for every run.
function fig(name, k) { return ((k, name) in val) ? val[k, name] : val[1, name] }
# M, L and H: the median, lowest and highest of x[1..n].
function spread(x, n,   y, i, j, t) {
  for (i = 1; i <= n; i++) y[i] = x[i]
  for (i = 2; i <= n; i++) for (j = i; j > 1 && y[j - 1] > y[j]; j--) { t = y[j]; y[j] = y[j - 1]; y[j - 1] = t }
  L = y[1]; H = y[n]; M = (n % 2) ? y[(n + 1) / 2] : (y[n / 2] + y[n / 2 + 1]) / 2
}
function number(x, unit) {
  if (unit == "us") return sprintf("%.1f", x / 1000)
  if (unit == "MiB") return sprintf("%.1f", x / 1024)
  if (unit == "fps") return sprintf("%.0f", x)
  if (unit == "cores") return sprintf("%.2f", x)
  if (unit == "dB") return sprintf("%.2f", x)
  if (unit == "") return sprintf("%g", x)
  return sprintf("%.1f", x)
}
# "median [lowest-highest] unit" of x[1..R].
function cell(x, unit,   text) {
  spread(x, R)
  text = number(M, unit)
  if (R > 1) text = text " [" number(L, unit) ".." number(H, unit) "]"
  return (unit == "") ? text : text " " unit
}
function ratioNumber(r, kind) {
  if (kind == "plus") return sprintf("%+.1f", r)
  if (kind == "pause") return sprintf("%.3f", r)
  if (kind == "db") return sprintf("%+.2f", r)
  return sprintf("%.2f", r)
}
function ratioText(r, kind) {
  if (kind == "faster") return ratioNumber(r, kind) "x faster"
  if (kind == "plus") return ratioNumber(r, kind) " MiB"
  if (kind == "share") return ratioNumber(r, kind) " of the extra"
  if (kind == "pause") return ratioNumber(r, kind) " of the pause"
  if (kind == "db") return ratioNumber(r, kind) " dB"
  return ratioNumber(r, kind) "x"
}
# One row from A (the figure), B (its peer) and Q (their ratio) of every
# run: judged on the median ratio, and told when the spread straddles the limit.
# With a key, the row's medians are kept (KA, KB, KQ) for the notes, and a
# headline key puts the row in the summary too.
function show(figure, unit, peer, peerUnit, kind, target, test, limit, key,   a, b, verdict, ratio, row) {
  a = cell(A, unit); KA[key] = M
  b = cell(B, peerUnit); KB[key] = M
  spread(Q, R); KQ[key] = M
  ratio = ratioText(M, kind)
  if (R > 1) ratio = ratio " [" ratioNumber(L, kind) ".." ratioNumber(H, kind) "]"
  if (test == "le") verdict = (M <= limit) ? "yes" : "NO"
  else if (test == "ge") verdict = (M >= limit) ? "yes" : "NO"
  else if (test == "gt") verdict = (M > limit) ? "yes" : "NO"
  else verdict = "(reported)"
  if ((test == "le" && L <= limit && H > limit) || (test == "ge" && L < limit && H >= limit) ||
      (test == "gt" && L <= limit && H > limit))
    verdict = verdict ", spread straddles it"
  row = sprintf("| %s | %s | %s | %s | %s | %s | %s |\n", figure, a, peer, b, ratio, target, verdict)
  figures = figures row
  if (key in HEADLINE) headline = headline row
}
# An import case's wall time and CPU time (all threads, user + system) beside pngquant's.
function importTimes(c,   k) {
  for (k = 1; k <= R; k++) { A[k] = fig("import_ms_" c, k); B[k] = fig("pngquant_ms_" c, k); Q[k] = A[k] / B[k] }
  show("import time, " c, "ms", "pngquant 256", "ms", "x", "<= 0.7x", "le", 0.7, "time pngquant " c)
  for (k = 1; k <= R; k++) { A[k] = fig("import_cpu_ms_" c, k); B[k] = fig("pngquant_cpu_ms_" c, k); Q[k] = A[k] / B[k] }
  show("import CPU time, " c, "ms", "pngquant 256", "ms", "x", "<= 0.2x", "le", 0.2, "cpu pngquant " c)
}
# One start-up step: the program's median [spread] and the bare window's, "-" when it has no such step.
function step(label, name, bareName,   k, a, b) {
  for (k = 1; k <= R; k++) { A[k] = fig(name, k); B[k] = fig(bareName, k) }
  a = cell(A, "ms")
  b = (bareName == "") ? "-" : cell(B, "ms")
  steps = steps sprintf("| %s | %s | %s |\n", label, a, b)
}
# A count of the program's (median [spread]), no unit.
function count(label, name,   k) {
  for (k = 1; k <= R; k++) A[k] = fig(name, k)
  steps = steps sprintf("| %s | %s | - |\n", label, cell(A, ""))
}
END {
  R = runCount > 0 ? runCount : 1
  # Medians of the runs by name, for rows written against single figures.
  for (name in names) { for (k = 1; k <= R; k++) X[k] = fig(name, k); spread(X, R); v[name] = M }
  if (expansionPath == "") expansionPath = "unknown"
  expansion = "palette expansion, 307,200 px (" expansionPath " path)"
  for (k = 1; k <= R; k++) {
    A[k] = fig("BM_ExpandIndexedPixels", k); B[k] = fig("BM_SdlBlitIndex8ToRgb24", k); Q[k] = B[k] / A[k]
  }
  show(expansion, "us", "SDL INDEX8->RGB24 blit", "us", "faster", ">= 10x faster", "ge", 10, "expand")
  for (k = 1; k <= R; k++) { B[k] = fig("BM_MemcpyOutput", k); Q[k] = A[k] / B[k] }
  show(expansion, "us", "memcpy of 921,600 bytes", "us", "x", "<= 1.0x", "le", 1.0, "expand memcpy")
  for (k = 1; k <= R; k++) { B[k] = fig("BM_MemsetOutput", k); Q[k] = A[k] / B[k] }
  show(expansion, "us", "memset of 921,600 bytes (storing alone)", "us", "x", "(reported)", "", 0, "expand memset")
  for (k = 1; k <= R; k++) { B[k] = fig("BM_ExpandIndexedPixelsScalar", k); Q[k] = B[k] / A[k] }
  show(expansion, "us", "the scalar path", "us", "faster", "(reported)", "", 0, "expand scalar")
  for (k = 1; k <= R; k++) {
    A[k] = fig("BM_DecodeNextScreen", k)
    B[k] = fig("BM_ReadScreenPairFilesOnly", k) + fig("BM_ExpandIndexedPixels", k); Q[k] = A[k] / B[k]
  }
  show("DecodeNextScreen (page cache)", "us", "its parts alone: the two reads + the expansion", "us", "x", "<= 1.15x", "le", 1.15, "decode")
  for (k = 1; k <= R; k++) { B[k] = fig("BM_ReadScreenPairFilesOnly", k) + fig("BM_MemcpyOutput", k); Q[k] = A[k] / B[k] }
  show("DecodeNextScreen (page cache)", "us", "the floor: the two reads + memcpy of 921,600 bytes", "us", "x", "(reported)", "", 0, "decode floor")
  for (k = 1; k <= R; k++) {
    F[k] = fig("BM_DrawSceneAndSwap", k); P[k] = fig("BM_PartsSumAndSwap", k); C[k] = fig("BM_ClearAndSwap", k)
    A[k] = F[k]; B[k] = P[k]; Q[k] = F[k] / P[k]
  }
  show("DrawScene + SwapBuffers, 800x600", "us", "its parts called one by one, each timed, + SwapBuffers", "us", "x", "<= 1.02x", "le", 1.02, "frame")
  for (k = 1; k <= R; k++) { B[k] = C[k]; Q[k] = F[k] / C[k] }
  show("DrawScene + SwapBuffers, 800x600", "us", "glClear + SwapBuffers (the bare window's frame)", "us", "x", "(reported)", "", 0, "frame clear")
  for (k = 1; k <= R; k++) { A[k] = fig("BM_QuadOnlyAndSwap", k) - C[k]; B[k] = F[k] - C[k]; Q[k] = A[k] / B[k] }
  show("of the frame: the screen quad", "us", "the frame over a clear + swap", "us", "share", "(reported)", "", 0, "quad")
  for (k = 1; k <= R; k++) { A[k] = fig("BM_CubeOnlyAndSwap", k) - C[k]; Q[k] = A[k] / B[k] }
  show("of the frame: the cube", "us", "the frame over a clear + swap", "us", "share", "(reported)", "", 0, "cube")
  for (k = 1; k <= R; k++) { A[k] = fig("BM_PartsExtraBindsAndSwap", k) - P[k]; Q[k] = A[k] / B[k] }
  show("of the frame: its two texture switches", "us", "the frame over a clear + swap", "us", "share", "(reported)", "", 0, "binds")
  for (k = 1; k <= R; k++) { A[k] = fig("BM_DrawSceneWithUploadAndSwap", k); B[k] = F[k]; Q[k] = A[k] / B[k] }
  show("frame with a full region upload", "us", "frame without upload", "us", "x", "(reported)", "", 0, "upload")
  for (k = 1; k <= R; k++) {
    A[k] = fig("start_to_first_image_ms", k); B[k] = fig("bare_start_to_first_swap_ms", k); Q[k] = A[k] / B[k]
  }
  show("start to first image", "ms", "bare SDL GL window, start to first swap", "ms", "x", "<= 1.25x", "le", 1.25, "start")
  for (k = 1; k <= R; k++) { A[k] = fig("close_to_exit_ms", k); B[k] = fig("bare_close_to_exit_ms", k); Q[k] = A[k] / 1000 }
  show("close request to exit", "ms", "bare window", "ms", "pause", "<= 0.1 of the 1,000 ms pause", "le", 0.1, "close")
  for (k = 1; k <= R; k++) { A[k] = fig("key_to_new_image_ms", k); B[k] = 1000; Q[k] = A[k] / 1000 }
  show("key press to new image first seen", "ms", "the loader pause", "ms", "pause", "(reported)", "", 0, "key new")
  for (k = 1; k <= R; k++) { A[k] = fig("key_to_last_old_image_ms", k); Q[k] = A[k] / 1000 }
  show("key press to old image last seen", "ms", "the loader pause", "ms", "pause", "<= the pause", "le", 1, "key old")
  for (k = 1; k <= R; k++) { A[k] = fig("anonymous_kib", k); B[k] = fig("bare_anonymous_kib", k); Q[k] = (A[k] - B[k]) / 1024 }
  show("its own (anonymous) resident memory", "MiB", "bare SDL GL window", "MiB", "plus", "<= +12 MiB", "le", 12, "memory")
  for (k = 1; k <= R; k++) { A[k] = fig("peak_rss_kib", k); B[k] = fig("bare_peak_rss_kib", k); Q[k] = (A[k] - B[k]) / 1024 }
  show("peak resident memory", "MiB", "bare SDL GL window", "MiB", "plus", "(reported)", "", 0, "peak")
  for (k = 1; k <= R; k++) { A[k] = fig("driver_code_kib", k); B[k] = fig("bare_driver_code_kib", k); Q[k] = (A[k] - B[k]) / 1024 }
  show("of it, the GL driver's code paged in", "MiB", "bare SDL GL window", "MiB", "plus", "(reported)", "", 0, "driver")
  if (("1", "wine_start_to_first_image_ms") in val) {
    for (k = 1; k <= R; k++) {
      A[k] = fig("wine_start_to_first_image_ms", k); B[k] = fig("start_to_first_image_ms", k); Q[k] = A[k] / B[k]
    }
    show("under Wine: start to first image", "ms", "the Linux build", "ms", "x", "(reported)", "", 0, "wine start")
    for (k = 1; k <= R; k++) { A[k] = fig("wine_close_to_exit_ms", k); B[k] = fig("close_to_exit_ms", k); Q[k] = A[k] / B[k] }
    show("under Wine: close request to exit", "ms", "the Linux build", "ms", "x", "(reported)", "", 0, "wine close")
    for (k = 1; k <= R; k++) { A[k] = fig("wine_cores", k); B[k] = fig("cores", k); Q[k] = A[k] / B[k] }
    show("under Wine: CPU cores used running free", "cores", "the Linux build", "cores", "x", "(reported)", "", 0, "wine cores")
    if (("1", "wine_shown_fps") in val) {
      for (k = 1; k <= R; k++) { A[k] = fig("wine_shown_fps", k); B[k] = fig("shown_fps", k); Q[k] = A[k] / B[k] }
      show("under Wine: frames shown per second, running free", "fps", "the Linux build", "fps", "x", "(reported)", "", 0, "wine fps")
      for (k = 1; k <= R; k++) { A[k] = 1e9 / fig("wine_shown_fps", k); B[k] = 1e9 / fig("shown_fps", k); Q[k] = A[k] / B[k] }
      show("under Wine: a free-running frame (1 s / frames shown)", "us", "the Linux build", "us", "x", "(reported)", "", 0)
    }
  }
  for (k = 1; k <= R; k++) { A[k] = fig("fps", k); B[k] = fig("bare_fps", k); Q[k] = A[k] / B[k] }
  show("frames per second, free-running in Xvfb", "fps", "bare window", "fps", "x", "(reported)", "", 0, "fps")
  if (("1", "shown_fps") in val) {
    for (k = 1; k <= R; k++) { A[k] = fig("shown_fps", k); B[k] = fig("bare_shown_fps", k); Q[k] = A[k] / B[k] }
    show("the same, counted at the X server as frames shown", "fps", "bare window", "fps", "x", "(reported)", "", 0)
  }
  for (k = 1; k <= R; k++) { A[k] = fig("cores", k); B[k] = fig("bare_cores", k); Q[k] = A[k] / B[k] }
  show("CPU cores used by the program meanwhile", "cores", "bare window", "cores", "x", "(reported)", "", 0, "cores")
  for (k = 1; k <= R; k++) { A[k] = fig("xvfb_cores", k); B[k] = fig("bare_xvfb_cores", k); Q[k] = A[k] / B[k] }
  show("CPU cores used by Xvfb meanwhile", "cores", "with the bare window", "cores", "x", "(reported)", "", 0)
  # orvessa-data import on real photographs, each scaled by the tool (fill
  # or fit), dithered as each program does by default and not dithered.
  split("astronaut_fill astronaut_fit coffee_fill chelsea_fill rocket_fill astronaut_fill_nodither coffee_fill_nodither chelsea_fill_nodither rocket_fill_nodither", importCases, " ")
  for (ic = 1; ic in importCases; ic++) {
    c = importCases[ic]
    for (k = 1; k <= R; k++) { A[k] = fig("import_psnr_" c, k); B[k] = fig("pngquant_psnr_" c, k); Q[k] = A[k] - B[k] }
    show("import PSNR, " c, "dB", "pngquant 256", "dB", "db", ">= -0.3 dB", "ge", -0.3, "psnr pngquant " c)
    for (k = 1; k <= R; k++) { B[k] = fig("magick_psnr_" c, k); Q[k] = A[k] - B[k] }
    show("import PSNR, " c, "dB", "ImageMagick -colors 256", "dB", "db", "> 0 dB (better)", "gt", 0, "psnr magick " c)
    importTimes(c)
  }
  # The same photograph again with a busy loop on every core: libimagequant's
  # OpenMP threads then wait for cores the loops hold.
  split("astronaut_fill_busy astronaut_fill_nodither_busy", busyCases, " ")
  for (ic = 1; ic in busyCases; ic++) if (("1", "import_ms_" busyCases[ic]) in val) importTimes(busyCases[ic])
  if (("1", "wine_import_ms_astronaut_jpg_fill") in val) {
    for (k = 1; k <= R; k++) { A[k] = fig("wine_import_ms_astronaut_jpg_fill", k); B[k] = fig("linux_import_ms_astronaut_jpg_fill", k); Q[k] = A[k] / B[k] }
    show("under Wine: orvessa-data.exe import --fill, docs/astronaut.jpg, start to exit", "ms", "the Linux build on one thread", "ms", "x", "<= 1.5x", "le", 1.5, "wine import")
  }
  # import --palette onto the sample's colour maps beside ImageMagick's -remap
  # onto the same colours (bench/palette_remap.sh), dithered and not.
  split("photo_residenz photo_taverne drawing_residenz drawing_taverne photo_residenz_nodither photo_taverne_nodither drawing_residenz_nodither drawing_taverne_nodither", paletteCases, " ")
  for (pc = 1; pc in paletteCases; pc++) {
    c = paletteCases[pc]
    if (!(("1", "palette_psnr_" c) in val)) continue
    for (k = 1; k <= R; k++) { A[k] = fig("palette_psnr_" c, k); B[k] = fig("remap_psnr_" c, k); Q[k] = A[k] - B[k] }
    show("import --palette PSNR, " c, "dB", "ImageMagick -remap", "dB", "db", ">= 0 dB", "ge", 0, "psnr remap " c)
  }
  # Rows of further benchmarks go here, built from their figures as the rows above are.

  step("process start to main (exec, dynamic linking)", "step_loaded_ms", "bare_step_loaded_ms")
  step("SDL video start", "step_video_ms", "bare_step_video_ms")
  step("first window (loads the GL driver)", "step_first_window_ms", "bare_step_first_window_ms")
  step("ChoosePixelFormat + SetPixelFormat reading the configurations", "step_pixel_format_ms", "")
  step("the window made again for the format", "step_window_again_ms", "")
  step("GL context", "step_context_ms", "bare_step_context_ms")
  step("= process start to window shown, its context made", "step_shown_at_ms", "bare_step_shown_at_ms")
  step("cube bitmap load (opened, closed, loaded)", "step_bitmap_ms", "")
  step("cube upload", "step_cube_upload_ms", "")
  step("screen texture: 1024 x 1024, then the 640 x 480 corner", "step_screen_texture_ms", "")
  step("= process start to the scene set up", "step_setup_done_at_ms", "bare_step_setup_done_at_ms")
  step("first frame drawn (clear, region upload if posted, quad, cube)", "step_first_draw_ms", "bare_step_first_draw_ms")
  step("its swap", "step_first_swap_ms", "bare_step_first_swap_ms")
  step("= process start to the first frame swapped", "step_first_swapped_at_ms", "bare_step_first_swapped_at_ms")
  step("beside it, the loader: thread start to first decode posted", "step_decode_ms", "")
  step("the posted region waits for a frame to take it", "step_decode_wait_ms", "")
  step("first region upload", "step_region_upload_ms", "")
  count("the frame that takes it (1 = the first)", "step_region_frame")
  step("from the upload to the end of that frame's swap", "step_image_frame_ms", "")
  step("= process start to the image swapped", "step_image_swapped_at_ms", "bare_step_image_swapped_at_ms")
  step("swap to seen by the harness", "step_seen_ms", "bare_step_seen_ms")
  step("= start to first image (probed runs)", "step_total_ms", "bare_step_total_ms")
  WriteDocument()
}

function f0(x) { return sprintf("%.0f", x) }
function f1(x) { return sprintf("%.1f", x) }
function f2(x) { return sprintf("%.2f", x) }
# Lowest and highest KQ of the key's import cases ("psnr magick " and a case
# kind: dithered or not), into LO and HI.
function importRange(prefix, dithered,   ic, c, first) {
  first = 1
  for (ic = 1; ic in importCases; ic++) {
    c = importCases[ic]
    if ((c ~ /_nodither$/) == dithered) continue
    if (first || KQ[prefix c] < LO) LO = KQ[prefix c]
    if (first || KQ[prefix c] > HI) HI = KQ[prefix c]
    first = 0
  }
}
function table(rows) {
  print "| figure | value [spread] | peer | peer value [spread] | ratio [spread] | target | holds (on the median) |"
  print "|---|---|---|---|---|---|---|"
  printf "%s", rows
}
function WriteDocument(   wine, loP, hiP, loT, hiT, loC, hiC, loM, hiM) {
  wine = (("1", "wine_start_to_first_image_ms") in val)
  print "# Performance"
  print ""
  print "Written by `bench/run` from its own measurement; nothing here is copied by hand. This run: " date \
        ", commit " commit ", " cores " cores (" cpu "), " renderer " under Xvfb, " R " runs" \
        (wine ? " with the Windows build under Wine" : "") ", load average " loadBefore " before and " \
        loadAfter " after, " seconds " s of measuring."
  print ""
  print "```sh"
  print "bench/run                                        # builds in build-bench, writes this file"
  print "ORVESSA_BENCH_BUILD=build bench/run              # or in a build folder of your own"
  print "ORVESSA_BENCH_WINE_EXE=build-windows/app/orvessa.exe bench/run   # also under Wine"
  print "ORVESSA_BENCH_DOC=/tmp/perf.md bench/run         # this file written elsewhere"
  print "```"
  print ""
  print "It builds in release mode and measures every figure beside its peer in the same run: decoding"
  print "under Google Benchmark; frames in the real render window; start-up, latencies and memory of the"
  print "real program and of a bare SDL OpenGL window, both in a private Xvfb; orvessa-data's import beside"
  print "pngquant and ImageMagick on real photographs (which `bench/photos.sh` takes from Debian's"
  print "`python3-skimage` package file the first time). Each value is the median of the runs' own medians,"
  print "with the lowest and highest of them in brackets."
  print ""
  print "## Summary"
  print ""
  table(headline)
  print ""
  print "## Every figure"
  print ""
  table(figures)
  print ""
  print "## Start-up, step by step"
  print ""
  print "Rounds with the start-up probe preloaded; ms, median [spread]. The main thread's steps follow each"
  print "other; the loader decodes beside the first frame, and that frame takes its region when the decode"
  print "is done before the frame reaches its upload."
  print ""
  print "| step | orvessa | bare SDL GL window |"
  print "|---|---|---|"
  printf "%s", steps
  print ""
  print "## Reading the spread"
  print ""
  print "- A target is judged on the median ratio. When the runs fall on both sides of the limit, the row"
  print "  says \"spread straddles it\": the figure is as close to its limit as this machine can tell apart."
  print "- The spread comes from the machine, not the program: other processes take the processors from"
  print "  llvmpipe's rasterizer threads and from Xvfb at random moments."
  print "- So that noise does not land on one side of a comparison, each peer is measured beside its figure:"
  print "  the decode benchmarks run their repetitions in random order; the frame bench draws its kinds of"
  print "  frame interleaved frame by frame, in a fresh random order at each step of the turn, and leaves"
  print "  out the slowest 5% of each kind's frames (frames the scheduler interrupted); every start-up round"
  print "  starts the program and the bare window one after the other."
  print "- Ratios therefore hold much better than raw times, which can move by half between runs on a busy"
  print "  machine."
  print ""
  print "## What the figures say"
  print ""
  print "- **Decoding** " (KQ["decode"] <= 1.15 ? "costs its parts and little more" : "costs more than its parts in this run") \
        ": DecodeNextScreen takes " f2(KQ["decode"]) "x the two file"
  print "  reads plus the palette expansion measured alone. This run's CPU took the expansion's " expansionPath " path"
  print "  (chosen at run time: AVX-512 VBMI byte permutes where the CPU has them, 64 pixels to three stores;"
  print "  elsewhere eight pixels packed into three 64-bit stores): " f2(KQ["expand memcpy"]) "x a plain `memcpy` of its"
  print "  output, " f2(KQ["expand memset"]) "x a `memset` of it (storing alone), " f2(KQ["expand"]) "x faster than SDL's blit and"
  print "  " f2(KQ["expand scalar"]) "x faster than the scalar path. A decode sits at " f1(KQ["decode floor"]) "x its physical floor,"
  print "  the two reads plus that `memcpy`."
  print "- **A frame " (KQ["frame"] <= 1.02 ? "is its parts" : "costs more than its parts in this run") ":** DrawScene + swap takes " sprintf("%.3f", KQ["frame"]) "x the parts it calls (render/draw.h),"
  print "  called one by one by the bench and each timed, plus the swap; " \
        (KQ["frame"] <= 1.02 ? "DrawScene itself adds nothing measurable to them." : "that is more than the 2% allowed for what DrawScene itself adds.")
  print "- **What a frame costs over a bare clear + swap** (" f2(KQ["frame clear"]) "x here) is llvmpipe's fill work,"
  print "  shared out to its rasterizer threads, so it depends on how many cores draw rather than on the"
  print "  program's code. Of the extra, the cube is " f2(KQ["cube"]) " and the screen quad " f2(KQ["quad"]) "; the two texture"
  print "  switches are " f2(KQ["binds"]) ". At three units in front of the eye with a 45° view the cube's near faces"
  print "  are closer than the view is wide, so it covers most of the window; the parts overlap a little,"
  print "  since the quad hides part of the cube from the depth test. A bare clear + swap is mostly the"
  print "  single-threaded copy of the picture to the X server. A frame that takes a full region costs"
  print "  " f2(KQ["upload"]) "x one that does not."
  print "- **Start-up:** the first image is seen " f0(KA["start"]) " ms after the start, " f2(KQ["start"]) "x the bare window's first"
  print "  swap (" f0(KB["start"]) " ms). Process start, SDL and the first window (which loads the GL driver) cost about"
  print "  the same in both. Over the bare window the program chooses and sets its pixel format (" f1(v["step_pixel_format_ms"]) " ms),"
  print "  loads and uploads the cube bitmap and the screen texture (" f1(v["step_bitmap_ms"] + v["step_cube_upload_ms"] + v["step_screen_texture_ms"]) " ms), and"
  print "  draws a first textured frame (" f1(v["step_first_draw_ms"]) " ms against the bare window's " f1(v["bare_step_first_draw_ms"]) " ms: Mesa compiles its"
  print "  shaders there). The loader decodes the first image in about " f1(v["step_decode_ms"]) " ms beside that frame; when its"
  print "  decode ends after the first frame has looked for a region, the image comes with the next frame"
  print "  (in the median round here, frame " f0(v["step_region_frame"]) ", 1 being the first)."
  print "- **Memory:** the program's own (anonymous) memory is " f1(KQ["memory"]) " MiB over the bare window's: the 3 MiB"
  print "  pixel store, the 1024 x 1024 screen texture that Mesa keeps as 4 MiB, and the cube. Of the"
  print "  " f1(KQ["peak"]) " MiB of extra peak, " f1(KQ["driver"]) " MiB is more of the GL driver's code paged in, to compile the"
  print "  texturing shaders a bare window never needs."
  print "- **Image change:** the quad swings out of the window for part of each turn, so a new image can"
  print "  only be seen once it swings back. \"Old image last seen\" (" f0(KA["key old"]) " ms) and \"new image first"
  print "  seen\" (" f0(KA["key new"]) " ms) bound the change from both sides; the second depends on the frame rate."
  print "- **Running free**, the program draws " f0(KA["fps"]) " frames a second (" f2(KQ["fps"]) "x the bare window's) on"
  print "  " f2(KA["cores"]) " cores."
  if (wine) {
    print "- **Under Wine** the Windows build shows its first image in " f2(KQ["wine start"]) "x the Linux build's time"
    print "  (" f0(KA["wine start"]) " against " f0(KB["wine start"]) " ms) and closes in " f0(KA["wine close"]) " ms. Its frames are counted at the X server"
    print "  (one damage report per picture put into the window), the same way for both builds" \
          ((("wine fps") in KQ) ? ": " f0(KA["wine fps"]) " against " f0(KB["wine fps"]) " a second." : ".")
  }
  importRange("psnr pngquant ", 1); loP = LO; hiP = HI
  importRange("time pngquant ", 1); loT = LO; hiT = HI
  importRange("cpu pngquant ", 1); loC = LO; hiC = HI
  importRange("psnr magick ", 1); loM = LO; hiM = HI
  importRange("psnr magick ", 0)
  print "- **orvessa-data's import** uses libimagequant with pngquant's defaults: its PSNR differs from"
  print "  pngquant's by " sprintf("%+.2f", loP) " to " sprintf("%+.2f", hiP) " dB dithered. It beats ImageMagick's `-colors 256` by " f1(loM) " to"
  print "  " f1(hiM) " dB dithered and by " f1(LO) " to " f1(HI) " dB undithered, and takes " f2(loT) " to " f2(hiT) " of pngquant's"
  print "  time and " f2(loC) " to " f2(hiC) " of its CPU time on the same scaled input (dithered): it gives libimagequant"
  print "  four OpenMP threads that sleep while they wait, where pngquant starts one per core and lets them spin."
  if (("time pngquant astronaut_fill_busy") in KQ)
    print "  With a busy loop on every core it takes " f2(KQ["time pngquant astronaut_fill_busy"]) " of pngquant's time and " \
          f2(KQ["cpu pngquant astronaut_fill_busy"]) " of its CPU time (astronaut, dithered)."
}
