#pragma once

#include <vector>

class TCanvas;
class TCellStore;

// Width in pixels of the widest text in each of the first Cols columns of Store over rows
// below Rows, as Canvas measures it. Large stores are measured on several threads at once.
// Throws std::bad_alloc when memory runs out.
std::vector<int> WidestPerColumn(const TCellStore& Store, int Cols, int Rows,
                                 const TCanvas& Canvas);
