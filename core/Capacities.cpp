// Capacity presets of the two programs, with the build's overrides.
#include "Capacities.h"

namespace tarn {

namespace {
Capacities with_build_options(Capacities c) {
#ifdef TARN_LN
  c.LN = TARN_LN;
#endif
#ifdef TARN_LE
  c.LE = TARN_LE;
#endif
#ifdef TARN_LNZ
  c.LNZ = TARN_LNZ;
#endif
#ifdef TARN_N1
  c.N1 = TARN_N1;
#endif
  c.LX = c.LN * c.N1;
#ifdef TARN_LX
  c.LX = TARN_LX;
#endif
#ifdef TARN_LTF
  c.LTF = TARN_LTF;
#endif
#ifdef TARN_LTD
  c.LTD = TARN_LTD;
#endif
#ifdef TARN_LMAN
  c.LMAN = TARN_LMAN;
#endif
#ifdef TARN_LNS
  c.LNS = TARN_LNS;
#endif
  return c;
}
}  // namespace

Capacities Capacities::interactive() {
  Capacities c;
#ifdef TARN_LBN
  c.LBN = TARN_LBN;
#endif
#ifdef TARN_LDIR
  c.LDIR = TARN_LDIR;
#endif
#ifdef TARN_LREC
  c.LREC = TARN_LREC;
#endif
  return with_build_options(c);
}

Capacities Capacities::batch() {
  Capacities c;
  c.LBN = 400;
  c.LDIR = 400;
  c.LREC = 300;
#ifdef TARN_BATCH_LBN
  c.LBN = TARN_BATCH_LBN;
#endif
#ifdef TARN_BATCH_LDIR
  c.LDIR = TARN_BATCH_LDIR;
#endif
#ifdef TARN_BATCH_LREC
  c.LREC = TARN_BATCH_LREC;
#endif
  return with_build_options(c);
}

Capacities Capacities::small(int ln, int le, int lnz) {
  Capacities c;
  c.LN = ln;
  c.LE = le;
  c.LNZ = lnz;
  c.LX = c.LN * c.N1;
  c.LBN = 8;
  c.LTF = 8;
  c.LTD = 8;
  c.LDIR = 8;
  c.LREC = 8;
  return c;
}

}  // namespace tarn
