// The flood map of the windowed program: depth classes and palette, the map drawing
// and its legends. Qt-free: everything is drawn through win::Graphics.
#pragma once

#include <string>

#include "Array.h"
#include "Runtime.h"

namespace tarn {

// Mean depth HE of every triangle (added-node rule, never negative) and NC class bounds
// from 0.05 m to the largest HE; HMIN = 0.05.
void CLASSES(int NE, int NC, Array2<const int> TRIAN, Array2<const int> TRIANZ,
             Array1<const double> HN, Array1<const double> Z, Array1<double> HE,
             Array1<double> BOUNDHE, double& HMIN);

// White to blue colours of the NC classes.
void PALETTE(int NC, Array1<int> IRED, Array1<int> IGREEN, Array1<int> IBLUE, Array1<int> ITMP);

// Fits the mesh into the map area (returns the shifts), outlines every triangle in colour
// 4095 and draws the metric bar.
void VISUAL1(win::Graphics& G, Array1<const double> X, Array1<const double> Y,
             Array2<const int> TRIAN, int NN, int NE, int KSTEP, int NSTEP, double& XSH,
             double& YSH, int IX1, int IY1, int IX2, int IY2);

// Labels and legends, then every triangle filled with the colour of its depth class; sets
// the exit behaviour to 3.
void VISUAL2(win::Graphics& G, Array1<const double> X, Array1<const double> Y,
             Array2<const int> TRIAN, int NE, double TIME, int KSTEP, int NSTEP, double QTOT,
             int NC, Array1<const double> HE, Array1<const double> BOUNDHE, double XSH, double YSH,
             int IX1, int IY1, int IX2, int IY2);

void COLORBAR(win::Graphics& G, int NC, Array1<const int> ITMP, int ICOL, int IX1, int IY1, int IY2,
              Array1<const double> BOUNDHE);
void METRICBAR(win::Graphics& G, double WIDTH, int ICOL, int IX1, int IX2, int IY2);
void OUTTIME(win::Graphics& G, int KSTEP, int NSTEP, double TIME, int ICOL, int IX1, int IX2, int IY1);
void OUTDIS(win::Graphics& G, double QTOT, int ICOL, int IX1, int IX2, int IY1);

// Scratch files of the legends, in the working directory ("h.tmp", "time.tmp",
// "discharge.tmp"): the text of a number written and read back. A file that cannot be
// written does not stop the run: the text is formed in memory.
std::string scratch_text(const char* file, const std::string& text);

}  // namespace tarn
