// The water a triangle holds, the default scheme's rule. Each vertex holds a third of the
// triangle's area times the depth of water above the ground it stands on there (its
// node's ground, or the crest of an added node), and nothing below that ground. A node's
// volume is the sum over its vertices: a broken line in its level, flat while every
// vertex is dry.
#pragma once

#include <vector>

#include "Ilu.h"

namespace tarn {

// Conveying depth (m) at or below which a side of a triangle carries no water: a film of
// a micrometre conducts nothing measurable, and any rain wets a dry triangle at once.
constexpr double H_DRY = 1e-6;

// The step's solve stops once the residual of every row is within the water of
// LEVEL_TOLERANCE over its node's area in the step, and the residuals' sum, the water the
// step would make or lose, within 1/256 of the step's balance tolerance (or once every
// residual is within 1e-12).
constexpr double LEVEL_TOLERANCE = 1e-7;  // m

// Depth held above GROUND at LEVEL (m), never below zero.
inline double held_depth(double level, double ground) {
  return level > ground ? level - ground : 0.0;
}

// Water moves across a triangle between pairs of its vertices (the linear element's
// stiffness taken side by side), and a side conveys from the vertex the water leaves: a
// dry vertex never gives water, and the water that passes a vertex is held there. Over
// nearly level water a side conveys at the triangle's mean held depth MEAN, as the whole
// element does in the classic law; where the water surface falls along the side by more
// than the water is deep at its upwind end (a thin sheet on a slope, a sheet running into
// a pond) it conveys at that upwind depth DUP. A centred depth there makes the element
// law a centred advection, and thin sheets oscillate node to node or drain faster than
// they run; upwind is what finite-volume diffusive-wave codes take. The blend is the
// hybrid rule of convection-diffusion schemes: centred up to an element Peclet number of
// 2, beyond which a centred scheme oscillates, and upwind weight 1 - 2/Pe after it, with
// Pe = 5/3 DROP / DUP. Returns the depth, and in W the weight of DUP in it (MEAN holding
// a third of DUP).
inline double side_depth(double DUP, double MEAN, double DROP, double& W) {
  if (!(DUP > 0)) {
    W = 1;
    return 0.0;
  }
  const double Pe = 5.0 / 3.0 * DROP / DUP;
  const double theta = Pe > 2 ? 1.0 - 2.0 / Pe : 0.0;
  W = theta + (1.0 - theta) / 3.0;
  return theta * DUP + (1.0 - theta) * MEAN;
}

// What the default scheme's step keeps per triangle, made by the element law at its
// start and added into the system at every storage pass. Side m joins the two vertices
// other than m; over the step it carries from vertex UP[m] to the other one
//   K[m] (H_up - H_other) + D[m] (d_up' - DUP[m]),
// d_up' the depth held at UP[m] at the new levels.
struct HeldTerms {
  double K[3];    // side coupling (m2/s): conductance times the linear element's stiffness
  double D[3];    // growth of the side's discharge with the depth at UP (m2/s), >= 0
  double DUP[3];  // depth at UP at the start (m)
  double E[3];    // explicit (inertia) discharge into each vertex (m3/s)
  double G[3];    // ground of each vertex (m)
  int UP[3];      // vertex 0..2 the side's water leaves
  int code;       // 1 conveys water, 2 dry
};

// The default scheme's scratch, sized by the study with its pattern (held_plan) so that
// the time loop allocates nothing.
struct HeldWork {
  std::vector<HeldTerms> terms;       // (NE)
  std::vector<double> lower, factor;  // (NTERM) lower triangle of the matrix and of its factor
  std::vector<double> base_diag, base_rhs;  // (NN) diagonal and right-hand side of the flow terms
  std::vector<double> held_old;             // (NN) volume held at the start of the step (m3)
  std::vector<double> iterate;              // (NN) levels the storage of the pass is taken at (m)
  std::vector<unsigned char> isolated;  // (NN) 1 where no side conveys water to or from the node
  std::vector<unsigned char> crest;     // (NN) 1 where a vertex of the node stands on a crest
  std::vector<double> area;  // (NN) lumped area of the node, a third of each of its triangles (m2)
  std::vector<double> lowest;    // (NN) lowest ground of the node's vertices (m)
  std::vector<double> source;    // (NN) point inflows and node sources of the step (m3/s)
  std::vector<double> held_at;   // (NN) volume held at the levels of the pass (m3)
  std::vector<double> slope;     // (NN) slope of the volume line of the pass (m2)
  std::vector<double> rate_old;  // (NN) DHDT of the step before the last (m/s)
  std::vector<double> row_tol;   // (NN) largest residual the step's solve leaves in a row (m3/s)
  std::vector<unsigned char> imposed;  // (NN) 1 where the level is imposed
  double rate_old_dt = 0;              // its step (s); 0: none
  std::vector<int> across;             // (3 NE) triangle across side m of each triangle; 0: none
  std::vector<double> mean_depth;  // (NE) mean held depth of each triangle at the step's start (m)
  KrylovWork krylov;
  bool tight_solve = false;  // every residual within 1e-12 instead: a reference for tests
  bool matches(int NE, int NN, int NTERM) const {
    return terms.size() == static_cast<size_t>(NE) && lower.size() == static_cast<size_t>(NTERM) &&
           held_old.size() == static_cast<size_t>(NN);
  }
};

}  // namespace tarn
