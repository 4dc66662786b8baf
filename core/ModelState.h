// The model state: every array and counter of a run, at full capacity and zero-filled.
// Storage is reserved with calloc, so pages are committed only when a study touches
// them: a study of a few thousand triangles does not pay for the capacities.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Array.h"
#include "Capacities.h"
#include "Held.h"
#include "Plan.h"
#include "Scheme.h"
#include "Section.h"

namespace tarn {

// Zero-filled, lazily committed storage blocks owned by one model state.
class Storage {
 public:
  Storage() = default;
  Storage(const Storage&) = delete;
  Storage& operator=(const Storage&) = delete;
  ~Storage();
  template <class T>
  Array1<T> vec(int64_t n) {
    return Array1<T>(static_cast<T*>(block(n * static_cast<int64_t>(sizeof(T)))), n);
  }
  template <class T>
  Array2<T> mat(int64_t n1, int64_t n2) {
    return Array2<T>(static_cast<T*>(block(n1 * n2 * static_cast<int64_t>(sizeof(T)))), n1, n2);
  }

 private:
  void* block(int64_t bytes);
  std::vector<void*> blocks_;
};

struct ModelState {
  explicit ModelState(const Capacities& caps);
  ModelState(const ModelState&) = delete;
  ModelState& operator=(const ModelState&) = delete;

  const Capacities cap;
  Storage storage;

  // The arithmetic of the run (drivers set it before the initial state).
  Scheme scheme = Scheme::Default;

  // Data-file names of the run file, trailing blanks dropped.
  std::vector<std::string> DATAFL;

  // Counters and scalars.
  int NN = 0, NE = 0, NZ = 0, NEZ = 0;  // mesh nodes, triangles, added nodes, 2nd-level triangles
  int NBN = 0, NTF = 0;                 // inflow rows, inflow points scanned
  int NDIR = 0;                         // imposed-level rows
  double NPD = 0;                       // stage points as read for the last group
  double TMAX = 0, DT = 0;              // duration, step (s)
  int NOUT = 0, MODOUT = 0;             // output interval (steps), output mode
  int NMAN = 0, NSEZ = 0, NNS = 0;      // roughness classes, section lists, section nodes
  double COEFL = 0, HSOGLIA = 0;        // flow-law coefficient, wet-depth threshold (m)
  int NTERM = 0;                        // stored matrix entries
  int NSTEP = 0, NREC = 0, KSTEP = 0;   // steps, target records, current step
  double TIME = 0;                      // simulated time (s)
  // Length of the step just made (s): DT, or a shorter one of an adaptive run. The drivers'
  // actions see DT restored to the settings' step and this one as the step taken.
  double step_taken = 0;
  int IREC = 1;                        // slot of the next output record
  double HMAX = 0, QTOT = 0, QS = 0;   // largest depth (m), total inflow, section flux (m3/s)
  double VIN = 0, VDIR = 0, DVOL = 0;  // mass-balance volumes of the step (m3)
  double source_step = 0;              // volume entering by node sources in the step (m3)
  double source_volume = 0;            // volume entered by node sources so far (m3)
  int ICODE = 0;                       // state of the element in hand
  double DHX = 0, DHY = 0;             // water-surface gradient of the element in hand

  // Node arrays (LN; Z holds LN + LNZ).
  Array1<double> X, Y;        // coordinates (m)
  Array1<double> Z;           // ground elevation of nodes, then of added nodes (m)
  Array1<double> HINIT;       // initial depth (m)
  Array1<double> HO, HN;      // level at the start / end of the step (m)
  Array1<double> HGT;         // largest depth so far (m)
  Array1<double> DHDT;        // level rate of the last step (m/s)
  Array1<double> HDIR;        // imposed depth of the step, by node (m)
  Array1<double> BOT;         // assembled right-hand side, then solver work vector
  Array1<double> TENOTI;      // right-hand side
  Array1<double> SOL;         // solution of the linear system (m)
  Array1<double> RES;         // residual; exchanged discharge at imposed nodes (m3/s)
  Array1<double> WB, WR, WP;  // solver work vectors: product, residual, direction
  Array1<int> TOPOL;          // row starts of the pattern (LN + 1)
  Array1<int> ID;             // node list of the stage group being read (LDIR)
  // Volume rate added at each node in the step (m3/s, index node - 1; negative takes
  // water away): sized NN by a run that has sources (rain), empty otherwise, so its
  // memory follows the study.
  std::vector<double> node_source;

  // Element arrays (LE).
  Array2<int> TRIAN;   // (5, LE): vertices 1-3 counter-clockwise, roughness class, 2nd-level column
  Array2<int> TRIANZ;  // (3, LE): vertices of 2nd-level triangles with added nodes
  Array1<double> AREA;          // signed area (m2)
  Array1<double> XG, YG;        // centroid (m)
  Array1<double> IX, IY;        // ground slope (m/m)
  Array1<double> UO, VO;        // initial velocity (m/s)
  Array1<double> PO, QO;        // unit discharge (m2/s)
  Array1<double> ELEMX, ELEMY;  // conductances (m2/s)
  Array1<double> COSTX, COSTY;  // explicit parts of the unit discharge (m2/s)
  Array1<double> VEC, ANG;      // speed (m/s) and direction (degrees) at the last record
  Array1<double> HE;            // mean depth for the map (m)
  Array1<double> SHX, SHY;      // (3) shape-function derivatives of the element in hand (1/m)

  // Sparse matrix (JA holds LN * N1 while the pattern is built).
  Array1<int> JA;
  Array1<double> COEF3, LRIGA;
  ProductPlan plan;  // row plan of the pattern for the threaded products (made with the pattern)
  CouplingPlan coupling;  // coupling positions of the triangles (made with the pattern)
  // With the plan, the element laws of the step: (9, NE) stiffness of each vertex with
  // itself, of each side and explicit discharge into each vertex; (NE) state of each
  // triangle (ICODE, -3 for a partly wet one that passes no discharge).
  std::vector<double> element_terms;
  std::vector<signed char> element_code;
  HeldWork held;  // the default scheme's step (made with the pattern)

  // Inflow tables.
  Array1<int> IFLUSSO_IN;      // node of each inflow row (LBN)
  Array2<double> TFLOW, FLOW;  // (LBN, LTF): times (s), discharges (m3/s)
  Array1<double> FLUSSO_IN;    // inflow of the step (m3/s)
  Array1<int> inflow_points;   // own point count of each inflow row (LBN)

  // Stage tables.
  Array1<int> IDIR;          // node of each imposed-level row (LDIR)
  Array2<double> TD, HD;     // (LN, LTD): times (s), depths (m)
  Array1<double> COEF, B;    // saved diagonal and right-hand side of imposed rows (LDIR)
  Array1<int> stage_points;  // own point count of each imposed-level row (LDIR)

  // Settings.
  Array1<double> MAN;      // roughness coefficient per class (LMAN)
  Array1<int> NS;          // control-section nodes (LNS)
  SectionLine section;     // the control section cut into pieces, one per triangle crossed
  std::vector<int> EL;     // classic scheme: triangles touching the section nodes
  Array1<double> BOUNDHE;  // depth class bounds (NCMAX)

  // Output records, record index fastest.
  Array1<double> QIN, QOUT, QDIR, QSECT;  // (LREC) m3/s
  // (records, LN) depth (m) and (records, LE) speed (m/s), negated direction (degrees):
  // storage for LREC records; the initial state sets the first extent to the number of
  // records the run stores, so that a run touches only what it records.
  Array2<double> H;
  Array2<double> QUIV1, QUIV2;
};

}  // namespace tarn
