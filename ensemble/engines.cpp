// Running an ensemble's members: K at a time here, through GNU parallel, or as one Slurm
// job array. Every engine runs each member through `tarn ensemble task`, or here through
// run_member itself, so the status files are written the same way.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

#include "Numbers.h"
#include "Stop.h"
#include "batch_driver.h"
#include "ensemble.h"
#include "study_writer.h"

namespace tarn::ensemble {

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* const STATUS_FILE = "member-status.txt";

// Exit status of a waited-for child: its own, or 128 + the signal that ended it.
int exit_status(int w) {
  return WIFEXITED(w) ? WEXITSTATUS(w) : WIFSIGNALED(w) ? 128 + WTERMSIG(w) : 1;
}

// Starts `tarn run --quiet` with the member's run options in its folder, output to run.log.
pid_t start_member(const Ensemble& e, size_t k, const std::string& tarn) {
  const std::string dir = e.member_dir(k);
  std::error_code ec;
  fs::remove(dir + "/" + STATUS_FILE, ec);
  const std::string log = dir + "/run.log";
  std::vector<std::string> args = {tarn, "run", "--quiet"};
  std::ifstream options(dir + "/" + RUN_OPTIONS_FILE);
  for (std::string a; std::getline(options, a);)
    if (!a.empty()) args.push_back(a);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0) _exit(126);
    close(fd);
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (pid < 0)
    throw Stop(StopKind::Io, Channel::Messages,
               " cannot start " + tarn + ": " + std::strerror(errno));
  return pid;
}

void write_status(const Ensemble& e, size_t k, int status, double seconds) {
  write_file_atomically(
      e.member_dir(k) + "/" + STATUS_FILE,
      "status " + num::integer(status) + "\nseconds " + num::fixed(seconds, 3) + "\n",
      "status file");
}

// A program on PATH, or empty.
std::string on_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string p = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  for (;;) {
    const size_t colon = p.find(':', start);
    const std::string dir =
        p.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    const std::string full = (dir.empty() ? std::string(".") : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (colon == std::string::npos) return {};
    start = colon + 1;
  }
}

// Runs ARGS (the program found on PATH) and waits; its output goes to ours, or, with
// ON_LINE, line by line to ON_LINE. A signal taken meanwhile is passed on as SIGTERM.
int run_program(std::vector<std::string> args, const char* package,
                const std::function<void(const std::string&)>& on_line = {}) {
  const std::string prog = on_path(args[0]);
  if (prog.empty())
    throw Stop(StopKind::Input, Channel::Messages,
               " " + args[0] + " not found on PATH (Debian: apt-get install " + package + ")");
  args[0] = prog;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2] = {-1, -1};
  if (on_line && pipe(out) != 0)
    throw Stop(StopKind::Io, Channel::Messages,
               " cannot start " + prog + ": " + std::strerror(errno));
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) dup2(in, 0);
    if (out[1] >= 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
    }
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  if (out[1] >= 0) close(out[1]);
  if (pid < 0) {
    if (out[0] >= 0) close(out[0]);
    throw Stop(StopKind::Io, Channel::Messages,
               " cannot start " + prog + ": " + std::strerror(errno));
  }
  bool forwarded = false;
  auto forward = [&] {
    if (interrupt_signal && !forwarded) {
      kill(pid, SIGTERM);
      forwarded = true;
    }
  };
  if (out[0] >= 0) {
    std::string pending;
    char buf[512];
    for (;;) {
      // a signal taken between two reads is seen within the poll's timeout
      pollfd pfd{out[0], POLLIN, 0};
      const int ready = poll(&pfd, 1, 200);
      forward();
      if (ready == 0 || (ready < 0 && errno == EINTR)) continue;
      const ssize_t n = read(out[0], buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      pending.append(buf, static_cast<size_t>(n));
      for (size_t nl; (nl = pending.find('\n')) != std::string::npos; pending.erase(0, nl + 1))
        on_line(pending.substr(0, nl));
    }
    if (!pending.empty()) on_line(pending);
    close(out[0]);
  }
  int w = 0;
  while (waitpid(pid, &w, 0) < 0) {
    if (errno != EINTR) return 1;
    forward();
  }
  return exit_status(w);
}

void run_local(const Ensemble& e, const std::vector<size_t>& todo, int jobs,
               const std::string& tarn) {
  std::map<pid_t, std::pair<size_t, Clock::time_point>> running;
  size_t next = 0;
  bool stopping = false;
  while ((!stopping && next < todo.size()) || !running.empty()) {
    while (!stopping && next < todo.size() && static_cast<int>(running.size()) < jobs) {
      const size_t k = todo[next++];
      running[start_member(e, k, tarn)] = {k, Clock::now()};
    }
    int w = 0;
    const pid_t pid = waitpid(-1, &w, 0);
    if (pid < 0) {
      if (errno != EINTR) break;
      if (interrupt_signal && !stopping) {
        stopping = true;
        for (const auto& r : running) kill(r.first, SIGTERM);
      }
      continue;
    }
    const auto it = running.find(pid);
    if (it == running.end()) continue;
    const double s = std::chrono::duration<double>(Clock::now() - it->second.second).count();
    write_status(e, it->second.first, exit_status(w), s);
    running.erase(it);
  }
}

std::string quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// "1-3,5,7-8" from 1-based indices in increasing order.
std::string ranges(const std::vector<size_t>& todo) {
  std::string r;
  for (size_t i = 0; i < todo.size();) {
    size_t j = i;
    while (j + 1 < todo.size() && todo[j + 1] == todo[j] + 1) ++j;
    if (!r.empty()) r += ',';
    r += std::to_string(todo[i] + 1);
    if (j > i) {
      r += '-';
      r += std::to_string(todo[j] + 1);
    }
    i = j + 1;
  }
  return r;
}

void run_slurm(const Ensemble& e, const std::vector<size_t>& todo, const RunOptions& o,
               std::FILE* out) {
  const std::string script = e.logs() + "/ensemble.sbatch";
  write_file_atomically(
      script,
      "#!/bin/sh\n"
      "# One member per array task: the member on line SLURM_ARRAY_TASK_ID of members.txt.\n"
      "exec " +
          quote(o.tarn) + " ensemble task " + quote(e.dir) + "\n",
      "job script");
  std::vector<std::string> args = {"sbatch",
                                   "--wait",
                                   "--parsable",
                                   "--job-name=tarn-ensemble",
                                   "--array=" + ranges(todo) + "%" + std::to_string(o.jobs),
                                   "--output=" + e.logs() + "/slurm-%A_%a.out",
                                   "--chdir=" + e.dir};
  args.insert(args.end(), o.sbatch_args.begin(), o.sbatch_args.end());
  args.push_back(script);
  // sbatch --wait leaves the job queued and running when it is stopped: a stopped run
  // cancels the job it submitted.
  std::string job;
  run_program(args, "slurm-client", [&](const std::string& line) {
    if (job.empty() && !line.empty() && line[0] >= '0' && line[0] <= '9') {
      job = line.substr(0, line.find(';'));  // --parsable: JOBID[;CLUSTER]
      std::fprintf(out, "Slurm job %s submitted\n", job.c_str());
    } else {
      std::fprintf(out, "%s\n", line.c_str());
    }
    std::fflush(out);
  });
  if (interrupt_signal && !job.empty()) {
    const int status = run_program({"scancel", job}, "slurm-client");
    std::fprintf(out,
                 status == 0 ? "Slurm job %s cancelled\n"
                             : "could not cancel Slurm job %s: cancel it with scancel\n",
                 job.c_str());
  }
}

void run_parallel(const Ensemble& e, const std::vector<size_t>& todo, const RunOptions& o) {
  std::vector<std::string> args = {"parallel",
                                   "--will-cite",
                                   "-q",
                                   "--jobs",
                                   std::to_string(o.jobs),
                                   "--joblog",
                                   e.logs() + "/parallel.joblog"};
  for (const std::string& s : o.sshlogins) {
    args.push_back("--sshlogin");
    args.push_back(s);
  }
  args.insert(args.end(), {o.tarn, "ensemble", "task", e.dir, "{}", ":::"});
  for (size_t k : todo) args.push_back(std::to_string(k + 1));
  run_program(args, "parallel");
}

// The last non-blank line of a member's run.log, for the failure report.
std::string last_log_line(const std::string& dir) {
  std::ifstream in(dir + "/run.log", std::ios::binary);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find_first_not_of(" \r") != std::string::npos) last = line;
  while (!last.empty() && (last.back() == '\r' || last.back() == ' ')) last.pop_back();
  return last;
}

}  // namespace

int run_member(const Ensemble& e, size_t k, const std::string& tarn) {
  const auto start = Clock::now();
  std::fflush(nullptr);
  const pid_t pid = start_member(e, k, tarn);
  int w = 0;
  while (waitpid(pid, &w, 0) < 0) {
    if (errno != EINTR)
      throw Stop(StopKind::Io, Channel::Messages, " lost the run of member " + e.members[k]);
    if (interrupt_signal) kill(pid, SIGTERM);
  }
  const int status = exit_status(w);
  write_status(e, k, status, std::chrono::duration<double>(Clock::now() - start).count());
  return status;
}

RunReport run(const Ensemble& e, const RunOptions& o, std::FILE* out) {
  RunReport r;
  std::vector<size_t> todo;
  for (size_t k = 0; k < e.members.size(); ++k)
    (done(e.member_dir(k)) ? r.skipped : todo).push_back(k);
  if (todo.empty()) {
    std::fprintf(out, "all %zu members have their results\n", e.members.size());
    return r;
  }
  std::fprintf(out, "running %zu of %zu members", todo.size(), e.members.size());
  if (!r.skipped.empty()) std::fprintf(out, " (%zu have their results)", r.skipped.size());
  std::fprintf(out, ", %d at a time\n", o.jobs);
  std::fflush(out);
  std::error_code ec;
  fs::create_directories(e.logs(), ec);
  switch (o.engine) {
    case Engine::Local:
      run_local(e, todo, o.jobs, o.tarn);
      break;
    case Engine::Parallel:
      run_parallel(e, todo, o);
      break;
    case Engine::Slurm:
      run_slurm(e, todo, o, out);
      break;
  }
  r.ran = todo;
  for (size_t k : todo) {
    const std::string dir = e.member_dir(k);
    if (done(dir)) continue;
    r.failed.push_back(k);
    const Status s = read_status(dir);
    const std::string why = last_log_line(dir);
    if (s.ran)
      std::fprintf(out, "member %s failed: status %d%s%s\n", e.members[k].c_str(), s.status,
                   why.empty() ? "" : ": ", why.c_str());
    else
      std::fprintf(out, "member %s did not run: no status in %s (see the engine's log in %s)\n",
                   e.members[k].c_str(), dir.c_str(), e.logs().c_str());
  }
  std::fprintf(out, "%zu of %zu members done\n", e.members.size() - r.failed.size(),
               e.members.size());
  std::fflush(out);
  if (interrupt_signal)
    throw Stop(StopKind::Interrupted, Channel::Messages,
               " interrupted by signal " + std::to_string(static_cast<int>(interrupt_signal)));
  return r;
}

}  // namespace tarn::ensemble
