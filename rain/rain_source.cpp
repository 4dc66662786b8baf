// The rain source of tarn run.
#include "rain_source.h"

#include <algorithm>
#include <cmath>

#include "Mesh.h"
#include "Stop.h"

namespace tarn {

double RainSeries::depth(size_t c, double t0, double t1) const {
  const std::vector<double>& v = value[c];
  const size_t rows = time.size();
  if (rows == 0 || !(t1 > t0)) return 0;
  // integral of the broken line from t0 to t1, the end values held outside the rows
  double sum = 0;
  if (t0 < time[0]) sum += (std::min(t1, time[0]) - t0) * v[0];
  if (t1 > time[rows - 1]) sum += (t1 - std::max(t0, time[rows - 1])) * v[rows - 1];
  // the first row interval that ends after t0
  size_t j = static_cast<size_t>(std::upper_bound(time.begin(), time.end(), t0) - time.begin());
  if (j == 0) j = 1;
  for (; j < rows && time[j - 1] < t1; ++j) {
    const double a = time[j - 1], b = time[j];
    if (!(b > a)) continue;  // a step in the series
    const double lo = std::max(a, t0), hi = std::min(b, t1);
    if (!(hi > lo)) continue;
    const double va = v[j - 1] + (v[j] - v[j - 1]) * (lo - a) / (b - a);
    const double vb = v[j - 1] + (v[j] - v[j - 1]) * (hi - a) / (b - a);
    sum += (hi - lo) * (va + vb) / 2;
  }
  return sum / 3600.0;  // mm/h x s
}

RainSeries series_of(const rain::Hyetograph& h) {
  RainSeries s;
  s.time = h.time;
  s.value = h.intensity;
  s.names = h.zones;
  return s;
}

RainSeries series_of(const rain::RainGrid& g, const std::vector<double>& cx,
                     const std::vector<double>& cy, std::vector<int>& column) {
  RainSeries s;
  s.time = g.time;
  std::vector<int> col_of_cell(g.x.size() * g.y.size(), -1);
  column.assign(cx.size(), 0);
  for (size_t e = 0; e < cx.size(); ++e) {
    const long cell = g.cell(cx[e], cy[e]);
    if (cell < 0)
      throw Stop(StopKind::Input, Channel::Messages,
                 " " + g.name + ": the centroid of triangle " + std::to_string(e + 1) +
                     " lies outside the rain grid; the grid must cover the mesh");
    int& c = col_of_cell[static_cast<size_t>(cell)];
    if (c < 0) {
      c = static_cast<int>(s.value.size());
      std::vector<double> v(g.time.size());
      for (size_t t = 0; t < v.size(); ++t) {
        const double r = g.at(t, cell);
        v[t] = std::isnan(r) ? 0.0 : r;
      }
      s.value.push_back(std::move(v));
      s.names.push_back(std::to_string(cell));
    }
    column[e] = c;
  }
  return s;
}

namespace {

// Green-Ampt infiltration over a step of ponding, from the cumulative infiltration F (m):
// the F2 with F2 - F - P ln((F2 + P) / (F + P)) = K DT, P the suction head times the
// porosity deficit (m), K the conductivity (m/s). Newton's method on this convex,
// increasing function, started left of its root, converges from the right.
double green_ampt_capacity(double F, double P, double K, double DT) {
  if (!(K > 0)) return 0;
  const double KDT = K * DT;
  if (!(P > 0)) return KDT;
  double F2 = F + KDT;
  for (int it = 0; it < 60; ++it) {
    const double g = F2 - F - P * std::log((F2 + P) / (F + P)) - KDT;
    const double d = g * (F2 + P) / F2;
    F2 -= d;
    if (F2 <= F) F2 = F + 1e-300;
    if (std::fabs(d) <= 1e-14 * F2) break;
  }
  return F2 - F;
}

}  // namespace

double step_loss(const rain::Loss& loss, double supply, double DT, double& state) {
  if (!(supply > 0)) return 0;
  constexpr double MM_H = 1e-3 / 3600;  // m/s in one mm/h
  double cap = 0;
  switch (loss.method) {
    case rain::LossMethod::None:
      return 0;
    case rain::LossMethod::Constant:
      cap = loss.rate * MM_H * DT;
      break;
    case rain::LossMethod::InitialContinuing: {
      // the initial loss first; the continuing loss from the step after it is satisfied
      const double left = std::max(loss.initial * 1e-3 - state, 0.0);
      if (left > 0) {
        const double initial = std::min(supply, left);
        state += initial;
        return initial;
      }
      cap = loss.rate * MM_H * DT;
      break;
    }
    case rain::LossMethod::GreenAmpt: {
      const double P = loss.suction * 1e-3 * loss.deficit, K = loss.conductivity * MM_H;
      // Supply spread over the step at the rate r: the soil takes all of it until the
      // cumulative infiltration reaches the ponding value K P / (r - K), then what it can
      // take ponded for the rest of the step.
      const double r = supply / DT;
      const double Fp = r > K ? K * P / (r - K) : HUGE_VAL;
      if (state >= Fp) {
        cap = green_ampt_capacity(state, P, K, DT);
      } else {
        const double tau = (Fp - state) / r;
        cap = tau >= DT ? supply : (Fp - state) + green_ampt_capacity(Fp, P, K, DT - tau);
      }
      break;
    }
  }
  const double taken = std::min(supply, cap);
  state += taken;
  return taken;
}

RainSource::RainSource(RainSeries series, std::vector<int> column, rain::LossTable losses)
    : series_(std::move(series)), table_(std::move(losses)), column_(std::move(column)) {}

void RainSource::start(const ModelState& s) {
  if (column_.empty()) column_.assign(static_cast<size_t>(s.NE), 0);
  if (column_.size() != static_cast<size_t>(s.NE))
    throw Stop(StopKind::Input, Channel::Messages, " the rain zones were made for another mesh");
  loss_.resize(static_cast<size_t>(s.NE));
  for (int e = 1; e <= s.NE; ++e) {
    const size_t k = static_cast<size_t>(e - 1);
    loss_[k] = table_.by_zone ? table_.of(series_.names[static_cast<size_t>(column_[k])])
                              : table_.of(std::to_string(s.TRIAN(4, e)));
  }
  state_.assign(3 * static_cast<size_t>(s.NE), 0.0);
  step_depth_.assign(series_.value.size(), 0.0);
  rain_.assign(static_cast<size_t>(s.NN), 0.0);
  lost_.assign(static_cast<size_t>(s.NN), 0.0);
  started_ = true;
}

void RainSource::fill(ModelState& s) {
  if (!started_) start(s);
  const double DT = s.DT, t1 = s.TIME, t0 = t1 - DT;
  for (size_t c = 0; c < step_depth_.size(); ++c) step_depth_[c] = series_.depth(c, t0, t1) * 1e-3;
  s.node_source.assign(static_cast<size_t>(s.NN), 0.0);
  for (int e = 1; e <= s.NE; ++e) {
    const size_t k = static_cast<size_t>(e - 1);
    const double A3 = std::fabs(s.AREA(e)) / 3;
    const double r = step_depth_[static_cast<size_t>(column_[k])];
    const rain::Loss& loss = loss_[k];
    for (int v = 1; v <= 3; ++v) {
      const int n = s.TRIAN(v, e);
      const size_t i = static_cast<size_t>(n - 1);
      // the water on this third of the triangle: the step's rain and the water standing
      double lost = 0;
      if (loss.method != rain::LossMethod::None) {
        // the water held on this third: above the ground of the vertex, a crest's where it
        // stands on one (classic: above the node's own ground)
        const int ground = s.scheme == Scheme::Classic ? n : NODO(v, s.TRIANZ, s.TRIAN, e);
        const double standing = std::max(s.HO(n) - s.Z(ground), 0.0);
        lost = step_loss(loss, r + standing, DT, state_[3 * k + static_cast<size_t>(v - 1)]);
      }
      rain_[i] += r * A3;
      lost_[i] += lost * A3;
      rain_volume_ += r * A3;
      loss_volume_ += lost * A3;
      s.node_source[i] += (r - lost) * A3 / DT;
    }
  }
}

void RainSource::mark() {
  marked_.started = started_;
  marked_.state = state_;
  marked_.rain = rain_;
  marked_.lost = lost_;
  marked_.rain_volume = rain_volume_;
  marked_.loss_volume = loss_volume_;
}

void RainSource::rewind() {
  if (!marked_.started) {  // nothing counted before the mark: start() sets it all anew
    started_ = false;
    return;
  }
  state_ = marked_.state;
  rain_ = marked_.rain;
  lost_ = marked_.lost;
  rain_volume_ = marked_.rain_volume;
  loss_volume_ = marked_.loss_volume;
}

namespace {
std::vector<double> per_area_mm(const ModelState& s, const std::vector<double>& volume) {
  std::vector<double> area(static_cast<size_t>(s.NN), 0.0), mm(static_cast<size_t>(s.NN), 0.0);
  for (int e = 1; e <= s.NE; ++e)
    for (int v = 1; v <= 3; ++v)
      area[static_cast<size_t>(s.TRIAN(v, e) - 1)] += std::fabs(s.AREA(e)) / 3;
  for (size_t i = 0; i < mm.size() && i < volume.size(); ++i)
    if (area[i] > 0) mm[i] = volume[i] / area[i] * 1e3;
  return mm;
}
}  // namespace

std::vector<double> RainSource::node_rain_mm(const ModelState& s) const {
  return per_area_mm(s, rain_);
}
std::vector<double> RainSource::node_loss_mm(const ModelState& s) const {
  return per_area_mm(s, lost_);
}

std::vector<int> columns_of_zones(const RainSeries& series, const std::string& rain_file,
                                  const std::vector<std::string>& zone_of_triangle,
                                  const std::string& zones_file) {
  std::vector<int> column(zone_of_triangle.size());
  for (size_t e = 0; e < zone_of_triangle.size(); ++e) {
    const auto it = std::find(series.names.begin(), series.names.end(), zone_of_triangle[e]);
    if (it == series.names.end())
      throw Stop(StopKind::Input, Channel::Messages,
                 " " + rain_file + ": no column for zone \"" + zone_of_triangle[e] + "\" of " +
                     zones_file + " (triangle " + std::to_string(e + 1) + ")");
    column[e] = static_cast<int>(it - series.names.begin());
  }
  return column;
}

}  // namespace tarn
