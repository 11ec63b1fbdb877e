#pragma once

// The example scores. Each function writes one score into a fresh ScoreBuilder; the generator
// saves them and the tests read them back.

#include "score_builder.h"

#include <string>
#include <vector>

namespace nv::examples {

void PianoBrace(score::ScoreBuilder& score);
void KoreanLeadSheet(score::ScoreBuilder& score);
void ChoralRepeats(score::ScoreBuilder& score);
void DrumPart(score::ScoreBuilder& score);
void PageDecorations(score::ScoreBuilder& score);
void LargeBenchmark(score::ScoreBuilder& score);
void ClefsAndSigns(score::ScoreBuilder& score);
// The demo song of make run and nv serve's demo page.
void DemoSong(score::ScoreBuilder& score);
// The small score that is also written in the older format versions.
void SmallScore(score::ScoreBuilder& score);

struct Example {
    std::string name; // the file name without ".nvd"
    void (*build)(score::ScoreBuilder&);
    std::string version;
};

// Every example file the build writes, in the order of examples/README.md.
std::vector<Example> AllExamples();

} // namespace nv::examples
