// The console driver.
#include "batch_driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "AtomicFile.h"
#include "FixedFormat.h"
#include "Mesh.h"
#include "Startup.h"
#include "Step.h"
#include "reports.h"

namespace tarn {

namespace {

// Lines to a stdio stream, flushed as they are written.
class FileSink : public LineSink {
 public:
  explicit FileSink(std::FILE* f) : f_(f) {}
  void line(std::string_view text) override {
    if (!f_) return;
    std::fwrite(text.data(), 1, text.size(), f_);
    std::fputc('\n', f_);
    std::fflush(f_);
  }
  std::FILE* file() const { return f_; }
  void set(std::FILE* f) { f_ = f; }

 private:
  std::FILE* f_;
};

// Lines to two sinks.
class TeeSink : public LineSink {
 public:
  TeeSink(LineSink& a, LineSink& b) : a_(a), b_(b) {}
  void line(std::string_view text) override {
    a_.line(text);
    b_.line(text);
  }

 private:
  LineSink& a_;
  LineSink& b_;
};

constexpr int REPORT_UNIT = 1;  // the run report, line 12 of the run file

[[noreturn]] void cannot_open_report(const std::string& name, bool name_streams, int err) {
  throw Stop(StopKind::Io, Channel::Messages,
             " cannot open the run report " + name +
                 (name_streams ? " (stream " + std::to_string(REPORT_UNIT) + ")" : "") + ": " +
                 std::strerror(err));
}

void check_interrupt() {
  if (interrupt_signal)
    throw Stop(StopKind::Interrupted, Channel::Messages,
               " run interrupted by signal " + std::to_string(static_cast<int>(interrupt_signal)) +
                   ": no result file was replaced");
}

}  // namespace

void check_report_target(const std::string& REPORT, bool name_streams) {
  struct stat st;
  int err = 0;
  if (stat(REPORT.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode))
      err = EISDIR;
    else if (access(REPORT.c_str(), W_OK) != 0)
      err = errno;
  } else {
    const std::filesystem::path folder = std::filesystem::path(REPORT).parent_path();
    if (access(folder.empty() ? "." : folder.c_str(), W_OK) != 0) err = errno;
  }
  if (err != 0) cannot_open_report(REPORT, name_streams, err);
}

std::string steps_line(const LoopStats& stats, double DT, double TMAX_RUN) {
  std::string text;
  put_item(text, stats.steps);
  text += " (";
  put_item(text, stats.rejected_steps);
  text += " made again shorter), shortest ";
  put_item(text, stats.shortest_step);
  text += " s, longest ";
  put_item(text, stats.longest_step);
  text += " s, mean ";
  put_item(text, stats.steps > 0
                     ? std::round(TMAX_RUN / static_cast<double>(stats.steps) * 1000) / 1000
                     : 0.0);
  text += " s; ";
  put_item(text, TMAX_RUN > 0 ? std::round(stats.time_below_dt / TMAX_RUN * 1000) / 10 : 0.0);
  text += " % of the time below ";
  put_item(text, DT);
  text += " s";
  return text;
}

BatchRun run_batch(std::FILE* out, std::FILE* err, const Capacities& caps,
                   const std::string& RUNFILE, const RunHooks& hooks) {
  BatchRun run;
  FileSink console_file(out);
  LineSink& console = hooks.console ? *hooks.console : console_file;
  RunObserver* observer = hooks.observer;
  FileSink report(nullptr);  // the run report once it is open
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> report_file(nullptr, &std::fclose);
  std::unique_ptr<AtomicFile> whole_report;  // with hooks.whole_report
  StreamTable streams(hooks.name_streams);
  auto s = std::make_unique<ModelState>(caps);
  auto b = std::make_unique<BatchStats>(caps.LE);
  auto message_sink = [&]() -> LineSink& {
    return report.file() ? static_cast<LineSink&>(report) : console;
  };
  auto error_line = [&](const std::string& text) {
    if (text.empty()) return;
    if (hooks.error_line)
      hooks.error_line(text);
    else
      std::fprintf(err, "%s\n", text.c_str());
  };
  auto say = [&](const std::string& text) {
    if (!text.empty()) console.line(text);
  };

  try {
    s->scheme = hooks.scheme ? *hooks.scheme : scheme_from_env();
    // start-up; the run report is written as the run goes: progress and stop messages
    // must reach it
    Startup how;
    how.run_file = RUNFILE;
    how.opened = [&](ModelState& m) {
      const auto& F = m.DATAFL;
      if (hooks.whole_report) {
        check_report_target(F[11], hooks.name_streams);
        whole_report =
            std::make_unique<AtomicFile>(F[11], "the run report " + F[11], "open", "replace");
        report.set(whole_report->stream());
      } else {
        report_file.reset(std::fopen(F[11].c_str(), "w"));
        if (!report_file) cannot_open_report(F[11], hooks.name_streams, errno);
        report.set(report_file.get());
      }
      say(hooks.lines.loading);
      write_headers(F, report, streams.result(11), streams.result(12), read_clock());
    };
    how.loaded = [](ModelState&) { check_interrupt(); };
    ModelState& m = *s;
    start_up(m, streams, console, how);
    const auto& F = m.DATAFL;
    say(hooks.lines.starting);
    run.NSTEP = m.NSTEP;
    run.NN = m.NN;
    run.NE = m.NE;
    run.DT = m.DT;

    // the loop, with the progress line and the per-triangle statistics
    TeeSink progress_both(console, report);
    LineSink& progress = hooks.progress_lines ? static_cast<LineSink&>(progress_both) : report;
    std::string progress_line = " Simulating: ";
    progress_line.reserve(32);
    BatchStats& st = *b;
    LoopActions act;
    act.before_step = [&](ModelState& x) {
      check_interrupt();
      if (x.KSTEP % x.NOUT == 0) {
        const double p = static_cast<double>(x.KSTEP) / x.NSTEP * 100;
        progress_line.resize(13);  // " Simulating: ", kept in its buffer between steps
        putF(progress_line, p, 4, 0);
        progress_line += " %";
        progress.line(progress_line);
      }
    };
    const double DT = m.DT;
    // the statistics of the triangles after a step that ends at T
    auto wet_times = [&](ModelState& x, double t) {
      for (int e = 1; e <= x.NE; ++e) {
        st.HV(e) = std::sqrt(x.PO(e) * x.PO(e) + x.QO(e) * x.QO(e));
        if (st.HV(e) > st.HVMAX(e)) st.HVMAX(e) = st.HV(e);
        // inundation: stored volume over the new levels against the threshold depth (the
        // default scheme's held volume: nothing below the ground of each vertex)
        double V = 0;
        for (int k = 1; k <= 3; ++k) {
          const int n = x.TRIAN(k, e), mz = NODO(k, x.TRIANZ, x.TRIAN, e);
          if (x.scheme != Scheme::Classic)
            V += held_depth(x.HN(n), x.Z(mz)) * x.AREA(e) / 3;
          else if (wet_vertex(n, mz, x.HN(n), x.Z(mz)))
            V += (x.HN(n) - x.Z(n)) * x.AREA(e) / 3;
        }
        if (V >= x.AREA(e) * x.HSOGLIA) {
          st.TINOND(e) += x.step_taken;
          if (st.IBAGN(e) == 0) {
            st.TPRIMO(e) = t;
            st.IBAGN(e) = 1;
          }
          st.TULTIMO(e) = t;
        }
      }
    };
    act.per_step = [&](ModelState& x) {
      if (x.KSTEP % x.NOUT == 0)
        for (int e = 1; e <= x.NE; ++e)
          if (x.VEC(e) > st.VMAX(e)) st.VMAX(e) = x.VEC(e);
      wet_times(x, x.KSTEP * DT);
      if (observer) observer->stepped(x, st);
    };
    act.sub_step = [&](ModelState& x) {
      wet_times(x, x.TIME);
      if (observer) observer->sub_stepped(x);
    };
    act.adaptive = hooks.adaptive;
    act.mark_sources = hooks.mark_sources;
    act.rewind_sources = hooks.rewind_sources;
    if (hooks.adaptive.on && m.scheme == Scheme::Classic)
      throw Stop(StopKind::Input, Channel::Messages,
                 " the classic scheme keeps the fixed step of its settings: an adaptive step "
                 "needs the default scheme");
    act.sources = hooks.sources;
    if (observer) observer->started(m);
    run.stats = TIME_LOOP(m, console, act);
    check_interrupt();

    // results: every file in full, then renamed into place
    const ClockTime end = read_clock();
    say(hooks.lines.writing);
    write_results(m, st, streams);
    check_interrupt();
    streams.commit_results();
    if (run.stats.adaptive) report.line(" Steps: " + steps_line(run.stats, m.DT, m.NSTEP * m.DT));
    report.line(time_stamp_line("Calculation end   :", end));
    report.line("");
    if (st.status == 1.0) report.line(list_line("No simulation errors reported"));
    if (whole_report) {
      report.set(nullptr);
      whole_report->commit();
    } else if (std::fflush(report_file.get()) != 0 || std::ferror(report_file.get())) {
      throw Stop(StopKind::Io, Channel::Messages, " cannot write the run report " + F[11]);
    }
    error_line(front_warning(run.stats, m.NSTEP, hooks.front_hint, m.DT));
    if (observer) observer->finished(m, st);
    error_line(hooks.lines.normal_end);
    run.status = EXIT_NORMAL;
  } catch (const Stop& stop) {
    streams.abandon_results();
    if (observer) observer->abandoned();
    if (stop.kind() == StopKind::MassBalance) {
      b->status = 0.0;
      console.line(time_stamp_line("Calculation end   :", read_clock()));
      LineSink& r = message_sink();
      r.line("");
      for (const StopLine& l : stop.lines()) r.line(l.text);
      error_line("Run-time error");
    } else {
      for (const StopLine& l : stop.lines())
        (l.channel == Channel::Console ? static_cast<LineSink&>(console) : message_sink())
            .line(l.text);
      // the console also learns why the run stopped when the message went to the report
      error_line(stopped_line(stop));
    }
    run.status = exit_status(stop);
    if (whole_report && report.file()) {
      // the report of a run a signal stopped goes; any other stop's replaces the earlier
      report.set(nullptr);
      if (stop.kind() == StopKind::Interrupted) {
        whole_report->abandon();
      } else {
        try {
          whole_report->commit();
        } catch (const Stop&) {
          // the run's own stop is the one to tell
        }
      }
    }
  }
  std::fflush(out);
  std::fflush(err);
  return run;
}

}  // namespace tarn
