#pragma once
// A second opinion for one-line shapes: the whole stroke against the whole line as two runs of
// samples (template matching). Both are resampled by length and set about their centroid at a
// radius of gyration of 1 when they are prepared, so here only their cosine is left to take: in
// either direction (a line drawn backwards is the same line), turned at most a little (the game
// cares which way a shape faces). Where the structural fit refuses a stroke whose shape as a
// whole is plainly the line's (a question mark's hook drawn wide, a brace with a corner too
// many), the template takes a share of the fit's cost off.
#include "engine/gesture/GestureMatcher.h"

namespace df {

/// Cosine, -1..1, of a line's and a stroke's samples (each about its centroid at a radius of
/// gyration of 1), the better of both directions, after the turn within +-`maxTurnDeg` that makes
/// them most alike. 1 is the same shape; two shapes with nothing in common lie near 0.
float TemplateSimilarity(const GestureSamples& line, const GestureSamples& stroke, float maxTurnDeg);

/// Whether the template's opinion counts on an open line with these directions of travel and
/// this much turning at its corners: it turns far enough, away from its corners too (see
/// `templateMinTurn`). The samples at either end are left out: a pen hooks where it lands.
bool TemplateCounts(const GestureMatcherDef& def, const GestureSamples& heading, float cornerTurn);

/// Share of a one-line fit's cost the template takes off at that similarity: nothing up to
/// `templateLiftFrom`, growing to `templateLift` at `templateLiftFull`.
float TemplateLift(const GestureMatcherDef& def, float similarity);

/// A fit's cost with `lift` of it taken off, all but its turn and its missing corners: the
/// template lets a stroke turn as far as the fit does, and a rounded-off corner (a straight line
/// for a brace) is what a template cannot see.
float TemplateLiftedCost(float cost, const GestureMatcher::CostTerms& terms, float lift);

}  // namespace df
