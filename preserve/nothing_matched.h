// The advice a kNothingMatched end's reason ends with, after what was found: one for a run
// that did not follow the mesh, which names the command line's option, and one for a run
// that did. A front end with its own name for the option puts its own words in their place.
#pragma once

inline constexpr char kNothingMatchedAdvice[]
    = " If the sculpt was moved, scaled or turned since its UV work, follow the mesh "
      "(--topology) rather than the positions; else check that both files are of one model.";
inline constexpr char kNothingMatchedFollowedAdvice[]
    = " Following the mesh found none either: the two files do not seem to be of one model.";
