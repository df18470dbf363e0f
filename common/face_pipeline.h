// Matching and writing in step: the one piece through which a conversion spreads the
// matching of the sculpt's faces and the writing of its output over cores, so that little
// is left to write once the matching is done. The matching settles faces in order (faces
// [0, n) have their partners for good); the writing takes faces [a, b) once they are
// settled. Neither knows of the other or of threads: the conversion owns the pipeline and
// hands it three steps.
//
//   match(CMatchProgress&) -> bool   settles every face, telling the progress how far it
//                                    has got; false when asked to stop. Runs on a core of
//                                    its own, and may itself spread over more.
//   head() -> bool                   writes what needs no match (and lends a hand with
//                                    the matching's preparation where it has work to
//                                    share); false when asked to stop. Runs on the caller,
//                                    beside the matching.
//   write(a, b) -> bool              writes faces [a, b), all settled, in order and
//                                    together covering every face once; false when asked
//                                    to stop. Runs on the caller after `head`.
//
// Nothing here assumes two cores: where no thread can be had, the matching runs first on
// the caller, and the writing follows it.
#pragma once

#include "common/match_progress.h"

#include <cstdint>
#include <functional>

using PipelineMatch = std::function<bool(CMatchProgress& progress)>;
using PipelineHead = std::function<bool()>;
using PipelineWrite = std::function<bool(int32_t begin, int32_t end)>;

// Runs the steps over `faces` faces and returns true when each went through, false when
// one asked to stop (the others then stop at their next chunk, through their own meters,
// or find no more faces to write). Returns, or raises, only once the matching has ended.
// A failure the matching raises is raised in preference to one of the writing: what the
// matching decides comes first in the order of events (the writing may have failed only
// for want of what the matching did not deliver). A failure of the writing leaves the
// matching to run to its end.
bool RunFacePipeline(int32_t faces, const PipelineMatch& match, const PipelineHead& head,
    const PipelineWrite& write);
