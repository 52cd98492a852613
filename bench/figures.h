// The latency bench's figures: every value of every round by name, printed
// at the end as "FIGURE name median" lines, the form bench/run reads.
#pragma once

#include <string>

void AddFigure(const std::string& name, double value);
// One line per name, in name order, each the median of its values.
void PrintFigureMedians();
