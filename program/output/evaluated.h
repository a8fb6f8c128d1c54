// One evaluated file as the outputs read it: its bars and its plots where
// the evaluation keeps them, and each bar's time as the file wrote it.
#pragma once

#include "program/input/time_texts.h"
#include "program/output/bar_view.h"
#include "program/output/plot_table.h"

namespace wvad {

struct Evaluated {
    const BarView& Bars;
    const TimeTexts& Times;  // one a bar, or none
    const PlotTable& Plots;
};

}  // namespace wvad
