// Timings, not checks (disabled; run them by hand):
//   QT_QPA_PLATFORM=offscreen build/qt/tests/qt_tests --gtest_also_run_disabled_tests
//     --gtest_filter='RedrawTiming.*'
// The map redraw after a step (CLASSES, VISUAL2, present) on the Qt canvas for meshes of
// about 5,000 and 145,000 triangles, against the step itself; with TARN_TIMING_STUDY set
// to a study's folder, tarnwin's whole run against tarnrun's on that study.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BatchDriver.h"
#include "Drawing.h"
#include "QtSupport.h"
#include "Raster.h"
#include "support/GridMesh.h"
#include "support/Study.h"

using namespace tarn;
using namespace tarn::test;
using Clock = std::chrono::steady_clock;

namespace {

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

class QuietSink : public LineSink {
 public:
  void line(std::string_view) override {}
};

// A 10 m grid sloping towards +x with a cross fall, the middle half of it more than 5 cm
// under water at the start, an inflow on the upstream edge.
std::unique_ptr<ModelState> flooded_grid(int nx, int ny) {
  auto s = std::make_unique<ModelState>(Capacities::interactive());
  const double mid = 5.0 * (ny - 1);
  GridSpec g{.nx = nx, .ny = ny, .dx = 10, .dy = 10};
  fill_grid(*s, g, [&](double x, double y) { return 10 - 0.001 * x + 0.5 * std::abs(y - mid) / mid; });
  s->NBN = 0;
  for (int j = 1; j <= ny && s->NBN < 10; j += ny / 10 + 1) {
    ++s->NBN;
    s->IFLUSSO_IN(s->NBN) = grid_node(g, 1, j);
    s->inflow_points(s->NBN) = 2;
    s->TFLOW(s->NBN, 2) = 1e9;
    s->FLOW(s->NBN, 1) = s->FLOW(s->NBN, 2) = 5.0;
  }
  s->NTF = 2;
  prepare_study(*s, {.TMAX = 1e6, .DT = 10}, [&](int i) {
    const double d = 10.3 - 0.001 * s->X(i) - s->Z(i);
    return d > 0 ? d : 0.0;
  });
  return s;
}

}  // namespace

TEST(RedrawTiming, DISABLED_PerStepOnGeneratedMeshes) {
  qt_app();
  struct Size {
    int nx, ny, steps;
  };
  for (const Size z : {Size{51, 51, 100}, Size{291, 251, 6}}) {
    win::QtCanvas qt(1024, 768);
    SoftwareCanvas soft(1024, 768);
    soft.record_text(false);
    QuietSink quiet;
    for (win::Graphics* G : {static_cast<win::Graphics*>(&qt), static_cast<win::Graphics*>(&soft)}) {
      auto s = flooded_grid(z.nx, z.ny);
      ModelState& m = *s;
      double XSH = 0, YSH = 0;
      auto t0 = Clock::now();
      VISUAL1(*G, m.X, m.Y, m.TRIAN, m.NN, m.NE, 0, m.NSTEP, XSH, YSH, 120, 120, 1004, 748);
      const double outline = ms_since(t0);
      double redraw = 0;
      LoopActions act;
      act.per_step = [&](ModelState& x) {
        const auto r0 = Clock::now();
        double HMIN = 0;
        CLASSES(x.NE, 10, x.TRIAN, x.TRIANZ, x.HN, x.Z, x.HE, x.BOUNDHE, HMIN);
        VISUAL2(*G, x.X, x.Y, x.TRIAN, x.NE, x.TIME, x.KSTEP, x.NSTEP, x.QTOT, 10, x.HE, x.BOUNDHE, XSH, YSH,
                120, 120, 1004, 748);
        redraw += ms_since(r0);
      };
      LoopStats stats;
      QImage taken;
      double taking = 0;
      t0 = Clock::now();
      for (m.KSTEP = 1; m.KSTEP <= z.steps; ++m.KSTEP) {
        time_step(m, quiet, act, stats);
        // as if the window took every map: each present copies (the worst case)
        const auto k0 = Clock::now();
        if (G == &qt) qt.take_front(taken);
        taking += ms_since(k0);
      }
      const double total = ms_since(t0) - taking;
      int wet = 0;
      for (int e = 1; e <= m.NE; ++e) wet += m.HE(e) >= m.BOUNDHE(1);
      std::printf("%-8s %6d triangles (%6d filled): outline %7.1f ms; per step: redraw %7.2f ms, "
                  "step without redraw %8.2f ms, redraw adds %5.1f %%\n",
                  G == &qt ? "Qt" : "software", m.NE, wet, outline, redraw / z.steps,
                  (total - redraw) / z.steps, 100 * redraw / (total - redraw));
    }
  }
}

TEST(RedrawTiming, DISABLED_WholeRunAgainstTarnrun) {
  const char* study = std::getenv("TARN_TIMING_STUDY");
  if (!study) GTEST_SKIP() << "TARN_TIMING_STUDY names no study";
  const std::filesystem::path from = std::filesystem::absolute(study);
  ScratchDir win_dir, batch_dir;
  for (const auto& e : std::filesystem::directory_iterator(from))
    if (e.path().extension() != ".md" && e.path().extension() != ".out" && e.path().extension() != ".txt")
      for (const ScratchDir* d : {&win_dir, &batch_dir})
        std::filesystem::copy_file(e.path(), std::filesystem::path(d->path()) / e.path().filename());

  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(batch_dir.path());
  std::FILE* out = std::tmpfile();
  auto t0 = Clock::now();
  const BatchRun b = run_batch(out, out);
  const double batch = ms_since(t0) / 1000;
  std::fclose(out);
  std::filesystem::current_path(cwd);
  ASSERT_EQ(b.status, 0);

  Session s(win_dir);
  t0 = Clock::now();
  ASSERT_TRUE(s.start());
  ASSERT_TRUE(s.wait_end(3600 * 1000));
  const double win = ms_since(t0) / 1000;
  ASSERT_FALSE(s.run.stopped.has_value());
  std::printf("%d steps: tarnrun %.2f s, tarnwin %.2f s (%+.1f %%)\n", b.NSTEP, batch, win,
              100 * (win - batch) / batch);
}
