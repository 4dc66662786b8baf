// What every fuzz target shares: a refusal (a Stop with its message) is a clean end; any
// other escape, a crash, a sanitizer report or a value that is not a number where a
// result is kept is a finding.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Stop.h"

namespace tarn::fuzz {

inline std::string text_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Runs f; a Stop is a clean refusal, and its message must say something.
template <class F>
void refused_or_done(F&& f) {
  try {
    f();
  } catch (const Stop& s) {
    bool said = false;
    for (const StopLine& l : s.lines())
      if (l.text.find_first_not_of(' ') != std::string::npos) said = true;
    // FUZZ_SAY=1: show each refusal (replaying inputs by hand)
    static const bool say = std::getenv("FUZZ_SAY") != nullptr;
    if (say) std::fprintf(stderr, "stopped: %s\n", s.what());
    if (!said) {
      std::fprintf(stderr, "a stop without a message\n");
      std::abort();
    }
  }
}

[[noreturn]] inline void finding(const char* what) {
  std::fprintf(stderr, "finding: %s\n", what);
  std::abort();
}

}  // namespace tarn::fuzz
