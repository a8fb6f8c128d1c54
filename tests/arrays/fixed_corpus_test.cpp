// The kernel against the module on the fixed corpus: seeded random feeds of
// appends and rewrites, then the bars they leave as one history.
#include <gtest/gtest.h>

#include "tests/arrays/against_module.h"

namespace wvad {

namespace {

TEST(FixedCorpus, LiveAndWholeHistoryAsModule) {
    for (const CorpusCase& feed : FixedCorpus()) {
        SCOPED_TRACE(feed.name + " " + testing::PrintToString(feed.params));
        ExpectLiveAsModule(feed.steps, feed.params);
        ExpectHistoryAsModule(FinalBars(feed.steps), feed.params);
    }
}

}  // namespace

}  // namespace wvad
