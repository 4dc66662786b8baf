// Mesh reader MESH and the vertex lookup NODO.
#pragma once

#include "Array.h"
#include "FreeReader.h"

namespace tarn {

// Node at vertex J (1..3) of triangle IE: the added node of a second-level triangle
// where it has one, else the mesh vertex.
template <class TZ, class T>
inline int NODO(int J, const TZ& TRIANZ, const T& TRIAN, int IE) {
  const int k = TRIAN(5, IE);
  return k == 0 ? TRIAN(J, IE) : TRIANZ(J, k);
}

// Reads the mesh file: counts, nodes (x, y, first and second ground elevation),
// triangles (three vertices, roughness class, level flag). Fills X, Y, Z (added nodes
// after NN), TRIAN, TRIANZ, NZ and NEZ. Stops with "INCREASE LN" / "INCREASE LE"
// before reading anything after the counts, and with "INCREASE LNZ" (the driver's
// message) before storing a second elevation beyond Z's capacity. Vertex numbers must
// lie in 1..NN.
void MESH(FreeReader& IN, int& NN, int& NE, int& NZ, int& NEZ, Array1<double> X, Array1<double> Y,
          Array1<double> Z, Array2<int> TRIAN, Array2<int> TRIANZ, int LN, int LE, int LNZ);

}  // namespace tarn
