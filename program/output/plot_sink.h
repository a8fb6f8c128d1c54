// What every output format implements: it is given one evaluated file, its
// bars and plots read in place where the evaluation keeps them, row by row;
// a format that needs the whole history first (margins, scales, decimals)
// reads it twice over the same rows, never a copy.
#pragma once

#include "program/output/evaluated.h"

namespace wvad {

class PlotSink {
public:
    virtual ~PlotSink() = default;
    virtual void Write(const Evaluated& evaluated) = 0;
    // Whether it reads the bars, not only the times and plots: a run lets
    // the bars go before the sinks that do not, which must then leave
    // `Evaluated::Bars` unread.
    virtual bool ReadsBars() const { return true; }

protected:
    PlotSink() = default;
    PlotSink(const PlotSink&) = default;
    PlotSink& operator=(const PlotSink&) = default;
};

}  // namespace wvad
