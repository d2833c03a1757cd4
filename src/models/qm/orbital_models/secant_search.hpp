// The secant line search the bond-orbital optimisers share.
#pragma once

#include <algorithm>

namespace qv {

// One step of the secant line search: the next trial t from the bracket
// (ta, fa, ga), (tb, fb, gb) and the trial just evaluated (energy E, slope
// gt; f0 the start's energy), steps clipped to +-clip and curvatures raised to
// min_curvature. False when the trial fell on the other end (a rising trial
// halved back onto it, or a secant step too small to move t): the two ends
// coincide, the slope of the bracket is undefined, and the search ends at
// that point, the lower end.
inline bool secant_next_trial(double& t, double& ta, double& fa, double& ga, double& tb, double& fb, double& gb,
                              bool& has_b, double E, double gt, double f0, double clip, double min_curvature) {
  if (ta == 0 && E > f0) {  // the start is still an end and the trial rose: halve it
    t *= 0.5;
    return true;
  }
  if (has_b && fa > fb)
    ta = t, fa = E, ga = gt;
  else
    tb = t, fb = E, gb = gt, has_b = true;
  if (tb == ta) return false;
  const double c = std::max((gb - ga) / (tb - ta), min_curvature);
  t = fb > fa ? ta + std::clamp(-ga / c, -clip, clip) : tb + std::clamp(-gb / c, -clip, clip);
  if (t < 0) t = 0.5 * (ta + tb);
  return true;
}

}  // namespace qv
